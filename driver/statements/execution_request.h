// The request that takes a statement to the server to be prepared or run,
// chosen in one place from how it runs, the length of its text and the
// extensions its connection uses.
#pragma once

#include <cstdint>
#include <memory>

namespace vordo {

class CQMessage;
class Statement;
class String;

enum class Run : uint8_t {
    kPrepare,     // SQLPrepare of a text
    kExecute,     // SQLExecute of the prepared text
    kExecDirect,  // SQLExecDirect of a text
};

// A new request of stmt:
//
//   kPrepare     PrepareRequest (23); LongPrepareRequest (46) for a text
//                over 65535 bytes on a connection using long-text
//   kExecute     ExecuteRequest (11); FirstBlockExecuteRequest (50) with
//                first-block
//   kExecDirect  ExecDirectRequest (10); FirstBlockExecDirectRequest (49)
//                with first-block; LongExecDirectRequest (47) for a long
//                text, as for kPrepare
//
// First-block goes with block-fetch, for a single parameter set without
// values at execution. The request has the text (null for kExecute), an
// execution's empty parameter set and the first block asked for. Null
// when it cannot be built, with the record: S1001, or S1090 for a text the
// base form cannot carry (nothing is sent).
std::unique_ptr<CQMessage> NewStatementRequest(Statement& stmt, Run run, const String* text);

// Whether the reply to request carries the first block of the result.
bool CarriesFirstBlock(const CQMessage& request);

}  // namespace vordo
