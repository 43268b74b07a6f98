// Requests from a hostile client, as vordad decodes them: never a read
// beyond L, and whatever decodes must encode again with sizes that agree.
#include <memory>

#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    vfuzz::Input input;
    if (!vfuzz::Split(data, size, input))
        return 0;
    std::vector<uint8_t> elements(input.elements, input.elements + input.length);
    std::unique_ptr<vordo::CQMessage> message(vordo::CreateMessage(input.code));
    if (!message)
        return 0;
    if (input.trace)
        vfuzz::TraceOn();
    int status = -1;
    if (message->DecodeRequest(elements.data(), input.length, status)) {
        if (!message->EncodeRequest(status))
            __builtin_trap();
        if (message->FrameLength() + vordo::kRequestPrefixSize != message->FrameSize())
            __builtin_trap();
        // The sets of a batch are decoded as vordad runs them.
        if (vordo::ParameterSetsElement* sets = message->parameterSets()) {
            vordo::ParameterDataSetElement set;
            while (sets->NextSet(set, status)) {
            }
        }
    }
    if (input.trace)
        vfuzz::TraceOff();
    return 0;
}
