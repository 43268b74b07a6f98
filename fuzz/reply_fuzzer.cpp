// Replies from a hostile server: decoding must never read beyond L, crash
// or leak, whatever the bytes.
#include <cstring>
#include <memory>

#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    vfuzz::Input input;
    if (!vfuzz::Split(data, size, input))
        return 0;
    // An exact-size copy, so that any read past L is caught.
    std::vector<uint8_t> elements(input.elements, input.elements + input.length);
    std::unique_ptr<vordo::CQMessage> message(vordo::CreateMessage(input.code));
    if (!message)
        return 0;
    if (input.trace)
        vfuzz::TraceOn();
    int status = -1;
    message->DecodeReply(elements.data(), input.length, status);
    // A second decode replaces everything the first one left.
    if (message->DecodeReply(elements.data(), input.length, status)) {
        // The rows of a block are decoded as the driver reads them.
        if (vordo::FetchBlockElement* block = message->fetchBlock()) {
            vordo::FetchDataSetElement row;
            while (block->NextRow(row, status)) {
            }
        }
    }
    if (input.trace)
        vfuzz::TraceOff();
    return 0;
}
