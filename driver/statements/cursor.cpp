#include "statements/cursor.h"

#include "connect/connection.h"
#include "core/diagnostics.h"
#include "core/reply_limit.h"
#include "wire/data_elements.h"
#include "wire/messages.h"
#include "wire/reply_trailer.h"
#include "exchange/outcome.h"
#include "statements/lifecycle.h"
#include "statements/result_columns.h"
#include "statements/statement.h"
#include "types/typed_value.h"

namespace vordo {

namespace {

// A server warning comes with a complete reply: its row is delivered as
// with success, and the warning stays the call's result.
bool Answered(SQLRETURN rc) { return rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO; }

// Blocks: the rows the first block asks for (an interactive query sees
// its first row at once), the growth of later ones, and the most bytes of
// rows a block may bring, which vordad holds to (docs/extensions.md).
constexpr uint32_t kFirstBlockRows = 16;
constexpr uint32_t kMostBlockRows = 4096;
constexpr uint32_t kBlockBytes = 256 * 1024;

// The budget, within what the driver accepts as one reply (MaxReplyLength
// of vordodbc.ini), less room for the reply's other elements: the end's
// record may carry a message of up to 65535 bytes.
uint32_t BlockBudget() {
    constexpr uint32_t kRestOfReply = 70000;
    uint32_t limit = MaxReplyLength();
    if (limit >= kBlockBytes + kRestOfReply)
        return kBlockBytes;
    return limit > kRestOfReply ? limit - kRestOfReply : 1;
}

}  // namespace

Cursor::Cursor() : nextRows_(kFirstBlockRows) {}

Cursor::~Cursor() = default;

Cursor::State Cursor::Next(State now, Event event) {
    switch (event) {
    case Event::kForgotten: return now == State::kCloseOwed ? State::kCloseOwed : State::kIdle;
    case Event::kClosed: return State::kIdle;
    case Event::kClosedByServer: return State::kCloseOwed;
    case Event::kCloseSent: return State::kIdle;
    case Event::kFirstBlock: return State::kBlock;
    case Event::kAskedOneRow: return State::kByRows;
    case Event::kRowTaken: return State::kOnRow;
    case Event::kRowNotTaken: return State::kBlock;
    case Event::kEndReported: return State::kEnded;
    case Event::kBlockReceived: return State::kBlock;
    case Event::kBlockRefused: return State::kEnded;
    // A request that never went leaves an owed close owed, and a server
    // past its rows where it was.
    case Event::kBlockUnreadable: return now == State::kEnded || now == State::kCloseOwed ? now : State::kBroken;
    case Event::kNoBlockRequest: return now == State::kCloseOwed ? now : State::kIdle;
    }
    return now;
}

bool Cursor::ReadsBlocks(const Statement& stmt) {
    return stmt.connection && stmt.connection->extensions.blockFetch != 0;
}

void Cursor::AskFirstBlock(CQMessage& request) {
    request.blockRows()->value = kFirstBlockRows;
    request.blockBytes()->value = BlockBudget();
}

void Cursor::Executed(std::unique_ptr<CQMessage>& reply, bool hasResult) {
    rowCount_ = reply->numberOfRows()->value;
    int32_t end = reply->blockEnd()->value;
    if (!hasResult) {
        serverClosed_ = true;  // the statement has no result: nothing to close
        return;
    }
    // A block with neither a row nor an end is not kept: the first fetch
    // asks for one, as without the extension.
    FetchBlockElement* block = reply->fetchBlock();
    if (block->Rows() == 0 && end == kReplySuccess)
        return;
    serverClosed_ = end != kReplySuccess;
    nextRows_ = kFirstBlockRows * 4;
    first_ = std::move(reply);
    block_ = block;
    source_ = first_.get();
    Move(Event::kFirstBlock);
}

void Cursor::DropBlock() {
    block_ = nullptr;
    source_ = nullptr;
    first_.reset();
}

void Cursor::Forget() {
    DropBlock();
    fetchRequest_.reset();
    blockRequest_.reset();
    row_.reset();
    serverClosed_ = false;
    rowCount_.reset();
    nextRows_ = kFirstBlockRows;
    rowNumber_ = 0;
    Move(Event::kForgotten);
}

template <>
SQLRETURN Cursor::NextRow<false>(Statement& stmt, uint16_t wanted, FetchDataSetElement*& values) {
    if (!fetchRequest_) {
        fetchRequest_.reset(new FetchRequest);
        if (fetchRequest_ && fetchRequest_->ConstructionFailed())
            fetchRequest_.reset();
        if (!fetchRequest_)
            return VORDO_PUSH(stmt, SQL_ERROR, diag::kMemory);
    }
    FetchRequest& request = *fetchRequest_;
    UInt16VectorElement* vector = request.columnNumberVector();
    if (!vector || !vector->SetCount(wanted))
        return VORDO_PUSH(stmt, SQL_ERROR, diag::kMemory);
    uint16_t slot = 0, number = 1;
    for (TypedValue* c = stmt.resultColumns.Head(); c; c = ResultColumnList::NextOf(c), ++number) {
        if (c->flags & TypedValue::kWanted)
            vector->SetAt(number, slot++);
    }
    SQLRETURN rc = StatementExchange(stmt, request);
    Move(Event::kAskedOneRow);
    if (!Answered(rc))
        return rc;
    // Never null: the reply's elements are built with the request, whose
    // construction was checked above.
    values = request.fetchDataSet();
    return values ? rc : SQL_ERROR;
}

template <>
SQLRETURN Cursor::NextRow<true>(Statement& stmt, uint16_t, FetchDataSetElement*& values) {
    if (!row_) {
        row_.reset(new FetchDataSetElement);
        if (!row_)
            return VORDO_PUSH(stmt, SQL_ERROR, diag::kMemory);
    }
    for (;;) {
        if (state_ == State::kOnRow || state_ == State::kBlock) {
            int status = STATUS_SERVER;
            if (block_->NextRow(*row_, status)) {
                Move(Event::kRowTaken);
                ++rowNumber_;
                values = row_.get();
                return SQL_SUCCESS;
            }
            if (block_->RowsLeft() > 0) {
                Move(Event::kRowNotTaken);
                return VORDO_PUSH(stmt, SQL_ERROR, diag::kMemory);  // the row stays for the next fetch
            }
            const CQMessage& source = *source_;
            int32_t end = source.blockEnd()->value;
            // An execution's first block is not checked when it comes (the
            // execution itself succeeded): an end that is neither the end of
            // the data nor a failure is the server's fault, not a return code.
            if (CheckReplyNumber(stmt, ReplyNumber::kBlockEnd, source.MessageCode(), end) != SQL_SUCCESS) {
                DropBlock();
                Move(Event::kBlockUnreadable);
                return SQL_ERROR;
            }
            if (end != kReplySuccess) {
                QueueServerRecord(stmt, source.errorCode()->value, source.sqlstate()->value.Str(),
                                  source.errorText()->value.Str(), source.fileName()->value.Str(),
                                  source.lineNumber()->value);
                DropBlock();
                Move(Event::kEndReported);
                return static_cast<SQLRETURN>(end);
            }
        }
        SQLRETURN asked = AskNextBlock(stmt);
        if (asked != SQL_SUCCESS)
            return asked;
    }
}

SQLRETURN Cursor::AskNextBlock(Statement& stmt) {
    DropBlock();
    if (!blockRequest_) {
        blockRequest_.reset(new BlockFetchRequest);
        if (blockRequest_ && blockRequest_->ConstructionFailed())
            blockRequest_.reset();
        if (!blockRequest_) {
            Move(Event::kNoBlockRequest);
            return VORDO_PUSH(stmt, SQL_ERROR, diag::kMemory);
        }
    }
    BlockFetchRequest& request = *blockRequest_;
    // Every column: SQLGetData is served from the block, since the
    // server's cursor has moved on.
    uint32_t count = stmt.resultColumns.Count();
    UInt16VectorElement* vector = request.columnNumberVector();
    if (count > UINT16_MAX || !vector->SetCount(static_cast<uint16_t>(count))) {
        Move(Event::kBlockUnreadable);
        return VORDO_PUSH(stmt, SQL_ERROR, diag::kMemory);
    }
    for (uint32_t i = 0; i < count; ++i)
        vector->SetAt(static_cast<uint16_t>(i + 1), static_cast<uint16_t>(i));
    request.blockRows()->value = nextRows_;
    request.blockBytes()->value = BlockBudget();
    SQLRETURN rc = StatementExchange(stmt, request);
    if (!Answered(rc)) {
        Move(Event::kBlockRefused);
        return rc;
    }
    // A block that holds no row and no end would be asked for again and
    // again, and an end that is neither data, its end nor a failure is no
    // outcome of a fetch: the server is at fault.
    FetchBlockElement* block = request.fetchBlock();
    int32_t end = request.blockEnd()->value;
    if (CheckReplyNumber(stmt, ReplyNumber::kBlockEnd, request.MessageCode(), end) != SQL_SUCCESS) {
        Move(Event::kBlockUnreadable);
        return SQL_ERROR;
    }
    if (block->Rows() == 0 && end == kReplySuccess) {
        Move(Event::kBlockUnreadable);
        return VORDO_PUSH(stmt, SQL_ERROR, diag::kInternal);
    }
    block_ = block;
    source_ = &request;
    Move(Event::kBlockReceived);
    nextRows_ = nextRows_ >= kMostBlockRows / 4 ? kMostBlockRows : nextRows_ * 4;
    return SQL_SUCCESS;
}

bool Cursor::InBlocks() const {
    switch (state_) {
    case State::kBlock:
    case State::kOnRow:
    case State::kEnded:
    case State::kBroken: return true;
    default: return false;
    }
}

bool Cursor::ServerAnswersForRow() const {
    return state_ != State::kBlock && state_ != State::kOnRow && state_ != State::kBroken;
}

bool Cursor::RowNumber(uint32_t* number) const {
    if (!InBlocks())
        return false;
    *number = state_ == State::kOnRow ? rowNumber_ : 0;
    return true;
}

SQLRETURN Cursor::ValueFailure(Statement& stmt, const FetchDataElement& value) {
    ReadCursor cursor(value.Data(), value.Length());
    String texts[3];
    uint16_t native = 0, line = 0;
    for (int i = 0; i < 3; ++i) {
        uint16_t n;
        const uint8_t* bytes;
        if (!cursor.U16(n) || !cursor.Take(n, bytes))
            return VORDO_PUSH(stmt, SQL_ERROR, diag::kInternal);
        if (!texts[i].SetString(reinterpret_cast<const char*>(bytes), n))
            return VORDO_PUSH(stmt, SQL_ERROR, diag::kMemory);
        if (i == 0 && !cursor.U16(native))
            return VORDO_PUSH(stmt, SQL_ERROR, diag::kInternal);
    }
    if (!cursor.U16(line))
        return VORDO_PUSH(stmt, SQL_ERROR, diag::kInternal);
    QueueServerRecord(stmt, static_cast<int16_t>(native), texts[0], texts[1], texts[2], static_cast<int16_t>(line));
    return SQL_ERROR;
}

bool Cursor::RowCount(int32_t* count) const {
    if (!rowCount_)
        return false;
    *count = *rowCount_;
    return true;
}

void Cursor::NoteOutcome(const CQMessage& request, SQLRETURN rc) {
    uint16_t code = request.MessageCode();
    bool prepares = code == PrepareRequest::kCode || code == LongPrepareRequest::kCode;
    // Every request that describes a result but a prepare opens it; the
    // executions of a prepared text describe nothing.
    bool opens = request.ReturnsDescription()
                     ? !prepares
                     : code == ExecuteRequest::kCode || code == FirstBlockExecuteRequest::kCode ||
                           code == BatchExecuteRequest::kCode;
    if (!prepares && !opens)
        return;
    executed_ = opens && Answered(rc);
    // How many results of its text follow the one it opened.
    const UInt32Element* left = request.resultsLeft();
    resultsLeft_ = executed_ && left ? left->value : 0;
}

void Cursor::KeepFirstResult(Statement& stmt) {
    if (firstKept_)
        return;
    firstColumns_.DeleteAll();
    while (TypedValue* column = stmt.resultColumns.Head()) {
        stmt.resultColumns.Remove(column);
        // Bindings may change meanwhile: they are linked again on the way back.
        column->binding = nullptr;
        column->kept = nullptr;
        column->flags = 0;
        firstColumns_.Append(column);
    }
    firstKept_ = true;
}

void Cursor::RestoreOrDropFirst(Statement& stmt, const CQMessage& request) {
    uint16_t code = request.MessageCode();
    bool runsPrepared =
        code == ExecuteRequest::kCode || code == FirstBlockExecuteRequest::kCode || code == BatchExecuteRequest::kCode;
    if (runsPrepared) {
        stmt.resultColumns.DeleteAll();
        uint32_t number = 1;
        while (TypedValue* column = firstColumns_.Head()) {
            firstColumns_.Remove(column);
            column->binding = FindBinding(stmt, number++);
            stmt.resultColumns.Append(column);
        }
    } else if (!request.ReturnsDescription() || code == MoreResultsRequest::kCode) {
        return;
    }
    firstColumns_.DeleteAll();
    firstKept_ = false;
}

void Cursor::NextResult(const CQMessage& reply, bool hasResult) {
    rowCount_ = reply.numberOfRows()->value;
    // A count has no cursor on the server to close.
    serverClosed_ = !hasResult;
}

bool Cursor::Close(bool dropping) {
    executed_ = false;
    resultsLeft_ = 0;
    bool owed = !dropping && (serverClosed_ || state_ == State::kCloseOwed);
    Forget();
    Move(owed ? Event::kClosedByServer : Event::kClosed);
    return !owed;
}

bool Cursor::TakeOwedClose() {
    if (state_ != State::kCloseOwed)
        return false;
    Move(Event::kCloseSent);
    return true;
}

}  // namespace vordo
