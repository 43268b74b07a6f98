// Requests from a hostile client, as vordad decodes them: never a read
// beyond L, whatever decodes must encode again with sizes that agree, and
// every parameter value goes through vordad's decoding for its engine.
#include <memory>

#include "fuzz_input.h"
#include "wire/data_elements.h"
#include "values/parameter_values.h"

namespace {

void DecodeValues(vordo::ParameterDataSetElement& set) {
    for (vordo::ParameterDataElement* p = set.List().Head(); p; p = vordo::ParameterDataList::NextOf(p)) {
        vordad::Value value;
        vordad::ServerError error;
        vordad::DecodeParameterValue(p->SqlType(), p->Data(), p->Length(), p->IsNull(), p->ParameterNumber(), value,
                                     error);
    }
}

}  // namespace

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
        // The values of an execution, and each set of a batch, as vordad
        // runs them.
        if (vordo::ParameterDataSetElement* set = message->parameterDataSetElement())
            DecodeValues(*set);
        if (vordo::ParameterSetsElement* sets = message->parameterSets()) {
            vordo::ParameterDataSetElement set;
            while (sets->NextSet(set, status))
                DecodeValues(set);
        }
    }
    if (input.trace)
        vfuzz::TraceOff();
    return 0;
}
