// The server-facts and describe-param requests.
#include "catalog/server_facts.h"
#include "escapes/escape_functions.h"
#include "wire/message.h"
#include "session/session.h"

namespace vordad {

namespace {

// What a request frame holds besides the statement text of a direct
// execution (prefix, code, statement id, the text's count, an empty set).
constexpr uint32_t kFrameOverhead = 16;

constexpr int32_t kNullableUnknown = 2;

}  // namespace

vordo::ReplyCode Session::ServerFacts(vordo::CQMessage& m) {
    EngineFacts engine;
    ServerError error;
    if (!connection_->Facts(engine, error))
        return Fail(0, std::move(error));
    // The engine's version in ODBC's form, then vordad's own text.
    engine.version += " " + backend_->Version();
    // The functions announced are exactly those {fn ...} translates.
    EscapeMasks masks = EscapeFunctionMasks(backend_->Dialect());
    ScalarFunctionMasks functions;
    functions.numeric = masks.numeric;
    functions.string = masks.string;
    functions.system = masks.system;
    functions.timeDate = masks.timeDate;
    uint32_t frame = options_.maxFrame;
    std::string bytes = ServerFactBytes(engine, functions, frame > kFrameOverhead ? frame - kFrameOverhead : 0);
    if (!m.serverFacts()->Set(bytes.data(), static_cast<uint32_t>(bytes.size())))
        return Fail(0, VORDAD_ERROR(States::kMemoryAllocationFailure, 0, "no memory for the server's facts"));
    return vordo::kReplySuccess;
}

vordo::ReplyCode Session::DescribeParam(vordo::CQMessage& m) {
    uint32_t id = m.statementId()->value;
    ServerStatement* s = StatementOrFail(id);
    if (!s)
        return vordo::kReplyError;
    // Type 0: the engine does not tell, and the client keeps its own default.
    ColumnType type;
    int16_t number = m.columnNumber()->value;
    bool known = s->prepared && number > 0 && s->prepared->ParameterType(static_cast<unsigned>(number), type);
    m.sqlDataType()->value = known ? type.sqlType : 0;
    m.precision()->value = known ? type.precision : 0;
    m.scale()->value = known ? type.scale : 0;
    m.nullability()->value = kNullableUnknown;
    return vordo::kReplySuccess;
}

}  // namespace vordad
