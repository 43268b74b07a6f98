// Cursor: the statement's result as the server hands it over, one row at a
// time. It knows where the next row comes from (the one-row fetch, or a
// block when the connection uses block-fetch, the first one perhaps carried
// by the execution's reply), the values of the current row, the end of the
// data and its record, the row count an execution carried, and whether the
// server still holds a cursor to close. The ODBC calls above it (fetch.cpp,
// lifecycle.cpp) know bindings, rowsets and the pieces of SQLGetData.
#pragma once

#include <sql.h>

#include <cstdint>
#include <memory>
#include <optional>

#include "base/list.h"

namespace vordo {

class BlockFetchRequest;
class CQMessage;
class FetchBlockElement;
class FetchDataElement;
class FetchDataSetElement;
class FetchRequest;
class Statement;
class TypedValue;

class Cursor {
public:
    // Where the cursor stands, as far as the driver knows. Every change
    // goes through Move; Next is the one table of them.
    enum class State : uint8_t {
        // Nothing of a result is held: none ran, it was closed, or its first
        // row is still to be asked for. The server answers for it.
        kIdle,
        // Read with the one-row fetch: the server holds the place and
        // answers for the current row.
        kByRows,
        // A block in hand (the execution's or a block request's) and the
        // cursor before its next row: at the start, or when taking a row
        // failed and the row stays for the next fetch. The server is ahead.
        kBlock,
        // On a row of the block in hand; the server is ahead.
        kOnRow,
        // The server's cursor stands past the rows the driver holds: a
        // block's end (the end of the data, or a failure at a row) was
        // reported, or a block request refused. The next row is asked of
        // the server again, and so is what the driver cannot answer.
        kEnded,
        // A block that could not be asked for or read (memory, a server at
        // fault): on no row, and the next row is asked for again.
        kBroken,
        // Closed for the application while the server held no cursor: the
        // close request goes before the next request whose answer it
        // changes, unless that request replaces the result anyway.
        kCloseOwed,
    };

    Cursor();
    ~Cursor();
    Cursor(const Cursor&) = delete;
    Cursor& operator=(const Cursor&) = delete;

    State Now() const { return state_; }

    // Whether the statement's rows come in blocks (its connection uses
    // block-fetch): a row then holds every column. Else the one-row fetch
    // brings the columns asked for.
    static bool ReadsBlocks(const Statement& stmt);

    // An execution that carries the first block: the rows and byte budget
    // it asks for, into request's blockRows and blockBytes.
    static void AskFirstBlock(CQMessage& request);
    // The reply of such an execution, which succeeded and whose result was
    // described (hasResult: it has columns): its row count, and its block
    // as the cursor's first (the message is then taken, reply left null).
    void Executed(std::unique_ptr<CQMessage>& reply, bool hasResult);
    // The result goes (a new execution or description): nothing of it is
    // held after this. A close still owed stays owed.
    void Forget();

    // The next row of the cursor, fromBlock being ReadsBlocks(stmt): with
    // SQL_SUCCESS or SQL_SUCCESS_WITH_INFO, its values, valid until the next
    // row or Forget; else the code of the fetch that brought no row, its
    // record queued on stmt. wanted counts the columns marked kWanted, the
    // ones the one-row fetch asks for; a block brings all of them.
    template <bool fromBlock>
    SQLRETURN NextRow(Statement& stmt, uint16_t wanted, FetchDataSetElement*& values);

    // Whether the rows come from blocks the driver has received or asked for.
    bool InBlocks() const;
    // Whether the server's current row is the application's (or neither is
    // on a row), so that a value the driver does not hold may be asked of
    // it: false while the server is ahead.
    bool ServerAnswersForRow() const;
    // The current row's number (0 off a row) when only the driver knows it,
    // read in blocks; false when the server is to be asked.
    bool RowNumber(uint32_t* number) const;
    // The record a block carries in place of a value the server could not
    // send, queued on stmt as the server's; SQL_ERROR.
    static SQLRETURN ValueFailure(Statement& stmt, const FetchDataElement& value);

    // The row count the execution's reply carried, which the row count
    // request would answer the same; false when there is none.
    bool RowCount(int32_t* count) const;

    // After request's exchange, whose outcome was rc: an execution, a
    // catalog function or the type catalogue that succeeded leaves the
    // statement executed (a result, or an execution's count, is there);
    // one that failed, or a prepare, leaves it not. Other requests change
    // nothing.
    void NoteOutcome(const CQMessage& request, SQLRETURN rc);
    // Whether the statement is executed: until then the fetch calls are
    // out of sequence and there is no result to close or move on from.
    bool InExecutedState() const { return executed_; }
    // SQLMoreResults found no result after the statement's count: it is no
    // longer executed, and nothing needs closing.
    void ResultsEnded() { executed_ = false; }

    // A text of several statements (more-results): how many results follow
    // the one being read, as the execution's or the last next-result
    // request's reply said; 0 for any other text.
    uint32_t ResultsLeft() const { return resultsLeft_; }
    // Before the next-result request: the description of the first result
    // is kept aside, for the next execution of the prepared text.
    void KeepFirstResult(Statement& stmt);
    // The reply of the next-result request, which succeeded and whose
    // result was described (hasResult: it has columns): its row count, and
    // nothing to close for a result without columns.
    void NextResult(const CQMessage& reply, bool hasResult);
    // Before request goes: an execution of the prepared text gets the first
    // result's description back from where KeepFirstResult put it; a
    // request with a description of its own drops it. Cheap when nothing
    // is kept.
    void Sending(Statement& stmt, const CQMessage& request) {
        if (firstKept_)
            RestoreOrDropFirst(stmt, request);
    }

    // The application closes the cursor (dropping: the statement goes, or
    // a close of its own option): what is held of it goes. True when the
    // close request is to go now; false when the server closed its cursor
    // itself, and the close is owed instead.
    bool Close(bool dropping);
    // Whether the next request of the statement needs a look first: a close
    // is owed, or a row count from the execution would answer for the
    // statement. Cheap: the one-row fetch asks it for every row.
    bool ShapesNextRequest() const { return state_ == State::kCloseOwed || rowCount_.has_value(); }
    // The owed close is about to go (or is no longer needed): true when one
    // was owed.
    bool TakeOwedClose();

private:
    enum class Event : uint8_t {
        kForgotten,        // the result went
        kClosed,           // the application closed it, the server holding it
        kClosedByServer,   // the application closed it, the server holding none
        kCloseSent,        // the owed close went (or the statement is dropped)
        kFirstBlock,       // an execution's reply brought a block
        kAskedOneRow,      // a one-row fetch went
        kRowTaken,         // a row of the block became the current row
        kRowNotTaken,      // taking the next row failed; it stays
        kEndReported,      // the block's end went to the application
        kBlockReceived,    // a block request brought a block
        kBlockRefused,     // the server refused a block request
        kBlockUnreadable,  // a block request could not be made or read
        kNoBlockRequest,   // the block request could not be allocated
    };
    static State Next(State now, Event event);
    void Move(Event event) { state_ = Next(state_, event); }
    // Leaves the block in hand (the execution's goes with it).
    void DropBlock();
    void RestoreOrDropFirst(Statement& stmt, const CQMessage& request);
    // The next block into the block request's reply, which becomes the
    // block in hand: SQL_SUCCESS, or the failure, recorded.
    SQLRETURN AskNextBlock(Statement& stmt);

    State state_ = State::kIdle;
    // Executed since the last prepare, close or failed execution (NoteOutcome).
    bool executed_ = false;
    uint32_t resultsLeft_ = 0;
    // The first result's columns while a later result of its text is read.
    bool firstKept_ = false;
    TypedList<TypedValue> firstColumns_;
    // From an execution that carried the first block: the server holds no
    // cursor (no result, or the block reached its end), so closing it
    // needs no request; and the row count the reply carried.
    bool serverClosed_ = false;
    std::optional<int32_t> rowCount_;
    // The rows the next block asks for, and the number of the current row.
    uint32_t nextRows_;
    uint32_t rowNumber_ = 0;
    // The one-row fetch, built by its first fetch and sent again for every
    // row: its reply holds the current row.
    std::unique_ptr<FetchRequest> fetchRequest_;
    // The execution whose reply carried the first block, until it is read.
    std::unique_ptr<CQMessage> first_;
    // The block request, sent again for every block, and its reply.
    std::unique_ptr<BlockFetchRequest> blockRequest_;
    // The row taken from the block in hand: the current row's values.
    std::unique_ptr<FetchDataSetElement> row_;
    // While kBlock or kOnRow: the block in hand, in first_ or
    // blockRequest_, and the message whose reply carries its end.
    FetchBlockElement* block_ = nullptr;
    CQMessage* source_ = nullptr;
};

template <>
SQLRETURN Cursor::NextRow<true>(Statement& stmt, uint16_t wanted, FetchDataSetElement*& values);
template <>
SQLRETURN Cursor::NextRow<false>(Statement& stmt, uint16_t wanted, FetchDataSetElement*& values);

}  // namespace vordo
