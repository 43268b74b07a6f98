// The native-sql extension's request: a statement text translated as a
// statement request would give it to the engine, for SQLNativeSql.
#include "wire/message.h"
#include "session/session.h"

namespace vordad {

vordo::ReplyCode Session::NativeSql(vordo::CQMessage& m) {
    BudgetShare translation(budget_, kKeptRequestBytes);  // until the text goes
    vordo::LongStringElement& in = *m.longStatement();
    std::string sql(in.Text(), in.Length());
    ServerError error;
    if (!TranslateText(sql, translation, error))
        return Fail(0, std::move(error));
    if (!m.nativeStatement()->Set(sql.data(), static_cast<uint32_t>(sql.size())))
        return Fail(0, VORDAD_ERROR(States::kMemoryAllocationFailure, 0, "out of memory for the translated text"));
    return vordo::kReplySuccess;
}

}  // namespace vordad
