// Connection options and transactions. With autocommit off a transaction
// opens before the first statement that runs after a commit or rollback
// and stays open until the transact request ends it.
#include "wire/message.h"
#include "session/session.h"

namespace vordad {

namespace {

// Each set of values is checked by its handler before use, so any other number gets an error reply
// and changes nothing.
constexpr int32_t kModeReadWrite = 0, kModeReadOnly = 1;
constexpr int32_t kAutocommitOff = 0, kAutocommitOn = 1;
constexpr int32_t kCommit = 0, kRollback = 1;

}  // namespace

// Needs s.prepared to be set, as it is dereferenced unchecked.
bool Session::ReadyToRun(ServerStatement& s, uint32_t id) { return ReadyToRun(*s.prepared, id); }

// Runs before a statement does. On false, Fail has already been given the error under id, so the
// caller has only to stop. The read-only test comes first so that a refused statement opens no
// transaction.
bool Session::ReadyToRun(BackendStatement& statement, uint32_t id) {
    if (readOnly_ && !statement.ReadsOnly()) {
        Fail(id, VORDAD_ERROR(States::kInvalidTransactionState, 0,
                              "the connection is read-only; the statement would change the database"));
        return false;
    }
    ServerError error;
    // Begin is reached only with autocommit off and nothing open; a second statement therefore
    // joins the transaction the first one began.
    if (!autocommit_ && !connection_->InTransaction() && !connection_->Begin(error)) {
        Fail(id, std::move(error));
        return false;
    }
    return true;
}

vordo::ReplyCode Session::AccessMode(vordo::CQMessage& m) {
    int32_t mode = m.accessMode()->value;
    if (mode != kModeReadWrite && mode != kModeReadOnly)
        return Fail(
            0, VORDAD_ERRORF(States::kInvalidArgumentValue, 0, "%d is not an access mode", static_cast<int>(mode)));
    ServerError error;
    if (!connection_->SetReadOnly(mode == kModeReadOnly, error))
        return Fail(0, std::move(error));
    // Set only once the connection has taken the mode, so a failed switch leaves ReadyToRun
    // enforcing the old one.
    readOnly_ = mode == kModeReadOnly;
    return vordo::kReplySuccess;
}

vordo::ReplyCode Session::Autocommit(vordo::CQMessage& m) {
    int32_t mode = m.autocommitMode()->value;
    if (mode != kAutocommitOff && mode != kAutocommitOn)
        return Fail(
            0, VORDAD_ERRORF(States::kInvalidArgumentValue, 0, "%d is not an autocommit mode", static_cast<int>(mode)));
    ServerError error;
    // Turning autocommit on commits the open transaction.
    if (mode == kAutocommitOn && connection_->InTransaction() && !connection_->Commit(error))
        return Fail(0, std::move(error));
    // A failed commit has returned by now and the old mode stays. Turning autocommit off begins
    // nothing here; the next ReadyToRun does.
    autocommit_ = mode == kAutocommitOn;
    return vordo::kReplySuccess;
}

vordo::ReplyCode Session::TxnIsolation(vordo::CQMessage& m) {
    if (connection_->InTransaction())
        return Fail(
            0, VORDAD_ERROR(States::kOperationInvalidNow, 0, "the isolation level cannot change inside a transaction"));
    ServerError error;
    // The level is not range-checked here; a refusal comes from the connection.
    if (!connection_->SetIsolation(m.transactionIsolationLevel()->value, error))
        return Fail(0, std::move(error));
    return vordo::kReplySuccess;
}

vordo::ReplyCode Session::Transact(vordo::CQMessage& m) {
    int32_t type = m.transactionType()->value;
    // Checked before looking for an open transaction, so a bad code is an error even when there is
    // nothing to end.
    if (type != kCommit && type != kRollback)
        return Fail(0, VORDAD_ERRORF(States::kInvalidTransactionCode, 0, "%d is not a transaction operation",
                                     static_cast<int>(type)));
    // Nothing open (autocommit on, or nothing run yet): nothing to end.
    if (!connection_->InTransaction())
        return vordo::kReplySuccess;
    ServerError error;
    bool ok = type == kCommit ? connection_->Commit(error) : connection_->Rollback(error);
    return ok ? vordo::kReplySuccess : Fail(0, std::move(error));
}

}  // namespace vordad
