// The catalog requests and the type catalogue: each result becomes the
// statement's open result set, fetched like a query's.
#include "wire/message.h"
#include "wire/messages.h"
#include "wire/null_marks.h"
#include "session/session.h"
#include "catalog/type_catalogue.h"

namespace vordad {

namespace {

// One text argument of the request.
CatalogArg ArgOf(const vordo::CQMessage& m, vordo::Eid id) {
    CatalogArg arg;
    arg.text = TextOf(static_cast<const vordo::StringElement*>(m.Find(id))->value);
    if (vordo::HasNullMarks(m))
        arg.null = vordo::MarkedNull(m, id);
    else
        arg.unmarked = arg.text.empty();
    if (arg.null)
        arg.text.clear();
    return arg;
}

CatalogNames NamesOf(const vordo::CQMessage& m) {
    using vordo::Eid;
    return {ArgOf(m, Eid::tableQualifier), ArgOf(m, Eid::tableOwner), ArgOf(m, Eid::tableName)};
}

}  // namespace

vordo::ReplyCode Session::ServeResult(vordo::CQMessage& m, CatalogResult result, ServerError error) {
    uint32_t id = m.statementId()->value;
    ServerStatement* s = StatementOrFail(id);
    if (!s)
        return vordo::kReplyError;
    // The earlier result set is gone whatever happens.
    s->Reset();
    s->prepared.reset();
    s->columns.clear();
    s->rowCount = -1;
    s->laterTexts.clear();
    s->firstColumns.clear();
    if (!result)
        return Fail(id, std::move(error));
    if (!result->Execute({}, error))
        return Fail(id, std::move(error));
    s->prepared = std::move(result);
    s->executed = true;
    s->columns = s->prepared->Describe();
    return PutDescription(*s, m, id) ? vordo::kReplySuccess : vordo::kReplyError;
}

vordo::ReplyCode Session::Tables(vordo::CQMessage& m) {
    ServerError error;
    CatalogResult r = TablesResult(*connection_, NamesOf(m), ArgOf(m, vordo::Eid::tableType), error);
    return ServeResult(m, std::move(r), std::move(error));
}

vordo::ReplyCode Session::Columns(vordo::CQMessage& m) {
    ServerError error;
    CatalogResult r = ColumnsResult(*connection_, NamesOf(m), ArgOf(m, vordo::Eid::columnName), error);
    return ServeResult(m, std::move(r), std::move(error));
}

vordo::ReplyCode Session::Statistics(vordo::CQMessage& m) {
    ServerError error;
    CatalogResult r = StatisticsResult(*connection_, NamesOf(m), m.indexType()->value, m.accuracy()->value, error);
    return ServeResult(m, std::move(r), std::move(error));
}

vordo::ReplyCode Session::SpecialColumns(vordo::CQMessage& m) {
    ServerError error;
    CatalogResult r = SpecialColumnsResult(*connection_, m.specialColumnType()->value, NamesOf(m),
                                           m.specialColumnScope()->value, m.nullability()->value, error);
    return ServeResult(m, std::move(r), std::move(error));
}

// The only catalog handler whose result also depends on the session, through user_, and not just
// on the request's elements.
vordo::ReplyCode Session::TablePrivileges(vordo::CQMessage& m) {
    ServerError error;
    CatalogResult r = TablePrivilegesResult(*connection_, NamesOf(m), user_, error);
    return ServeResult(m, std::move(r), std::move(error));
}

vordo::ReplyCode Session::TypeInfo(vordo::CQMessage& m) {
    ServerError error;
    bool wide = m.MessageCode() == vordo::WideTypeInfoRequest::kCode;
    CatalogResult r = TypeCatalogueResult(*connection_, m.sqlDataType()->value, error, wide);
    return ServeResult(m, std::move(r), std::move(error));
}

vordo::ReplyCode Session::PrimaryKeys(vordo::CQMessage& m) {
    ServerError error;
    CatalogResult r = PrimaryKeysResult(*connection_, NamesOf(m), error);
    return ServeResult(m, std::move(r), std::move(error));
}

vordo::ReplyCode Session::ForeignKeys(vordo::CQMessage& m) {
    ServerError error;
    CatalogNames referencing{ArgOf(m, vordo::Eid::fkTableQualifier), ArgOf(m, vordo::Eid::fkTableOwner),
                             ArgOf(m, vordo::Eid::fkTableName)};
    CatalogResult r = ForeignKeysResult(*connection_, NamesOf(m), referencing, error);
    return ServeResult(m, std::move(r), std::move(error));
}

vordo::ReplyCode Session::Procedures(vordo::CQMessage& m) {
    ServerError error;
    CatalogResult r = ProceduresResult(*connection_, NamesOf(m), error);
    return ServeResult(m, std::move(r), std::move(error));
}

vordo::ReplyCode Session::ProcedureColumns(vordo::CQMessage& m) {
    ServerError error;
    CatalogResult r = ProcedureColumnsResult(*connection_, NamesOf(m), ArgOf(m, vordo::Eid::columnName), error);
    return ServeResult(m, std::move(r), std::move(error));
}

vordo::ReplyCode Session::ColumnPrivileges(vordo::CQMessage& m) {
    ServerError error;
    CatalogResult r = ColumnPrivilegesResult(*connection_, NamesOf(m), ArgOf(m, vordo::Eid::columnName), user_, error);
    return ServeResult(m, std::move(r), std::move(error));
}

}  // namespace vordad
