/*
 * Builds three byte strings, each playing the server's side of one conversation, and writes them
 * to the files base, blocks and batch. A string opens with one shape byte, and the replies follow
 * in the order they are added. That order matters, because nothing in the bytes names the message
 * a reply belongs to: each one has to stand where the matching call is made. A reply that fails to
 * encode spoils its whole seed, whose file is then not written.
 */
#include "api_seeds.h"

#include <sqlext.h>

#include <cstdio>
#include <functional>

#include "wire/data_elements.h"
#include "wire/messages.h"
#include "seed_file.h"

namespace vfuzz {

namespace {

using namespace vordo;

// Replies, each as the u16 length and the element bytes the target sends.
class Replies {
public:
    explicit Replies(uint8_t shape) : bytes_(1, static_cast<char>(shape)) {}
    template <class Message>
    Replies& Add(const std::function<void(Message&)>& fill) {
        Message m;
        fill(m);
        int status = 0;
        // ok_ is never set back to true, so later Add calls still append but Write refuses the
        // seed.
        if (!m.EncodeReply(status)) {
            ok_ = false;
            return *this;
        }
        uint32_t length = m.FrameLength();
        // Low byte first, so a length of 300 becomes 0x2C 0x01. It counts the bytes after the
        // frame's prefix, which is why the append starts at kReplyPrefixSize.
        bytes_.push_back(static_cast<char>(length & 0xFF));
        bytes_.push_back(static_cast<char>(length >> 8));
        bytes_.append(reinterpret_cast<const char*>(m.Frame() + kReplyPrefixSize), length);
        return *this;
    }
    // FreeStmtRequest is only the carrier: its reply goes out with nothing but the return code
    // filled in here.
    Replies& Code(int16_t rc) {
        return Add<FreeStmtRequest>([rc](FreeStmtRequest& m) { m.returnCode()->value = rc; });
    }
    Replies& Record() {
        return Add<ErrorRequest>([](ErrorRequest& m) {
            m.sqlstate()->value.SetString("01000");
            m.errorText()->value.SetString("no more rows");
        });
    }
    bool Write(const std::string& path) const { return ok_ && WriteSeedFile(path, bytes_); }

private:
    std::string bytes_;
    bool ok_ = true;
};

void Describe(ResultSetDescriptionElement& d) {
    static const int32_t types[] = {SQL_INTEGER, SQL_VARCHAR, SQL_TIMESTAMP};
    for (int32_t type : types) {
        auto* column = new ColumnDescription;
        String name, empty;
        name.SetString("c");
        column->Set(name, type == SQL_TIMESTAMP ? 16 : 10, 1, empty, 10, 0, empty, type, false);
        d.List().Append(column);
    }
}

void Row(FetchDataList& list, int32_t n) {
    auto* a = new FetchDataElement;
    a->Set(1, reinterpret_cast<const char*>(&n), 4, false);
    auto* b = new FetchDataElement;
    b->Set(2, "text", 4, false);
    list.Append(a);
    list.Append(b);
}

}  // namespace

bool WriteApiSeeds(const std::string& dir) {
    Replies base(0);
    base.Add<AllocStmtRequest>([](AllocStmtRequest& m) { m.statementId()->value = 3; });
    base.Add<ExecDirectRequest>([](ExecDirectRequest& m) { Describe(*m.resultSetDescription()); });
    base.Add<FetchRequest>([](FetchRequest& m) { Row(m.fetchDataSet()->List(), 1); });
    base.Add<GetDataRequest>([](GetDataRequest& m) { m.fetchData()->Set(3, "2024-05-06 07:08:09", 19, false); });
    base.Code(100).Record();
    base.Add<RowCountRequest>([](RowCountRequest& m) { m.numberOfRows()->value = -1; });
    base.Code(0).Code(0);

    Replies blocks(0x80 | 2);
    blocks.Add<AllocStmtRequest>([](AllocStmtRequest& m) { m.statementId()->value = 3; });
    blocks.Add<ExecDirectRequest>([](ExecDirectRequest& m) { Describe(*m.resultSetDescription()); });
    blocks.Add<BlockFetchRequest>([](BlockFetchRequest& m) {
        for (int32_t n : {1, 2}) {
            FetchDataSetElement row;
            Row(row.List(), n);
            m.fetchBlock()->AppendRow(row);
        }
        // The block's own reply says that the rows ended, with the code and SQLSTATE that base
        // sends as two replies through Code(100) and Record().
        m.blockEnd()->value = 100;
        m.sqlstate()->value.SetString("01000");
    });
    blocks.Add<RowCountRequest>([](RowCountRequest& m) { m.numberOfRows()->value = -1; });
    blocks.Code(0).Code(0);

    Replies batch(0x80 | 1 | 8 | 4);
    batch.Add<AllocStmtRequest>([](AllocStmtRequest& m) { m.statementId()->value = 3; });
    batch.Add<PrepareRequest>([](PrepareRequest& m) { Describe(*m.resultSetDescription()); });
    // Two counts and an end of -1 stand for two sets that ran and a third that failed; Record()
    // then adds the error reply.
    batch.Add<BatchExecuteRequest>([](BatchExecuteRequest& m) {
        m.rowCounts()->Append(1);
        m.rowCounts()->Append(1);
        m.batchEnd()->value = -1;
        m.sqlstate()->value.SetString("23000");
    });
    batch.Record().Code(0);
    batch.Add<TablesRequest>([](TablesRequest& m) { Describe(*m.resultSetDescription()); });
    batch.Code(0).Code(0);

    // The && stops at the first failure, so the files after it are not written.
    return base.Write(dir + "/base") && blocks.Write(dir + "/blocks") && batch.Write(dir + "/batch");
}

}  // namespace vfuzz
