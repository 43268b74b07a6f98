/*
 * Serves one client over its socket: a login block first, then request frames, one at a time, each
 * answered before the next is read. Serve reads and decodes a frame into a message object, Handle
 * brackets it with the interrupt bookkeeping, Dispatch picks the handler, and the same object is
 * encoded as the reply. A handler that fails leaves its record through Fail, and the client
 * collects it with a later error request. connection_ is null until Connect succeeds, and that
 * decides which requests and frame sizes are accepted. Setting ended_ closes the session after the
 * current reply.
 */
#include "session/session.h"

#include <algorithm>
#include <cstring>
#include <thread>
#include <vector>

#include "session/login_block.h"
#include "values/native_lengths.h"
#include "wire/extensions.h"
#include "wire/little_endian.h"
#include "wire/message.h"
#include "wire/message_catalogue.h"
#include "wire/messages.h"
#include "wire/reply_trailer.h"

namespace vordad {

namespace {

using Handler = vordo::ReplyCode (Session::*)(vordo::CQMessage&);

// Requests that need no connect request before them.
bool AllowedBeforeConnect(uint16_t code) {
    return code == vordo::ConnectRequest::kCode || code == vordo::ErrorRequest::kCode;
}

// The frames a session reads before it has logged in: what a login needs
// (the error request reads a refused login's record) and a cancel
// connection's one request.
bool AllowedBeforeLogin(uint16_t code) { return AllowedBeforeConnect(code) || code == vordo::CancelRequest::kCode; }

// Refused cancel keys, of every session: a flood of guesses cannot flood
// the log.
LineThrottle& Refusals() {
    static LineThrottle refusals;
    return refusals;
}

}  // namespace

// The length is passed along, so the copy does not stop at a zero byte inside the text.
std::string TextOf(const vordo::String& s) { return std::string(s.Text(), s.Length()); }

Session::~Session() {
    // The registered request holds a plain pointer to the connection, so it must be detached
    // before the members are destroyed. After a Disconnect request_ is null and there is nothing
    // left to do.
    if (request_)
        interrupts_.Unregister(request_);
    ReleaseBody();
}

void Session::Run(const uint8_t* loginBlock, SessionSocket::Clock::time_point loginDeadline) {
    // The connect request must arrive in time, however slowly the client
    // sends it.
    socket_.SetDeadline(loginDeadline);
    if (!Login(loginBlock))
        return;
    // The two ways to stop differ: ended_ is set while a request is being handled, so its reply
    // still goes out, whereas Serve returns false where the stream can no longer be followed or
    // the reply could not be delivered.
    while (!ended_ && Serve()) {
    }
}

bool Session::Login(const uint8_t* block) {
    bool wellFormed = LoginBlockWellFormed(block);
    uint8_t reply[2];
    vordo::StoreU16(reply, static_cast<uint16_t>(wellFormed ? kLoginAccepted : kLoginMalformed));
    // The answer is sent for a malformed block too, so that the client can read the code before
    // the connection goes.
    bool sent = socket_.WriteAll(reply, sizeof reply);
    if (!wellFormed) {
        log_.Line("session %llu: login refused with %d: malformed login block",
                  static_cast<unsigned long long>(number_), kLoginMalformed);
        return false;
    }
    return sent;
}

bool Session::Serve() {
    unsigned long long n = number_;
    // Taken once, before the request is handled. Connect sets connection_ on the way, and
    // comparing the two further down is how the request that logged the client in is recognised.
    bool loggedIn = connection_ != nullptr;
    if (loggedIn)
        socket_.BeginMessage();
    uint8_t prefix[vordo::kRequestPrefixSize];
    ReadResult r = socket_.ReadExact(prefix, sizeof prefix);
    if (r != ReadResult::Ok) {
        log_.Line("session %llu: ended: %s", n, ReadResultText(r));
        return false;
    }
    // The prefix is the length in four bytes, then the request code in two. The length counts only
    // the element bytes that follow, not the prefix itself.
    uint32_t length = vordo::LoadU32(prefix);
    uint16_t code = vordo::LoadU16(prefix + 4);
    if (!loggedIn && !AllowedBeforeLogin(code)) {
        log_.Line("session %llu: ended: request code %u before the login", n, code);
        return false;
    }
    // Before the login only the connect, error and cancel requests come,
    // each of a few short texts.
    uint32_t limit = loggedIn ? options_.maxFrame : options_.maxLoginFrame;
    // Checked before any of the body is read or room is made for it. No reply is sent, since the
    // unread body would stand in the way of the next prefix.
    if (length > limit) {
        log_.Line("session %llu: ended: request frame of %lu bytes exceeds the limit of %lu bytes%s", n,
                  static_cast<unsigned long>(length), static_cast<unsigned long>(limit),
                  loggedIn ? "" : " before the login");
        return false;
    }
    std::unique_ptr<vordo::CQMessage> message(vordo::CreateMessage(code));
    if (!message) {
        log_.Line("session %llu: ended: unknown request code %u", n, code);
        return false;
    }
    bool overBudget = false;
    r = ReadBody(length, overBudget);
    if (r != ReadResult::Ok) {
        // A close between two requests is logged as such, above. Here the prefix has already
        // promised a body, so the same close means that the client broke off in the middle of a
        // request.
        log_.Line("session %llu: ended: %s", n, ReadResultText(r == ReadResult::Closed ? ReadResult::Dropped : r));
        return false;
    }
    if (loggedIn)
        socket_.EndMessage();
    int status = vordo::STATUS_SERVER;
    vordo::ReplyCode rc;
    if (overBudget) {
        log_.Line("session %llu: request code %u of %lu bytes refused: the server's request memory is in use", n, code,
                  static_cast<unsigned long>(length));
        // The message was not decoded and serves only to carry the reply. The body has been read
        // to its end, so the session can go on with the next request.
        rc = RefuseOverBudget(*message);
    } else {
        if (!message->DecodeRequest(requestBody_.data(), length, status)) {
            log_.Line("session %llu: ended: request code %u is malformed (%lu element bytes)", n, code,
                      static_cast<unsigned long>(length));
            return false;
        }
        ReleaseBody();  // decoded: a large request's room goes back before it is served
        // The elements the session's replies carry beyond the catalogue's,
        // for the handler to fill.
        vordo::AddReplyTrailer(*message, trailer_);
        rc = Handle(*message);
    }
    ReleaseBody();
    // Again for what the request itself took, and for a refused request.
    vordo::AddReplyTrailer(*message, trailer_);
    PutNotices(*message);
    if (!loggedIn && connection_)
        socket_.EndMessage();  // logged in: from now on the idle limit
    message->returnCode()->value = rc;
    if (!message->EncodeReply(status)) {
        log_.Line("session %llu: ended: the reply to request code %u cannot be encoded", n, code);
        return false;
    }
    if (!socket_.WriteAll(message->Frame(), message->FrameSize())) {
        if (socket_.SendTimedOut())
            log_.Line("session %llu: ended: the client did not take its reply within %d seconds", n,
                      options_.sendTimeoutSeconds);
        else
            log_.Line("session %llu: ended: the reply could not be sent", n);
        return false;
    }
    return true;
}

ReadResult Session::ReadBody(uint32_t length, bool& overBudget) {
    // A small request arrives in one step, as before; a large one grows by
    // doubling what has come, so that an announced length alone costs
    // nothing.
    size_t done = 0;
    // The vector is not shrunk for a smaller request, so it can be longer than the body and hold
    // bytes of an earlier one. The decoder is therefore given length, not size().
    if (requestBody_.size() < std::min<size_t>(length, kKeptRequestBytes))
        requestBody_.resize(std::min<size_t>(length, kKeptRequestBytes));
    while (done < length) {
        // With K for kKeptRequestBytes, a body of 5K is read up to K, 2K, 4K and 5K, and GrowBody
        // is asked at the last three. If it refuses 4K, the first 2K stay in requestBody_ and the
        // other 3K are dropped below.
        size_t target = std::min<size_t>(length, std::max<size_t>(kKeptRequestBytes, done * 2));
        if (target > requestBody_.size() && !GrowBody(target)) {
            overBudget = true;
            break;
        }
        ReadResult r = socket_.ReadExact(requestBody_.data() + done, target - done);
        if (r != ReadResult::Ok)
            return r;
        done = target;
    }
    // Refused: the rest is read and dropped, so that the next request is
    // read from its own first byte.
    uint8_t drop[4096];
    // Does nothing unless the loop above broke off, as done equals length otherwise. The result is
    // Ok in both cases; only overBudget tells the caller that the body is incomplete.
    while (done < length) {
        size_t part = std::min<size_t>(sizeof drop, length - done);
        ReadResult r = socket_.ReadExact(drop, part);
        if (r != ReadResult::Ok)
            return r;
        done += part;
    }
    return ReadResult::Ok;
}

bool Session::GrowBody(size_t size) {
    // The first kKeptRequestBytes of a session are its own; the budget
    // counts the room of the larger requests.
    if (!bodyShare_.Grow(size))
        return false;
    // The exact size is reserved first, so that resize finds its room and does not apply the
    // vector's own growth factor, which could take more than the share was asked for.
    if (requestBody_.capacity() < size)
        requestBody_.reserve(size);
    requestBody_.resize(size);
    return true;
}

void Session::ReleaseBody() {
    // Swapped with an empty vector because clear() would keep the capacity. A buffer within the
    // kept size stays for the next request. The memory goes before the share, so the budget does
    // not count room as free that is still held.
    if (requestBody_.capacity() > kKeptRequestBytes)
        std::vector<uint8_t>().swap(requestBody_);
    bodyShare_.Release();
}

ServerError Session::RequestMemoryInUse() {
    return VORDAD_ERROR(States::kMemoryAllocationFailure, 0,
                        "memory allocation failure: the server's memory for requests is in use; try again later");
}

vordo::ReplyCode Session::RefuseOverBudget(vordo::CQMessage& m) {
    // The statement's id comes first in every request that names one; the
    // first part of the request has been kept.
    uint32_t id = 0;
    // Nothing was decoded, so the id is read from the raw bytes, and only when the layout puts a
    // statement id first. Under that id the client's error request finds the record; for other
    // requests it is filed under 0.
    const vordo::MessageLayout* layout = vordo::FindMessageLayout(m.MessageCode());
    if (layout && layout->header.count > 0 && layout->header.ids[0] == vordo::Eid::statementId &&
        requestBody_.size() >= 4)
        id = vordo::LoadU32(requestBody_.data());
    return Fail(id, RequestMemoryInUse());
}

vordo::ReplyCode Session::Handle(vordo::CQMessage& m) {
    // Held for the request: a disconnect lets go of the session's own.
    std::shared_ptr<RunningRequest> request = request_;
    // The test is on the copy taken before Dispatch. Connect sets request_ during its own
    // dispatch, and testing the member afterwards would lead to an End without its Begin. Requests
    // before the login, and those of a session that got no key, take this path.
    if (!request) {
        vordo::ReplyCode rc = Dispatch(m);
        NoteLoss();
        return rc;
    }
    vordo::UInt32Element* idElement = m.statementId();
    uint32_t id = idElement ? idElement->value : 0;
    uint32_t timeout = 0;
    // An id that is 0 or unknown leaves the timeout at 0, which sets no deadline. Reporting an
    // unknown id is left to the handler.
    if (ServerStatement* s = id ? FindStatement(id) : nullptr)
        timeout = s->options.queryTimeout;
    interrupts_.Begin(request, id, timeout);
    vordo::ReplyCode rc = Dispatch(m);
    NoteLoss();
    // End waits for an interrupt still being delivered, so it must come after Dispatch and on this
    // thread. It can name a reason although the statement finished first; NameInterruption then
    // leaves a success alone, as it rewrites only records with the canceled state.
    Interruption why = interrupts_.End(*request);
    if (why == Interruption::ClientGone || why == Interruption::Stopping)
        log_.Line("session %llu: request code %u interrupted: %s", static_cast<unsigned long long>(number_),
                  m.MessageCode(), why == Interruption::Stopping ? "the server is stopping" : "the client has gone");
    else if (why != Interruption::None)
        NameInterruption(m, id, why);
    return rc;
}

// The engines report both a cancel and a timeout as a canceled statement;
// the session knows which it was. A record of some other failure stands.
void Session::NameInterruption(vordo::CQMessage& m, uint32_t id, Interruption why) {
    const char* canceled = States::kOperationCanceled.Text();
    ServerError named =
        why == Interruption::Canceled
            ? VORDAD_ERROR(States::kOperationCanceled, 0, "the statement was canceled")
            : VORDAD_ERROR(States::kTimeoutExpired, 0, "the statement ran longer than its query timeout");
    // Both the statement and the state must match. If statement 3 was canceled but the stored
    // record belongs to statement 2, or tells of a syntax error, it stays as it is.
    if (lastErrorId_ == id && lastError_.sqlstate == canceled)
        lastError_ = named;
    // Replies that carry their record themselves (a block, a batch).
    vordo::StringElement* state = m.sqlstate();
    // The reply to an error request has a state as well, but that record comes from an earlier
    // request, which this interruption did not touch.
    if (state && TextOf(state->value) == canceled && m.MessageCode() != vordo::ErrorRequest::kCode)
        PutRecord(m, named);
}

vordo::ReplyCode Session::Cancel(vordo::CQMessage& m) {
    // Set before the first check, so every outcome ends the connection after one reply. That
    // includes a session that is logged in and sends a cancel by mistake: it gets the sequence
    // error and is closed.
    ended_ = true;
    if (connection_)
        return Fail(0, VORDAD_ERROR(States::kSequenceError, 0, "a cancel request needs a connection of its own"));
    uint32_t id = m.statementId()->value;
    uint64_t target = 0;
    // The key's digits travel in the password element. target receives the number of the session
    // they belong to, which is needed for the log line only.
    RequestInterrupts::CancelOutcome outcome = interrupts_.Cancel(TextOf(m.password()->value), id, target);
    if (outcome != RequestInterrupts::CancelOutcome::NotAKey) {
        // Whether it stopped anything: a cancel that came too early or too
        // late is what a user who saw no effect asks about.
        log_.Line("session %llu: cancel request for statement %u of session %llu: %s",
                  static_cast<unsigned long long>(number_), id, static_cast<unsigned long long>(target),
                  outcome == RequestInterrupts::CancelOutcome::Interrupted ? "interrupted"
                                                                           : "not running, nothing interrupted");
        return vordo::kReplySuccess;
    }
    unsigned long long missed = 0;
    if (Refusals().Due(missed))
        log_.Line("session %llu: cancel request refused: not a session's key (%llu more refused since the last line)",
                  static_cast<unsigned long long>(number_), missed);
    return Fail(0, VORDAD_ERROR(States::kInvalidAuthorization, 0, "not a session's cancel key"));
}

vordo::ReplyCode Session::Dispatch(vordo::CQMessage& m) {
    struct Entry {
        uint16_t code;
        Handler handler;
    };
    // Some codes share a handler, such as the short and long forms of prepare and direct
    // execution, so those handlers must work with either message. A code missing here is answered
    // by NotImplemented, and the session goes on.
    static const Entry kHandlers[] = {
        {vordo::AllocStmtRequest::kCode, &Session::AllocStmt},
        {vordo::ColumnsRequest::kCode, &Session::Columns},
        {vordo::ConnectRequest::kCode, &Session::Connect},
        {vordo::DisconnectRequest::kCode, &Session::Disconnect},
        {vordo::ErrorRequest::kCode, &Session::Error},
        {vordo::ExecDirectRequest::kCode, &Session::ExecDirect},
        {vordo::ExecuteRequest::kCode, &Session::Execute},
        {vordo::FetchRequest::kCode, &Session::Fetch},
        {vordo::FreeStmtRequest::kCode, &Session::FreeStmt},
        {vordo::GetCursorNameRequest::kCode, &Session::GetCursorName},
        {vordo::GetDataRequest::kCode, &Session::GetData},
        {vordo::RowNumberRequest::kCode, &Session::RowNumber},
        {vordo::TypeInfoRequest::kCode, &Session::TypeInfo},
        {vordo::WideTypeInfoRequest::kCode, &Session::TypeInfo},
        {vordo::PrepareRequest::kCode, &Session::Prepare},
        {vordo::RowCountRequest::kCode, &Session::RowCount},
        {vordo::AccessModeRequest::kCode, &Session::AccessMode},
        {vordo::AutocommitRequest::kCode, &Session::Autocommit},
        {vordo::SetCursorNameRequest::kCode, &Session::SetCursorName},
        {vordo::TxnIsolationRequest::kCode, &Session::TxnIsolation},
        {vordo::SpecialColumnsRequest::kCode, &Session::SpecialColumns},
        {vordo::StatisticsRequest::kCode, &Session::Statistics},
        {vordo::TablePrivilegesRequest::kCode, &Session::TablePrivileges},
        {vordo::TablesRequest::kCode, &Session::Tables},
        {vordo::TransactRequest::kCode, &Session::Transact},
        {vordo::BlockFetchRequest::kCode, &Session::BlockFetch},
        {vordo::LongPrepareRequest::kCode, &Session::Prepare},
        {vordo::LongExecDirectRequest::kCode, &Session::ExecDirect},
        {vordo::BatchExecuteRequest::kCode, &Session::BatchExecute},
        {vordo::FirstBlockExecDirectRequest::kCode, &Session::FirstBlockExecDirect},
        {vordo::FirstBlockExecuteRequest::kCode, &Session::FirstBlockExecute},
        {vordo::NativeSqlRequest::kCode, &Session::NativeSql},
        {vordo::PrimaryKeysRequest::kCode, &Session::PrimaryKeys},
        {vordo::ForeignKeysRequest::kCode, &Session::ForeignKeys},
        {vordo::ProceduresRequest::kCode, &Session::Procedures},
        {vordo::ProcedureColumnsRequest::kCode, &Session::ProcedureColumns},
        {vordo::ColumnPrivilegesRequest::kCode, &Session::ColumnPrivileges},
        {vordo::ServerFactsRequest::kCode, &Session::ServerFacts},
        {vordo::DescribeParamRequest::kCode, &Session::DescribeParam},
        {vordo::MoreResultsRequest::kCode, &Session::MoreResults},
        {vordo::NoticesRequest::kCode, &Session::Notices},
    };
    uint16_t code = m.MessageCode();
    // The order of these checks matters. A refused login comes first and allows one more request,
    // which is served only if it asks for the error record. Cancel must come before the connect
    // check, because a cancel connection does not log in. A lost engine connection is tested
    // before any handler could use it.
    if (refusedLogin_) {
        ended_ = true;
        if (code != vordo::ErrorRequest::kCode)
            return Fail(0, VORDAD_ERROR(States::kInvalidAuthorization, 0, "the login was refused"));
    }
    if (code == vordo::CancelRequest::kCode)
        return Cancel(m);
    if (!lost_.Empty())
        return AfterLoss(m);
    if (!connection_ && !AllowedBeforeConnect(code)) {
        vordo::UInt32Element* id = m.statementId();
        return Fail(id ? id->value : 0,
                    VORDAD_ERROR(States::kConnectionNotOpen, 0, "the connect request has not been made"));
    }
    if (IsStatementOptionRequest(code))
        return StatementOption(m);
    for (const Entry& e : kHandlers)
        if (e.code == code)
            return (this->*e.handler)(m);
    return NotImplemented(m);
}

void Session::NoteLoss() {
    // Asked after each dispatched request while there is a connection. Once lost_ is filled it is
    // not asked again, so the first cause is kept and logged once, and Dispatch sends later
    // requests to AfterLoss.
    if (connection_ && lost_.Empty() && connection_->Lost(lost_))
        log_.Line("session %llu: %s; the session ends once the client has read why",
                  static_cast<unsigned long long>(number_), lost_.text.c_str());
}

vordo::ReplyCode Session::AfterLoss(vordo::CQMessage& m) {
    uint16_t code = m.MessageCode();
    vordo::UInt32Element* idElement = m.statementId();
    uint32_t id = idElement ? idElement->value : 0;
    if (code == vordo::DisconnectRequest::kCode)
        return Disconnect(m);
    // The session stays open here, so that the client can still fetch the record. Each such
    // request files the loss under its own statement id, where the error request will look for it.
    if (code != vordo::ErrorRequest::kCode)
        return Fail(id, lost_);
    // The record of the request that failed, or else the loss's.
    ended_ = true;
    // Fail is called for the record alone and its return code is dropped. If statement 3 failed
    // and the client asks about 3, it reads that failure; if it asks about 5, it reads the loss.
    if (lastError_.Empty() || lastErrorId_ != id)
        Fail(id, lost_);
    return Error(m);
}

// A session holds one record, and a newer failure replaces it even when it belongs to another
// statement. A success does not clear it. The code is returned so that a handler can end with
// "return Fail(...)"; id 0 stands for the session itself.
vordo::ReplyCode Session::Fail(uint32_t statementId, ServerError error, vordo::ReplyCode code) {
    lastError_ = std::move(error);
    lastErrorId_ = statementId;
    return code;
}

// The map keeps ownership: the pointer is good until the statement is erased or the map cleared.
// Adding other statements does not move it, as each lives in its own allocation.
ServerStatement* Session::FindStatement(uint32_t id) {
    auto it = statements_.find(id);
    return it == statements_.end() ? nullptr : it->second.get();
}

// On null the record is already filed, so the caller has only to return its error code. Calling
// Fail again would replace the text that names the id.
ServerStatement* Session::StatementOrFail(uint32_t id) {
    ServerStatement* s = FindStatement(id);
    if (!s)
        Fail(id, VORDAD_ERRORF(States::kGeneralError, 0, "statement %u does not exist in this session", id));
    return s;
}

// Reached by codes that CreateMessage knows but the handler table lacks. A code unknown to both
// has ended the session in Serve already.
vordo::ReplyCode Session::NotImplemented(vordo::CQMessage& m) {
    vordo::UInt32Element* id = m.statementId();
    const vordo::MessageLayout* layout = vordo::FindMessageLayout(m.MessageCode());
    return Fail(id ? id->value : 0,
                VORDAD_ERRORF(States::kNotCapable, 0, "request %u (%s) is not implemented by this server",
                              m.MessageCode(), layout ? layout->className : "?"));
}

vordo::ReplyCode Session::Error(vordo::CQMessage& m) {
    uint32_t id = m.statementId()->value;
    // A question about another statement leaves the record in place. After a failure of statement
    // 3, asking about 0 gives no data, asking about 3 gives the record, and asking about 3 again
    // gives no data, since it is handed out once.
    if (lastError_.Empty() || lastErrorId_ != id)
        return vordo::kReplyNoData;
    PutRecord(m, lastError_);
    lastError_ = ServerError();
    return vordo::kReplySuccess;
}

// The message must have all five record elements, as they are used without a test.
// NameInterruption takes the presence of the state as the sign of the others.
void Session::PutRecord(vordo::CQMessage& m, const ServerError& error) {
    m.sqlstate()->value.SetString(error.sqlstate.c_str(), static_cast<int32_t>(error.sqlstate.size()));
    m.errorCode()->value = error.native;
    m.errorText()->value.SetPrefix(error.text.c_str(), static_cast<uint32_t>(error.text.size()));
    m.fileName()->value.SetString(error.file.c_str(), static_cast<int32_t>(error.file.size()));
    m.lineNumber()->value = static_cast<int16_t>(error.line);
}

vordo::ReplyCode Session::Connect(vordo::CQMessage& m) {
    auto began = std::chrono::steady_clock::now();
    unsigned long long n = number_;
    if (connection_)
        return Fail(0, VORDAD_ERROR(States::kConnectionInUse, 0, "the session is already connected"));
    std::string dataSource = TextOf(m.dataSource()->value);
    std::string user = TextOf(m.userName()->value);
    std::string password = TextOf(m.password()->value);
    std::string detail, role;
    LoginPolicy::Outcome outcome = policy_.Check(user, password, fromLoopback_, role, detail);
    // Three outcomes go on: Accepted, Trusted and EngineChecked. With the last the decision is
    // still open, and the engine makes it when the connection is opened below.
    if (outcome != LoginPolicy::Outcome::Accepted && outcome != LoginPolicy::Outcome::Trusted &&
        outcome != LoginPolicy::Outcome::EngineChecked) {
        std::fill(password.begin(), password.end(), '\0');
        return RefuseLogin(user, outcome, detail);
    }
    ServerError error;
    backend_ = databases_.Find(dataSource, error);
    if (backend_)
        connection_ = OpenConnection(outcome == LoginPolicy::Outcome::EngineChecked, user, password, error);
    std::fill(password.begin(), password.end(), '\0');
    // The state alone tells a refused login from a database that cannot be opened. Only the first
    // sets refusedLogin_.
    if (!connection_ && error.sqlstate == States::kInvalidAuthorization.Text()) {
        backend_ = nullptr;
        // Counted from the start of the request, so a refusal that came after a tenth of this time
        // waits for the other nine tenths, and one that took longer is not held up. Refusals that
        // OpenConnection makes without asking the engine wait here too.
        std::this_thread::sleep_until(began + kEngineRefusalTime);
        return RefuseLogin(user, LoginPolicy::Outcome::EngineRefused, Printable(error.text));
    }
    // This is not a refused login, so the session stays open and may send another connect request.
    // backend_ can be set at this point while connection_ is null; it is connection_ that counts
    // as logged in.
    if (!connection_) {
        log_.Line("session %llu: cannot open the database of data source \"%s\": %s", n, Printable(dataSource).c_str(),
                  error.text.c_str());
        return Fail(0, std::move(error));
    }
    // Must come before anything is registered or offered: on failure TakeRole has already closed
    // the connection, and backend_, used below, is null.
    if (!TakeRole(user, role))
        return Fail(0, VORDAD_ERROR(States::kInvalidAuthorization, 0,
                                    "invalid authorization: the database role of this user cannot be taken"));
    user_ = user;
    escapes_ = EscapeContext{backend_->Dialect(), user, dataSource};
    // The extensions vordad speaks follow the version, for the driver alone;
    // batches only when the frame limit holds the largest the driver sends.
    const char* offered = vordo::OfferedExtensionsText(options_.maxFrame >= vordo::kBatchFrameNeeded);
    log_.Line("session %llu: connected to data source \"%s\" as user \"%s\" (%s%s%s%s), offering extensions %s", n,
              Printable(dataSource).c_str(), Printable(user).c_str(), OutcomeText(outcome),
              role.empty() || !backend_->RolesApply() ? "" : ", role \"", Printable(role).c_str(),
              role.empty() || !backend_->RolesApply() ? "" : "\"", offered + sizeof vordo::kExtensionsMarker);
    std::string version = backend_->Version() + offered;
    // The key, on its own line after the list, for this session alone.
    std::string key;
    // Registered last, when no refusal can follow, because the registry keeps a plain pointer to
    // the connection. On null the version carries no key line and Handle skips Begin, so no
    // deadline is set for this session's statements either.
    request_ = interrupts_.Register(number_, connection_.get(), key, socket_.Fd());
    if (request_)
        version += vordo::kCancelKeyMarker + key;
    std::fill(key.begin(), key.end(), '\0');
    m.versionElement()->value.SetString(version.c_str(), static_cast<int32_t>(version.size()));
    vordo::NativeLengthValuesElement* lengths = m.nativeLengthValues();
    // Copied by position: kNativeLengths needs at least kCount entries, in the order in which the
    // element sends them.
    for (int i = 0; i < vordo::NativeLengthValuesElement::kCount; ++i)
        lengths->values[i] = kNativeLengths[i].length;
    return vordo::kReplySuccess;
}

std::unique_ptr<BackendConnection> Session::OpenConnection(bool asClient, const std::string& user,
                                                           const std::string& password, ServerError& error) {
    // The policy has settled these logins itself, so the connection is opened without the client's
    // name and password. Only an engine-checked login hands them on.
    if (!asClient)
        return backend_->Connect(error);
    // Fails closed: a login nobody checked never reaches vordad's own
    // connection. An empty name or password would let libpq fill in
    // vordad's own (its user, PGPASSWORD, its password file).
    if (!backend_->ChecksLogins())
        error = VORDAD_ERROR(States::kInvalidAuthorization, 0, "this database does not check logins itself");
    else if (user.empty() || password.empty())
        error = VORDAD_ERROR(States::kInvalidAuthorization, 0, "no user name or no password was given");
    else
        return backend_->ConnectAs(EngineLogin(user, password), error);
    return nullptr;
}

vordo::ReplyCode Session::RefuseLogin(const std::string& user, LoginPolicy::Outcome outcome,
                                      const std::string& detail) {
    log_.Line("session %llu: login of user \"%s\" refused: %s%s%s", static_cast<unsigned long long>(number_),
              Printable(user).c_str(), OutcomeText(outcome), detail.empty() ? "" : ": ", detail.c_str());
    // One attempt per connection: guessing costs a new connection each
    // time. The error request may still read the record.
    refusedLogin_ = true;
    // The client reads the same words for every outcome; which one it was, and the detail, go to
    // the log only.
    return Fail(0, VORDAD_ERROR(States::kInvalidAuthorization, 0,
                                "invalid authorization: the user name or the "
                                "password is not right"));
}

// True also when there is nothing to take: no role is configured, or the engine has none. On false
// the connection is closed and the login marked as refused, so the caller has only to file the
// record.
bool Session::TakeRole(const std::string& user, const std::string& role) {
    if (role.empty())
        return true;
    unsigned long long n = number_;
    if (!backend_->RolesApply()) {
        // SQLite has no rights to divide: every user has the whole file.
        log_.Line("session %llu: warning: the role \"%s\" of user \"%s\" is ignored: this database engine has no roles",
                  n, Printable(role).c_str(), Printable(user).c_str());
        return true;
    }
    ServerError error;
    if (connection_->AssumeRole(role, error))
        return true;
    log_.Line("session %llu: login of user \"%s\" refused: its PostgreSQL role \"%s\" cannot be taken: %s", n,
              Printable(user).c_str(), Printable(role).c_str(), error.text.c_str());
    // Nothing of the client runs on a connection with rights not meant
    // for it.
    connection_.reset();
    backend_ = nullptr;
    refusedLogin_ = true;
    return false;
}

vordo::ReplyCode Session::Disconnect(vordo::CQMessage&) {
    // The order is needed. Unregister waits for an interrupt on its way to the connection, the
    // statements of the engine go before the connection they were made on, and Handle still holds
    // its own reference, on which it calls End afterwards.
    if (request_)
        interrupts_.Unregister(request_);
    request_.reset();
    statements_.clear();
    connection_.reset();
    ended_ = true;
    log_.Line("session %llu: disconnected", static_cast<unsigned long long>(number_));
    return vordo::kReplySuccess;
}

vordo::ReplyCode Session::AllocStmt(vordo::CQMessage& m) {
    if (statements_.size() >= kMaxStatements)
        return Fail(
            0, VORDAD_ERRORF(States::kNoMoreHandles, 0, "no more than %zu statements per session", kMaxStatements));
    // Id 0 means "no statement" and is skipped, as are ids still in use. If the counter stands at
    // 0 while 1 and 2 are taken, the new statement gets 3. The limit above keeps free ids
    // available.
    while (nextStatementId_ == 0 || statements_.count(nextStatementId_))
        ++nextStatementId_;
    uint32_t id = nextStatementId_++;
    auto statement = std::make_unique<ServerStatement>();
    // A copy: options changed on this statement later do not reach defaults_, nor the other way
    // round.
    statement->options = defaults_;
    statement->cursorName = DefaultCursorName(id);
    statements_[id] = std::move(statement);
    m.statementId()->value = id;
    return vordo::kReplySuccess;
}

}  // namespace vordad
