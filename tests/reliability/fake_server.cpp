#include "fake_server.h"

#include "peer/driver_fixture.h"
#include "peer/query_wire.h"
#include "wire/data_elements.h"
#include "wire/messages.h"
#include "support/tls_certificates.h"

namespace vrel {

using namespace vpeer;

namespace {

const std::vector<ColumnSpec> kColumns = {{"ID", SQL_INTEGER, 4, 10}, {"NAME", SQL_VARCHAR, 60, 60}};

std::string RowName(int row) { return row == 1 ? FakeServer::kLongValue : "row " + std::to_string(row); }

std::string RowKey(int row, bool first, bool second) {
    return "row" + std::to_string(row) + (first ? "a" : "") + (second ? "b" : "");
}

// Reads a little-endian 16-bit number: bytes 02 01 give 258. With fewer than two bytes left at the
// offset it gives 0, so a short frame reads as naming no columns.
uint16_t U16At(const std::string& s, size_t at) {
    return at + 2 <= s.size()
               ? static_cast<uint16_t>(static_cast<uint8_t>(s[at]) | static_cast<uint8_t>(s[at + 1]) << 8)
               : 0;
}

uint32_t U32At(const std::string& s, size_t at) { return U16At(s, at) | uint32_t(U16At(s, at + 2)) << 16; }

// The sets of a batch request and the first of them holding a value with
// FakeServer::kFailMark (sets when none does). Read by hand: the codec
// allocates, and a failure may be armed while the server answers.
size_t FailingSet(const std::string& b, size_t& sets) {
    // Prefix (6), statement id (4), set count, then the sets.
    sets = U32At(b, 10);
    size_t at = 14;
    for (size_t set = 0; set < sets && at < b.size(); ++set) {
        // Count, then per value: number, type, null flag, length, bytes.
        size_t end = at + 2;
        for (uint16_t i = 0, n = U16At(b, at); i < n && end + 9 <= b.size(); ++i)
            end += 9 + U32At(b, end + 5);
        if (b.substr(at, end - at).find(FakeServer::kFailMark) != std::string::npos)
            return set;
        at = end;
    }
    return sets;
}

// The broken table's only block: its first row, whose name the server could
// not send, then the failure of the cursor at the row after it.
std::string BrokenBlock() {
    vordo::BlockFetchRequest message;
    vordo::FetchDataSetElement row;
    auto* id = new vordo::FetchDataElement;
    id->Set(1, Int32Bytes(1).data(), 4, false);
    auto* name = new vordo::FetchDataElement;
    name->SetFailure(2, {"22003", 5, 0, "numeric value out of range", 26, "", 0, 0});
    row.List().Append(id);
    row.List().Append(name);
    message.fetchBlock()->AppendRow(row);
    message.blockEnd()->value = -1;
    message.sqlstate()->value.SetString("S1000");
    message.errorCode()->value = 11;
    message.errorText()->value.SetString("disk I/O error");
    return EncodedReply(message);
}

}  // namespace

FakeServer::FakeServer() {
    built_["login"] = U16(0);
    built_["ok"] = Reply(0);
    // It offers block fetch; the sweeps' data source turns it off but for
    // the scenario that asks for it.
    built_["connect"] = ConnectReply(
        "vordad 1.0\nvordo-extensions: block-fetch/1 batch-execute/1 first-block/1 catalogs/1 server-facts/1"
        " describe-param/1 native-sql/1");
    // SQL_TXN_CAPABLE 2 and SQL_IDENTIFIER_QUOTE_CHAR '"'.
    std::string facts = U16(46) + std::string(1, '\x01') + U16(2) + U16(29) + std::string(1, '\x03') + Text("\"");
    built_["facts"] = Reply(0, U32(static_cast<uint32_t>(facts.size())) + facts);
    built_["parameter"] = Reply(0, U16(SQL_INTEGER) + U32(10) + U16(0) + U16(SQL_NULLABLE_UNKNOWN));
    built_["description"] = DescriptionReply(0, kColumns);
    built_["refused"] = Reply(-1, U16(0));
    built_["server error"] = ErrorReply("S0002", 1, "no such table", "server.c", 12);
    built_["no row"] = ErrorReply("01000", 0, "no more rows");
    built_["end"] = Reply(100, U16(0));
    built_["cursor name"] = Reply(0, Text("SQL_CUR1"));
    // SQLNativeSql's answer: the text in its u32 form; a longer one than the
    // wide call's first room for the text that names LONG.
    for (const std::string& text : {std::string("SELECT pi()"), "SELECT '" + std::string(kLongNative, 'x') + "'"})
        built_[text.size() > kLongNative ? "native long" : "native"] =
            Reply(0, U32(static_cast<uint32_t>(text.size())) + text);
    built_["count"] = Reply(0, U32(FakeServer::kRows));
    std::vector<std::vector<Value>> all;
    for (int row = 1; row <= kRows; ++row)
        all.push_back({{1, Int32Bytes(row)}, {2, RowName(row)}});
    // A row a block, as when the budget holds only one: the rowsets and the
    // rows span blocks.
    built_["block 1"] = BlockReply({all[0]});
    built_["block 2"] = BlockReply({all[1]}, 100, "01000", 0, "no more rows");
    built_["block end"] = BlockReply({}, 100, "01000", 0, "no more rows");
    built_["block broken"] = BrokenBlock();
    for (size_t done = 0; done <= kMaxSets; ++done) {
        std::vector<int32_t> counts(done, 1);
        built_["batch " + std::to_string(done)] = BatchResultReply(counts);
        built_["batch failed " + std::to_string(done)] = BatchResultReply(counts, -1, "S0002", 1, "no such table");
    }
    // Executions that bring the first block: the first row with the
    // cursor going on (the block requests bring the rest), or a one-row
    // result whole with its end.
    built_["first block"] = FirstBlockReply(&kColumns, -1, {all[0]});
    built_["first block prepared"] = FirstBlockReply(nullptr, -1, {all[0]});
    built_["first block whole"] = FirstBlockReply(&kColumns, -1, {all[0]}, 100, "01000", 0, "no more rows");
    // The broken table's execution brings no row: its block request
    // brings the broken one.
    built_["first block empty"] = FirstBlockReply(&kColumns, -1, {});
    for (int row = 1; row <= kRows; ++row) {
        Value id{1, Int32Bytes(row)};
        Value name{2, RowName(row)};
        built_[RowKey(row, false, false)] = RowReply({});
        built_[RowKey(row, true, false)] = RowReply({id});
        built_[RowKey(row, false, true)] = RowReply({name});
        built_[RowKey(row, true, true)] = RowReply({id, name});
        built_["get" + std::to_string(row) + "a"] = ColumnReply(id);
        built_["get" + std::to_string(row) + "b"] = ColumnReply(name);
    }
    peer_.OnRequest([this](const Frame& frame) { return Answer(frame); });
}

bool FakeServer::Prepare(const Cut& cut, bool tls) {
    if (!peer_.WaitForClientEnd(peer_.Connections()))
        return false;
    std::lock_guard<std::mutex> lock(mutex_);
    if (tls != tls_)
        peer_.UseTls(tls ? vtest::ServerContext(vtest::Certificates().leaf) : nullptr);
    tls_ = tls;
    peer_.CutHandshakeAfter(cut.kind == Cut::kHandshake ? cut.offset : SIZE_MAX);
    cut_ = cut;
    rowsSent_ = 0;
    sent_.clear();
    sent_[0] = built_["login"];
    replies_ = 1;
    peer_.OnLogin(Damage(0, built_["login"]));
    return true;
}

std::string FakeServer::ReplyBytes(size_t k) const {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = sent_.find(k);
    return it == sent_.end() ? std::string() : it->second;
}

Action FakeServer::Damage(size_t index, const std::string& bytes) {
    if (cut_.kind == Cut::kNone || cut_.kind == Cut::kHandshake || cut_.reply != index)
        return Send(bytes);
    if (cut_.kind == Cut::kReset)
        return Reset();
    return Partial(bytes, cut_.offset);
}

Action FakeServer::Answer(const Frame& frame) {
    std::lock_guard<std::mutex> lock(mutex_);
    std::string bytes = Normal(frame);
    size_t index = replies_++;
    sent_[index] = bytes;
    return Damage(index, bytes);
}

// The reply of the request, as a cooperative server gives it.
std::string FakeServer::Normal(const Frame& frame) {
    const std::string& b = frame.bytes;
    switch (frame.code) {
    case 0: return Reply(0, U32(nextId_++));
    case 5: return built_["connect"];
    case 9: return built_[rowsSent_ > kRows ? "no row" : "server error"];
    case 10:
    case 23:
        rowsSent_ = 0;
        broken_ = b.find("BROKEN") != std::string::npos;
        return built_[b.find("FAIL") != std::string::npos ? "refused" : "description"];
    case 11: rowsSent_ = 0; return built_[b.find(kFailMark) != std::string::npos ? "refused" : "ok"];
    case 48: {
        size_t sets = 0, failing = FailingSet(b, sets);
        if (sets > kMaxSets)
            return built_["refused"];
        return built_[(failing < sets ? "batch failed " : "batch ") + std::to_string(failing)];
    }
    case 4:
    case 19:
    case 40:
    case 41:
    case 42:
    case 43:
    case 54:
    case 55:
    case 56:
    case 57:
    case 58: rowsSent_ = 0; return built_["description"];
    case 59: return built_["facts"];
    case 60: return built_["parameter"];
    case 13: {
        if (++rowsSent_ > kRows)
            return built_["end"];
        // Prefix (6), statement id (4), count, then the column numbers.
        bool first = false, second = false;
        for (uint16_t i = 0, n = U16At(b, 10); i < n; ++i) {
            uint16_t column = U16At(b, 12 + 2 * size_t(i));
            first |= column == 1;
            second |= column == 2;
        }
        return built_[RowKey(rowsSent_, first, second)];
    }
    case 17: {
        uint16_t column = U16At(b, 10);
        int row = rowsSent_ < 1 ? 1 : rowsSent_ > kRows ? kRows : rowsSent_;
        return built_["get" + std::to_string(row) + (column == 1 ? "a" : "b")];
    }
    case 45: {
        // The broken table fails after its first row.
        int sent = rowsSent_;
        rowsSent_ = sent == 0 && !broken_ ? 1 : kRows + 1;
        if (sent == 0)
            return built_[broken_ ? "block broken" : "block 1"];
        return built_[sent == 1 ? "block 2" : "block end"];
    }
    case 49:
        broken_ = b.find("BROKEN") != std::string::npos;
        if (broken_) {
            rowsSent_ = 0;
            return built_["first block empty"];
        }
        if (b.find("ONE") != std::string::npos) {
            rowsSent_ = kRows + 1;
            return built_["first block whole"];
        }
        rowsSent_ = 1;
        return built_["first block"];
    case 50: rowsSent_ = 1; return built_["first block prepared"];
    case 16: return built_["cursor name"];
    case 51: return built_[b.find("LONG") != std::string::npos ? "native long" : "native"];
    case 18:
    case 25: return built_["count"];
    default:  // disconnect, free statement, options, transactions
        return built_["ok"];
    }
}

}  // namespace vrel
