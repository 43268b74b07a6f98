// Session: one client connection, from the login block to the end of the
// connection, on its own thread. It answers every request with exactly
// the reply elements of the request's code and keeps the one diagnostic
// record the error request reads.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "backends/backend.h"
#include "catalog/catalog.h"
#include "auth/databases.h"
#include "errors/error_record.h"
#include "escapes/escape_clauses.h"
#include "auth/login_policy.h"
#include "options.h"
#include "wire/reply_code.h"
#include "server_log.h"
#include "session/request_interrupts.h"
#include "session/request_budget.h"
#include "session/server_statement.h"
#include "session/session_socket.h"
#include "session/value_scratch.h"

namespace vordo {
class CQMessage;
class String;
}  // namespace vordo

namespace vordad {

// Shared by the request handlers.
std::string TextOf(const vordo::String& s);

class Session {
public:
    // fromLoopback: the peer's address is a loopback address. tls: the
    // connection's SSL object, taken (null: plain TCP).
    Session(uint64_t number, int fd, bool fromLoopback, Databases& databases, const LoginPolicy& policy,
            const ServerOptions& options, ServerLog& log, RequestInterrupts& interrupts,
            RequestBudget* budget = nullptr, ssl_st* tls = nullptr)
        : number_(number),
          socket_(fd, options.idleTimeoutSeconds, options.requestTimeoutSeconds, options.sendTimeoutSeconds, tls),
          fromLoopback_(fromLoopback),
          databases_(databases),
          policy_(policy),
          options_(options),
          log_(log),
          interrupts_(interrupts),
          budget_(budget) {}
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // Serves the connection until it ends, from its login block, read
    // already; the connect request must have come by loginDeadline.
    void Run(const uint8_t* loginBlock, SessionSocket::Clock::time_point loginDeadline);

    // Handles one request message whose request elements are decoded, and
    // fills its reply elements; returns the return code. Public so that
    // the dispatch can be tested without a socket.
    vordo::ReplyCode Handle(vordo::CQMessage& message);
    bool Ended() const { return ended_; }

    // Largest number of statements one session may hold.
    static constexpr size_t kMaxStatements = 4096;

private:
    bool Login(const uint8_t* block);
    // One request frame read, handled and answered; false ends the session.
    bool Serve();
    // The request's elements into requestBody_, its room grown as they
    // arrive; over the server's budget the rest is read and dropped, and
    // overBudget says so.
    ReadResult ReadBody(uint32_t length, bool& overBudget);
    // requestBody_ to a room of at least size, charged to the budget.
    bool GrowBody(size_t size);
    // A large request's room given back to the system and the budget.
    void ReleaseBody();
    // The record of a request refused for the server's request memory.
    static ServerError RequestMemoryInUse();
    // The reply to a request refused for the server's request memory.
    vordo::ReplyCode RefuseOverBudget(vordo::CQMessage& m);
    // sql's escape clauses translated, the translation's room charged to
    // share, which must outlive sql; false with the record of why not.
    bool TranslateText(std::string& sql, BudgetShare& share, ServerError& error);

    vordo::ReplyCode Fail(uint32_t statementId, ServerError error, vordo::ReplyCode code = vordo::kReplyError);
    ServerStatement* FindStatement(uint32_t id);
    // The statement a request names; null, with the one record of an
    // unknown statement left for the error request, when there is none.
    ServerStatement* StatementOrFail(uint32_t id);

    vordo::ReplyCode AllocStmt(vordo::CQMessage& m);
    vordo::ReplyCode Connect(vordo::CQMessage& m);
    vordo::ReplyCode Disconnect(vordo::CQMessage& m);
    // The user's role on the new connection (ignored, with a warning, by an
    // engine without roles); false, the connection closed and the login
    // refused, when it cannot be taken.
    bool TakeRole(const std::string& user, const std::string& role);
    // The session's connection, as the client's own login when the engine
    // checks it; null with error (States::kInvalidAuthorization: refused).
    std::unique_ptr<BackendConnection> OpenConnection(bool asClient, const std::string& user,
                                                      const std::string& password, ServerError& error);
    // The one answer to every refused login, with a log line of why.
    vordo::ReplyCode RefuseLogin(const std::string& user, LoginPolicy::Outcome outcome, const std::string& detail);
    // A login the engine refused is answered this long after its request
    // at the soonest, whichever check refused it and however quickly, so
    // that the answer's time tells nothing of which one did.
    static constexpr std::chrono::milliseconds kEngineRefusalTime{500};
    vordo::ReplyCode Error(vordo::CQMessage& m);
    // The record into the elements the error request answers with (also
    // carried by the replies of a block fetch and a batch).
    static void PutRecord(vordo::CQMessage& m, const ServerError& error);
    vordo::ReplyCode ExecDirect(vordo::CQMessage& m);
    vordo::ReplyCode Execute(vordo::CQMessage& m);
    vordo::ReplyCode BatchExecute(vordo::CQMessage& m);
    vordo::ReplyCode Fetch(vordo::CQMessage& m);
    vordo::ReplyCode FreeStmt(vordo::CQMessage& m);
    vordo::ReplyCode GetData(vordo::CQMessage& m);
    vordo::ReplyCode BlockFetch(vordo::CQMessage& m);
    // Rows of the open cursor into the reply's block, by its rows and byte
    // budget, from fetchColumns_; the end or failure at the row it happens.
    vordo::ReplyCode FillBlock(ServerStatement& s, vordo::CQMessage& m, uint32_t id);
    // The executions that also carry the first block, and that block with
    // the row count after a successful execution.
    vordo::ReplyCode FirstBlockExecDirect(vordo::CQMessage& m);
    vordo::ReplyCode FirstBlockExecute(vordo::CQMessage& m);
    vordo::ReplyCode FirstBlock(ServerStatement& s, vordo::CQMessage& m, uint32_t id);
    // The columns a fetch names, checked, sorted and without repeats, into
    // fetchColumns_; false with the error left for the error request.
    bool FetchColumns(ServerStatement& s, vordo::UInt16VectorElement& wanted, uint32_t id);
    // The cursor's next row into row: success, no data or error (error
    // filled for the last two). With carry, a value that cannot be sent
    // travels as its record, and the row still succeeds.
    vordo::ReplyCode RowWithinLimit(vordo::FetchDataList& list, ServerError& error);
    vordo::ReplyCode NextRow(ServerStatement& s, vordo::FetchDataList& row, ServerError& error, bool carry = false);
    vordo::ReplyCode RowNumber(vordo::CQMessage& m);
    vordo::ReplyCode Prepare(vordo::CQMessage& m);
    vordo::ReplyCode RowCount(vordo::CQMessage& m);
    vordo::ReplyCode NotImplemented(vordo::CQMessage& m);
    // The requests themselves, without the bracket of a running request.
    vordo::ReplyCode Dispatch(vordo::CQMessage& m);
    // The one request of a cancel connection; the session ends after it.
    vordo::ReplyCode Cancel(vordo::CQMessage& m);
    // The record of a request that was interrupted says why.
    void NameInterruption(vordo::CQMessage& m, uint32_t id, Interruption why);
    // After each request: whether the engine's server is gone.
    void NoteLoss();
    // The requests after the engine's server is gone.
    vordo::ReplyCode AfterLoss(vordo::CQMessage& m);
    // The text as the engine would be given it (SQLNativeSql).
    vordo::ReplyCode NativeSql(vordo::CQMessage& m);
    // The next result of a text of several statements; for statement 0,
    // the driver's word that it reads them so (more-results).
    vordo::ReplyCode MoreResults(vordo::CQMessage& m);
    // notices/1: the engine's notices go into the replies from now on.
    vordo::ReplyCode Notices(vordo::CQMessage& m);
    // The notices the request raised into its reply, when it carries them;
    // the queue is empty afterwards either way.
    void PutNotices(vordo::CQMessage& m);

    // Catalog requests and the type catalogue.
    vordo::ReplyCode Tables(vordo::CQMessage& m);
    vordo::ReplyCode Columns(vordo::CQMessage& m);
    vordo::ReplyCode Statistics(vordo::CQMessage& m);
    vordo::ReplyCode SpecialColumns(vordo::CQMessage& m);
    vordo::ReplyCode TablePrivileges(vordo::CQMessage& m);
    vordo::ReplyCode TypeInfo(vordo::CQMessage& m);
    // The catalogs extension.
    vordo::ReplyCode PrimaryKeys(vordo::CQMessage& m);
    vordo::ReplyCode ForeignKeys(vordo::CQMessage& m);
    vordo::ReplyCode Procedures(vordo::CQMessage& m);
    vordo::ReplyCode ProcedureColumns(vordo::CQMessage& m);
    vordo::ReplyCode ColumnPrivileges(vordo::CQMessage& m);
    // The server-facts and describe-param extensions.
    vordo::ReplyCode ServerFacts(vordo::CQMessage& m);
    vordo::ReplyCode DescribeParam(vordo::CQMessage& m);
    // Makes the result the statement's open result set and describes it.
    vordo::ReplyCode ServeResult(vordo::CQMessage& m, CatalogResult result, ServerError error);

    // Statement options and cursor names.
    vordo::ReplyCode StatementOption(vordo::CQMessage& m);
    vordo::ReplyCode GetCursorName(vordo::CQMessage& m);
    vordo::ReplyCode SetCursorName(vordo::CQMessage& m);

    // Connection options and transactions.
    vordo::ReplyCode AccessMode(vordo::CQMessage& m);
    vordo::ReplyCode Autocommit(vordo::CQMessage& m);
    vordo::ReplyCode TxnIsolation(vordo::CQMessage& m);
    vordo::ReplyCode Transact(vordo::CQMessage& m);
    // Before a statement runs: refuses a change on a read-only session and
    // opens the transaction when autocommit is off.
    bool ReadyToRun(ServerStatement& s, uint32_t id);
    bool ReadyToRun(BackendStatement& statement, uint32_t id);

    // Shared steps of prepare, execute and direct execution.
    // toRun: the statement is executed at once and described after that.
    bool PrepareText(ServerStatement& s, vordo::CQMessage& m, uint32_t id, bool toRun);
    bool Run(ServerStatement& s, vordo::ParameterDataSetElement& set, uint32_t id);
    bool PutDescription(const ServerStatement& s, vordo::CQMessage& m, uint32_t id);
    // A text of several statements, for a driver that took more-results:
    // sql becomes its first statement and s.laterTexts the rest; a text of
    // one stays as it is. False with the record when it is refused.
    bool SplitText(ServerStatement& s, std::string& sql, ServerError& error);
    // After the first statement of such a text ran: the others, in order,
    // every result but the last held; false, nothing of the text's
    // results left and the failing statement's record kept, when one fails.
    bool RunLater(ServerStatement& s, uint32_t id);
    static void PutResultsLeft(const ServerStatement& s, vordo::CQMessage& m);
    static ServerError MarkersRefused(size_t statements);

    uint64_t number_;
    SessionSocket socket_;
    bool fromLoopback_;
    Databases& databases_;
    const LoginPolicy& policy_;
    Backend* backend_ = nullptr;
    const ServerOptions& options_;
    ServerLog& log_;
    RequestInterrupts& interrupts_;
    RequestBudget* budget_;                              // null: unbounded
    BudgetShare bodyShare_{budget_, kKeptRequestBytes};  // requestBody_'s room
    std::shared_ptr<RunningRequest> request_;            // while connected, when a key was made

    // Before the connection, which sends the engine's notices here.
    NoticeQueue notices_;
    std::unique_ptr<BackendConnection> connection_;
    std::map<uint32_t, std::unique_ptr<ServerStatement>> statements_;
    uint32_t nextStatementId_ = 1;
    std::string user_;
    EscapeContext escapes_;      // the engine and the names its clauses may need
    StatementOptions defaults_;  // for statements allocated later
    bool autocommit_ = true;
    // What this session's replies carry beyond the catalogue's elements,
    // by what its driver took (wire/reply_trailer.h).
    uint8_t trailer_ = 0;
    bool readOnly_ = false;
    ServerError lastError_;
    uint32_t lastErrorId_ = 0;
    bool ended_ = false;
    bool refusedLogin_ = false;  // only the error request is answered, then the end
    // The engine's server is gone (BackendConnection::Lost): every request
    // fails with this record until the client has read it, then the end.
    ServerError lost_;
    ColumnScratch scratch_;
    // The row a block fetch reads into, its elements reused row after row.
    vordo::FetchDataSetElement blockRow_;
    // The most bytes of rows one block reply carries, whatever the client
    // asks: a row larger than this still travels, alone in its block.
    static constexpr uint64_t kMaxBlockBytes = 16u * 1024 * 1024;
    ParameterScratch parameters_;
    // The elements of the request being read; a large one's room is given
    // back once it is decoded.
    std::vector<uint8_t> requestBody_;
    static constexpr size_t kKeptRequestBytes = 16 * 1024;
    std::vector<unsigned> fetchColumns_;  // of the fetch being served, kept for the next
};

}  // namespace vordad
