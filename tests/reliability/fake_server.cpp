#include "fake_server.h"

#include "peer/driver_fixture.h"
#include "peer/query_wire.h"

namespace vrel {

using namespace vpeer;

namespace {

const std::vector<ColumnSpec> kColumns = {{"ID", SQL_INTEGER, 4, 10}, {"NAME", SQL_VARCHAR, 60, 60}};

std::string RowName(int row) { return row == 1 ? FakeServer::kLongValue : "row " + std::to_string(row); }

std::string RowKey(int row, bool first, bool second) {
    return "row" + std::to_string(row) + (first ? "a" : "") + (second ? "b" : "");
}

uint16_t U16At(const std::string& s, size_t at) {
    return at + 2 <= s.size()
               ? static_cast<uint16_t>(static_cast<uint8_t>(s[at]) | static_cast<uint8_t>(s[at + 1]) << 8)
               : 0;
}

}  // namespace

FakeServer::FakeServer() {
    built_["login"] = U16(0);
    built_["ok"] = Reply(0);
    // It offers block fetch; the sweeps' data source turns it off but for
    // the scenario that asks for it.
    built_["connect"] = ConnectReply("vordad 1.0\nvordo-extensions: block-fetch/1 first-block/1");
    built_["description"] = DescriptionReply(0, kColumns);
    built_["refused"] = Reply(-1, U16(0));
    built_["server error"] = ErrorReply("S0002", 1, "no such table", "server.c", 12);
    built_["no row"] = ErrorReply("01000", 0, "no more rows");
    built_["end"] = Reply(100, U16(0));
    built_["cursor name"] = Reply(0, Text("SQL_CUR1"));
    built_["count"] = Reply(0, U32(FakeServer::kRows));
    std::vector<std::vector<Value>> all;
    for (int row = 1; row <= kRows; ++row)
        all.push_back({{1, Int32Bytes(row)}, {2, RowName(row)}});
    built_["block"] = BlockReply(all, 100, "01000", 0, "no more rows");
    built_["block end"] = BlockReply({}, 100, "01000", 0, "no more rows");
    // Executions that bring the first block: the first row with the
    // cursor going on (the block requests bring the rest), or a one-row
    // result whole with its end.
    built_["block rest"] = BlockReply({all.begin() + 1, all.end()}, 100, "01000", 0, "no more rows");
    built_["first block"] = FirstBlockReply(&kColumns, -1, {all[0]});
    built_["first block prepared"] = FirstBlockReply(nullptr, -1, {all[0]});
    built_["first block whole"] = FirstBlockReply(&kColumns, -1, {all[0]}, 100, "01000", 0, "no more rows");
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

bool FakeServer::Prepare(const Cut& cut) {
    if (!peer_.WaitForClientEnd(peer_.Connections()))
        return false;
    std::lock_guard<std::mutex> lock(mutex_);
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
    if (cut_.kind == Cut::kNone || cut_.reply != index)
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
    case 23: rowsSent_ = 0; return built_[b.find("FAIL") != std::string::npos ? "refused" : "description"];
    case 11: rowsSent_ = 0; return built_["ok"];
    case 4:
    case 19:
    case 40:
    case 41:
    case 42:
    case 43: rowsSent_ = 0; return built_["description"];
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
        // Every row at once, and the end with them.
        int sent = rowsSent_;
        rowsSent_ = kRows + 1;
        return built_[sent == 0 ? "block" : sent == 1 ? "block rest" : "block end"];
    }
    case 49:
        if (b.find("ONE") != std::string::npos) {
            rowsSent_ = kRows + 1;
            return built_["first block whole"];
        }
        rowsSent_ = 1;
        return built_["first block"];
    case 50: rowsSent_ = 1; return built_["first block prepared"];
    case 16: return built_["cursor name"];
    case 18:
    case 25: return built_["count"];
    default:  // disconnect, free statement, options, transactions
        return built_["ok"];
    }
}

}  // namespace vrel
