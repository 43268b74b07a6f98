/*
 * Composes five client conversations and writes each to a file of its own, in the layout that
 * NextRequest reads back. Every conversation is a chain of requests built by the protocol's
 * encoders, and it has to make sense in order: a statement is allocated first, then the table is
 * created, then rows or queries follow. The helpers that work on a statement all use number 1, so
 * a conversation keeps to a single statement from start to end. A request that fails to encode
 * makes its conversation unwritable, and the whole run then reports failure.
 */
#include "session_seeds.h"

#include <cstdio>
#include <functional>
#include <vector>

#include "wire/data_elements.h"
#include "wire/messages.h"
#include "seed_file.h"
#include "session_input.h"

namespace vfuzz {

namespace {

using namespace vordo;

// One conversation: the requests' selectors, lengths and elements.
class Conversation {
public:
    // Appends one request: fill sets the fields, the encoder makes the frame, and the prefix is
    // left out because the selector and length take its place. After a failure the chain can go
    // on, but ok_ stays false and Write returns false without opening a file.
    template <class Request>
    Conversation& Add(const std::function<void(Request&)>& fill) {
        Request request;
        fill(request);
        int status = 0;
        if (!request.EncodeRequest(status)) {
            ok_ = false;
            return *this;
        }
        uint32_t length = request.FrameLength();
        // SelectorOf gives the index in the catalogue, which NextRequest turns back into the same
        // code with its modulo.
        bytes_.push_back(static_cast<char>(SelectorOf(Request::kCode)));
        bytes_.push_back(static_cast<char>(length & 0xFF));
        bytes_.push_back(static_cast<char>(length >> 8));
        bytes_.append(reinterpret_cast<const char*>(request.Frame() + kRequestPrefixSize), length);
        return *this;
    }
    // Sends the request with no field set here. It comes first in each conversation, before
    // anything names statement 1.
    Conversation& Alloc() {
        return Add<AllocStmtRequest>([](AllocStmtRequest&) {});
    }
    Conversation& Direct(const char* sql) {
        return Add<ExecDirectRequest>([sql](ExecDirectRequest& r) {
            r.statementId()->value = 1;
            r.statement()->value.SetString(sql);
        });
    }
    Conversation& Prepare(const char* sql) {
        return Add<PrepareRequest>([sql](PrepareRequest& r) {
            r.statementId()->value = 1;
            r.statement()->value.SetString(sql);
        });
    }
    // Binds one parameter, number 1, from the four bytes of value in host order, so it suits a
    // statement with a single question mark.
    Conversation& Execute(int32_t value) {
        return Add<ExecuteRequest>([value](ExecuteRequest& r) {
            r.statementId()->value = 1;
            auto* p = new ParameterDataElement;
            p->Set(1, 4, reinterpret_cast<const char*>(&value), 4, false);
            r.parameterDataSetElement()->List().Append(p);
        });
    }
    // Asks for columns 1 and 2 whatever the result is, so it needs a result of at least two
    // columns.
    Conversation& Fetch() {
        return Add<FetchRequest>([](FetchRequest& r) {
            r.statementId()->value = 1;
            UInt16VectorElement* v = r.columnNumberVector();
            v->SetCount(2);
            v->SetAt(1, 0);
            v->SetAt(2, 1);
        });
    }
    Conversation& Close() {
        return Add<FreeStmtRequest>([](FreeStmtRequest& r) { r.statementId()->value = 1; });
    }
    bool Write(const std::string& path) const { return ok_ && WriteSeedFile(path, bytes_); }

private:
    std::string bytes_;
    bool ok_ = true;
};

const char* kTable = "CREATE TABLE t (a INTEGER PRIMARY KEY, b TEXT, c NUMERIC(10,2), d TIMESTAMP, e BLOB)";
// The first row fills every column, the second is NULL wherever the seed leaves a value out, and
// the third goes to a limit: 99999999.99 is the largest value NUMERIC(10,2) can express, eight
// digits before the point and two after.
const char* kRows =
    "INSERT INTO t VALUES (1, 'one', 1.25, '2024-05-06 07:08:09.5', x'0102'), (2, NULL, -3, NULL, NULL),"
    " (3, 'three', 99999999.99, '1999-12-31 23:59:59', zeroblob(3))";

}  // namespace

bool WriteSessionSeeds(const std::string& dir) {
    // Holds copies: a conversation is pushed once it is complete, since requests added later would
    // not reach its file.
    std::vector<std::pair<const char*, Conversation>> seeds;

    Conversation query;
    // Rows 2 and 3 satisfy a >= 2, so of the three fetches below the first two have a row to
    // return and the third runs past the end, just before the ErrorRequest.
    query.Alloc().Direct(kTable).Direct(kRows).Prepare("SELECT a, b, c, d, e FROM t WHERE a >= ?").Execute(2);
    query.Fetch().Add<GetDataRequest>([](GetDataRequest& r) {
        r.statementId()->value = 1;
        r.columnNumber()->value = 4;
    });
    query.Add<RowNumberRequest>([](RowNumberRequest& r) { r.statementId()->value = 1; }).Fetch().Fetch();
    query.Add<ErrorRequest>([](ErrorRequest& r) { r.statementId()->value = 1; }).Close();
    seeds.push_back({"query", query});

    Conversation blocks;
    blocks.Alloc().Direct(kTable).Direct(kRows).Direct("SELECT * FROM t ORDER BY a");
    blocks.Add<BlockFetchRequest>([](BlockFetchRequest& r) {
        r.statementId()->value = 1;
        UInt16VectorElement* v = r.columnNumberVector();
        v->SetCount(5);
        // Column numbers start at 1 and vector indexes at 0: column 5 goes to index 4.
        for (uint16_t c = 1; c <= 5; ++c)
            v->SetAt(c, static_cast<uint16_t>(c - 1));
        // The query yields three rows and one block of two is requested, so Close arrives before
        // the result has been asked for in full.
        r.blockRows()->value = 2;
        r.blockBytes()->value = 65536;
    });
    blocks.Close();
    seeds.push_back({"blocks", blocks});

    Conversation batch;
    batch.Alloc().Direct(kTable).Prepare("INSERT INTO t (a, b) VALUES (?, ?)");
    batch.Add<BatchExecuteRequest>([](BatchExecuteRequest& r) {
        r.statementId()->value = 1;
        // The third set repeats 10 in the primary key column, so it breaks the constraint after
        // two sets that can succeed.
        for (int32_t a : {10, 11, 10}) {
            ParameterDataSetElement set;
            auto* p = new ParameterDataElement;
            p->Set(1, 4, reinterpret_cast<const char*>(&a), 4, false);
            auto* q = new ParameterDataElement;
            q->Set(2, 12, "text", 4, false);
            set.List().Append(p);
            set.List().Append(q);
            r.parameterSets()->AppendSet(set);
        }
    });
    // There is no Close after this, so the conversation ends with the statement still allocated.
    batch.Add<RowCountRequest>([](RowCountRequest& r) { r.statementId()->value = 1; });
    seeds.push_back({"batch", batch});

    Conversation catalog;
    // The index gives the StatisticsRequest below something to find: in SQLite an INTEGER PRIMARY
    // KEY has no index of its own.
    catalog.Alloc().Direct(kTable).Direct("CREATE INDEX tb ON t (b)");
    catalog.Add<TablesRequest>([](TablesRequest& r) {
        r.statementId()->value = 1;
        r.tableName()->value.SetString("%");
    });
    catalog.Fetch().Close();
    catalog.Add<ColumnsRequest>([](ColumnsRequest& r) {
        r.statementId()->value = 1;
        r.tableName()->value.SetString("t");
        r.columnName()->value.SetString("%");
    });
    catalog.Fetch().Close();
    catalog.Add<StatisticsRequest>([](StatisticsRequest& r) {
        r.statementId()->value = 1;
        r.tableName()->value.SetString("t");
    });
    catalog.Fetch().Close();
    catalog.Add<TypeInfoRequest>([](TypeInfoRequest& r) { r.statementId()->value = 1; }).Fetch().Close();
    seeds.push_back({"catalog", catalog});

    Conversation transactions;
    transactions.Alloc().Direct(kTable);
    // Comes after the table is created and before the rows, so the inserts are the first work done
    // with autocommit off.
    transactions.Add<AutocommitRequest>([](AutocommitRequest& r) { r.autocommitMode()->value = 0; });
    transactions.Direct(kRows).Add<TransactRequest>([](TransactRequest& r) { r.transactionType()->value = 1; });
    transactions.Add<AccessModeRequest>([](AccessModeRequest& r) { r.accessMode()->value = 1; });
    // No TransactRequest stands between the DELETE and the DisconnectRequest, so the session has
    // to end with whatever the DELETE left open.
    transactions.Direct("DELETE FROM t").Add<DisconnectRequest>([](DisconnectRequest&) {});
    seeds.push_back({"transactions", transactions});

    // Stops at the first file that fails; those written before it stay.
    for (const auto& seed : seeds)
        if (!seed.second.Write(dir + "/" + seed.first))
            return false;
    return true;
}

}  // namespace vfuzz
