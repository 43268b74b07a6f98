// Writes a seed of every message, in both directions, into the seed folders:
// the frames the protocol's own encoders make from typical values (a text,
// a long text with an escape clause, a description of three columns, a row
// of three values, two parameters, two parameter sets), and of the replies
// whose end carries a failure.
// Run after a change to the catalogue: make_seeds fuzz/seeds
#include <cstdio>
#include <memory>
#include <string>

#include "api_seeds.h"
#include "wire/data_elements.h"
#include "wire/message.h"
#include "wire/server_facts.h"
#include "session_seeds.h"

namespace {

using namespace vordo;

// Gives each element a value by its dynamic type: the first cast that succeeds decides, and an
// element that matches no branch keeps the value it was created with. It adds to lists without
// emptying them first, so it is meant to run once on a new message.
void Fill(ElementList& list) {
    for (CQElement* e = list.First(); e; e = list.Next()) {
        if (auto* s = dynamic_cast<StringElement*>(e)) {
            s->value.SetString("abc");
        } else if (auto* text = dynamic_cast<LongStringElement*>(e)) {
            // The three trailing blanks belong to the value and the terminator does not, so 33 of
            // the array's 34 bytes are passed.
            static const char statement[] = "SELECT a, b FROM t WHERE c = ?   ";
            text->Set(statement, sizeof statement - 1);
        } else if (auto* n = dynamic_cast<UInt32Element*>(e)) {
            n->value = 7;
        } else if (auto* v = dynamic_cast<UInt16VectorElement*>(e)) {
            // The count is set before the entries. SetAt takes the value first and the zero-based
            // index second, so the vector becomes 1, 3.
            v->SetCount(2);
            v->SetAt(1, 0);
            v->SetAt(3, 1);
        } else if (auto* d = dynamic_cast<ResultSetDescriptionElement*>(e)) {
            static const int32_t types[] = {4, 12, 2};
            for (int32_t type : types) {
                auto* column = new ColumnDescription;
                String name, empty;
                name.SetString("c");
                column->Set(name, 10, 1, empty, 10, 2, empty, type, false);
                d->List().Append(column);
            }
        } else if (auto* row = dynamic_cast<FetchDataSetElement*>(e)) {
            for (uint16_t c = 1; c <= 3; ++c) {
                auto* value = new FetchDataElement;
                // The bytes are a little-endian 5. Only column 3 has the last flag set, so one row
                // carries both forms of a value.
                value->Set(c, "\x05\x00\x00\x00", 4, c == 3);
                row->List().Append(value);
            }
        } else if (auto* block = dynamic_cast<FetchBlockElement*>(e)) {
            // Two rows: three values, then a value and one sent as its record.
            FetchDataSetElement row;
            for (uint16_t c = 1; c <= 3; ++c) {
                auto* value = new FetchDataElement;
                value->Set(c, "\x05\x00\x00\x00", 4, c == 3);
                row.List().Append(value);
            }
            block->AppendRow(row);
            // row is used again for the second row; without emptying it, that row would carry five
            // values instead of two.
            row.List().DeleteAll();
            auto* a = new FetchDataElement;
            // The length of 4 counts the terminator of "abc", unlike the parameter values below,
            // which pass 3 for the same text.
            a->Set(1, "abc", 4, false);
            auto* b = new FetchDataElement;
            // 12 and 5 are the lengths of the two texts without their terminators, and have to
            // change with them. 22003 is the SQLSTATE for a numeric value out of range.
            b->SetFailure(2, {"22003", 5, 0, "out of range", 12, "f.cpp", 5, 9});
            row.List().Append(a);
            row.List().Append(b);
            block->AppendRow(row);
        } else if (auto* sets = dynamic_cast<ParameterSetsElement*>(e)) {
            // Two sets: two values, then one NULL.
            ParameterDataSetElement set;
            auto* a = new ParameterDataElement;
            a->Set(1, 4, "\x05\x00\x00\x00", 4, false);
            auto* b = new ParameterDataElement;
            b->Set(2, 12, "abc", 3, false);
            set.List().Append(a);
            set.List().Append(b);
            sets->AppendSet(set);
            // Emptied for the same reason as the row above: the second set must hold the NULL
            // alone.
            set.List().DeleteAll();
            auto* c = new ParameterDataElement;
            c->Set(1, 4, nullptr, 0, true);
            set.List().Append(c);
            sets->AppendSet(set);
        } else if (auto* counts = dynamic_cast<RowCountsElement*>(e)) {
            counts->Append(1);
            counts->Append(0);
        } else if (auto* facts = dynamic_cast<LongStringElement*>(e);
                   facts && e->ElementId() == int(Eid::serverFacts)) {
            // Two facts: SQL_TXN_CAPABLE 2, SQL_IDENTIFIER_QUOTE_CHAR '"'.
            uint8_t bytes[16];
            uint32_t n = PutFact(bytes, {46, FactType::Int16, 2, nullptr, 0});
            n += PutFact(bytes + n, {29, FactType::Text, 0, "\"", 1});
            facts->Set(reinterpret_cast<const char*>(bytes), n);
        } else if (auto* text = dynamic_cast<LongStringElement*>(e)) {
            text->Set("SELECT {fn UCASE('a')}", 22);
        } else if (auto* one = dynamic_cast<FetchDataElement*>(e)) {
            one->Set(2, "abc", 4, false);
        } else if (auto* set = dynamic_cast<ParameterDataSetElement*>(e)) {
            auto* a = new ParameterDataElement;
            a->Set(1, 4, "\x05\x00\x00\x00", 4, false);
            auto* b = new ParameterDataElement;
            // The numbers go from 1 to 3, since each parameter carries its own number and need not
            // follow its position in the list.
            b->Set(3, 12, nullptr, 0, true);
            set->List().Append(a);
            set->List().Append(b);
        }
    }
}

// Writes the layout that Split takes apart: the selector byte, then the elements up to the end of
// the file, with no length stored. The folder must exist already, because fopen creates the file
// but not its directory.
bool Write(const std::string& path, const uint8_t selector, const uint8_t* elements, uint32_t length) {
    FILE* f = fopen(path.c_str(), "wb");
    if (!f)
        return false;
    fputc(selector, f);
    fwrite(elements, 1, length, f);
    return fclose(f) == 0;
}

}  // namespace

// Returns 2 on wrong usage and 1 at the first message or file that fails, leaving the files
// written up to then in place.
int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: make_seeds SEED_DIR\n");
        return 2;
    }
    std::string root = argv[1];
    size_t count = 0;
    const MessageLayout* layouts = MessageLayouts(count);
    for (size_t i = 0; i < count; ++i) {
        std::unique_ptr<CQMessage> m(CreateMessage(layouts[i].code));
        if (!m)
            return 1;
        // One message serves both directions, so all three lists are filled before either
        // encoding.
        Fill(m->requestHeader);
        Fill(m->requestBody);
        Fill(m->replyBody);
        std::string name = "code" + std::to_string(layouts[i].code);
        int status = 0;
        // The catalogue index is the selector: Split masks it with 0x7F and takes it modulo the
        // count, so index 5 leads back to layouts[5]. An index below 128 also leaves the trace bit
        // clear. The frame is written before EncodeRequest runs, because both encodings are read
        // through the same Frame().
        if (!m->EncodeReply(status) || !Write(root + "/reply_fuzzer/" + name, static_cast<uint8_t>(i),
                                              m->Frame() + kReplyPrefixSize, m->FrameLength()))
            return 1;
        if (!m->EncodeRequest(status) || !Write(root + "/request_fuzzer/" + name, static_cast<uint8_t>(i),
                                                m->Frame() + kRequestPrefixSize, m->FrameLength()))
            return 1;
    }
    // The extension replies again, their end a failure at the row or set
    // after the last one: the reader's other branch.
    for (size_t i = 0; i < count; ++i) {
        std::unique_ptr<CQMessage> m(CreateMessage(layouts[i].code));
        // Takes whichever end element the message has. Messages with neither are skipped, as they
        // have no second form of reply.
        EnumeratedElement* end = m ? (m->blockEnd() ? m->blockEnd() : m->batchEnd()) : nullptr;
        if (!end)
            continue;
        // Only the reply is written in this pass, so the request lists stay unfilled.
        Fill(m->replyBody);
        // Set after Fill, so that the failure is what stands in the message when it is encoded.
        end->value = -1;
        m->errorCode()->value = 19;
        m->lineNumber()->value = 7;
        int status = 0;
        // The suffix keeps the seed of the first pass, which has the same code in its name, from
        // being overwritten.
        std::string name = "code" + std::to_string(layouts[i].code) + "-failed";
        if (!m->EncodeReply(status) || !Write(root + "/reply_fuzzer/" + name, static_cast<uint8_t>(i),
                                              m->Frame() + kReplyPrefixSize, m->FrameLength()))
            return 1;
    }
    if (!vfuzz::WriteSessionSeeds(root + "/session_fuzzer") || !vfuzz::WriteApiSeeds(root + "/api_fuzzer"))
        return 1;
    // count is the size of the catalogue, not the number of files: the "-failed" replies are not
    // in it.
    printf("%zu messages, both directions, the session's conversations and the API's replies\n", count);
    return 0;
}
