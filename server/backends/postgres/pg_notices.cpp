#include "backends/postgres/pg_notices.h"

#include <string>

namespace vordad {

namespace {

std::string Field(const PGresult* r, int field) {
    const char* text = PQresultErrorField(r, field);
    std::string s = text ? text : "";
    while (!s.empty() && (s.back() == '\n' || s.back() == ' '))
        s.pop_back();
    return s;
}

}  // namespace

std::string PgNoticeText(const PGresult* notice) {
    // The severity in English, whatever the server's language.
    std::string severity = Field(notice, PG_DIAG_SEVERITY_NONLOCALIZED);
    if (severity.empty())
        severity = Field(notice, PG_DIAG_SEVERITY);
    std::string text = Field(notice, PG_DIAG_MESSAGE_PRIMARY);
    if (text.empty()) {
        // libpq's own message, which names its severity itself.
        text = PQresultErrorMessage(notice);
        while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
            text.pop_back();
        return text;
    }
    std::string detail = Field(notice, PG_DIAG_MESSAGE_DETAIL);
    if (!detail.empty())
        text += " (" + detail + ")";
    return severity.empty() ? text : severity + ": " + text;
}

void ReceivePgNotice(void* arg, const PGresult* notice) {
    NoticeQueue* queue = *static_cast<NoticeQueue**>(arg);
    if (queue && notice)
        queue->Add(PQresultErrorField(notice, PG_DIAG_SQLSTATE), PgNoticeText(notice));
}

}  // namespace vordad
