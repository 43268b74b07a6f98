// PostgreSQL's notices (a RAISE NOTICE, INFO or WARNING, the server's own
// warnings) as the records of a request: libpq hands each one to the
// receiver of the connection it came on, which queues it for the reply
// instead of printing it on vordad's standard error.
#pragma once

#include <libpq-fe.h>

#include "backends/notice_queue.h"

namespace vordad {

// The receiver to install on every connection of a session: arg is where
// the queue's address is kept (null there: the notice is dropped).
void ReceivePgNotice(void* arg, const PGresult* notice);

// The notice's text: its severity and primary message, with its detail,
// as "NOTICE: hello (more)".
std::string PgNoticeText(const PGresult* notice);

}  // namespace vordad
