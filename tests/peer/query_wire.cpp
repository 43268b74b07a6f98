/*
 * Builds the frames the scripted peer answers with and takes apart those the driver sent. A reply
 * is made by filling the reply elements of the protocol's own message class for that request and
 * passing it to EncodedReply; in the other direction a frame's elements are decoded into the same
 * kind of object and copied out as plain structs. Because both ways use the protocol's codec,
 * these helpers don't check the byte layout by themselves: tests that care about it compare raw
 * frames.
 */
#include "query_wire.h"

#include "wire/data_elements.h"
#include "wire/messages.h"

namespace vpeer {

namespace {

void Str(vordo::String& out, const std::string& s) { out.SetString(s.c_str(), static_cast<int32_t>(s.size())); }

// Returns a new element that the caller has to place: the row builders hand it to a list, while
// ColumnReply copies from it and deletes it.
vordo::FetchDataElement* Element(const Value& v) {
    auto* e = new vordo::FetchDataElement;
    e->Set(v.column, v.bytes.data(), static_cast<uint32_t>(v.bytes.size()), v.isNull);
    return e;
}

// Reads the frame as a request and returns whether that worked. The status is required by the call
// but not passed on, so callers learn only success or failure.
bool Decode(vordo::CQMessage& message, const Frame& frame) {
    std::string elements = frame.Elements();
    int status = 0;
    return message.DecodeRequest(reinterpret_cast<const uint8_t*>(elements.data()),
                                 static_cast<uint32_t>(elements.size()), status);
}

// The description of the columns into a reply that carries one.
void AppendColumns(vordo::CQMessage& message, const std::vector<ColumnSpec>& columns) {
    // List order is column order: the first spec becomes column 1 of the result set.
    for (const ColumnSpec& c : columns) {
        auto* d = new vordo::ColumnDescription;
        vordo::String name, owner, table;
        Str(name, c.name);
        Str(owner, c.owner);
        Str(table, c.table);
        d->Set(name, c.length, c.nullable, owner, c.precision, c.scale, table, c.sqlType, c.updatable);
        message.resultSetDescription()->List().Append(d);
    }
}

}  // namespace

std::string DescriptionReply(int16_t rc, const std::vector<ColumnSpec>& columns) {
    vordo::PrepareRequest message;
    // The code and the columns are independent. A warning is 1 with columns, a failure -1 with an
    // empty list, and neither carries the diagnostic record.
    message.returnCode()->value = rc;
    AppendColumns(message, columns);
    return EncodedReply(message);
}

std::string RowReply(const std::vector<Value>& values, int16_t rc) {
    vordo::FetchRequest message;
    message.returnCode()->value = rc;
    for (const Value& v : values)
        message.fetchDataSet()->List().Append(Element(v));
    return EncodedReply(message);
}

std::string ColumnReply(const Value& value, int16_t rc) {
    vordo::GetDataRequest message;
    message.returnCode()->value = rc;
    vordo::FetchDataElement* element = Element(value);
    message.fetchData()->CopyFrom(element);
    delete element;
    return EncodedReply(message);
}

namespace {

// The rows of a block and its end with the end's record, into any reply
// that carries a block.
void FillBlock(vordo::CQMessage& message, const std::vector<std::vector<Value>>& rows, int16_t end,
               const std::string& state, int16_t native, const std::string& text) {
    // Every row gets a fresh set, so values don't run on from one row into the next. An empty rows
    // vector gives a block with only its end.
    for (const std::vector<Value>& row : rows) {
        vordo::FetchDataSetElement set;
        for (const Value& v : row)
            set.List().Append(Element(v));
        message.fetchBlock()->AppendRow(set);
    }
    message.blockEnd()->value = end;
    message.sqlstate()->value.SetString(state.c_str(), static_cast<int32_t>(state.size()));
    message.errorCode()->value = native;
    message.errorText()->value.SetString(text.c_str(), static_cast<int32_t>(text.size()));
}

}  // namespace

std::string BlockReply(const std::vector<std::vector<Value>>& rows, int16_t end, const std::string& state,
                       int16_t native, const std::string& text) {
    vordo::BlockFetchRequest message;
    FillBlock(message, rows, end, state, native, text);
    return EncodedReply(message);
}

std::string BatchResultReply(const std::vector<int32_t>& counts, int16_t end, const std::string& state, int16_t native,
                             const std::string& text) {
    vordo::BatchExecuteRequest message;
    // One count for each set that ran. With counts {1, 1} and end -1, two sets succeeded and the
    // record describes the third.
    for (int32_t count : counts)
        message.rowCounts()->Append(count);
    message.batchEnd()->value = end;
    message.sqlstate()->value.SetString(state.c_str(), static_cast<int32_t>(state.size()));
    message.errorCode()->value = native;
    message.errorText()->value.SetString(text.c_str(), static_cast<int32_t>(text.size()));
    return EncodedReply(message);
}

std::string FirstBlockReply(const std::vector<ColumnSpec>* columns, int32_t rowCount,
                            const std::vector<std::vector<Value>>& rows, int16_t end, const std::string& state,
                            int16_t native, const std::string& text) {
    vordo::FirstBlockExecDirectRequest direct;
    vordo::FirstBlockExecuteRequest prepared;
    // The cast gives both arms the base type, so the reference binds to one of the two objects
    // above and not to a copy. The choice depends on the pointer alone: an empty column list still
    // makes a direct execution's reply.
    vordo::CQMessage& message = columns ? static_cast<vordo::CQMessage&>(direct) : prepared;
    if (columns)
        AppendColumns(message, *columns);
    message.numberOfRows()->value = rowCount;
    FillBlock(message, rows, end, state, native, text);
    return EncodedReply(message);
}

std::vector<SentParameter> SentParameters(const Frame& frame) {
    std::vector<SentParameter> out;
    // The message class is chosen by the frame's code, so execute and direct execution requests
    // both work. The result is empty for a request without parameters, but also for an unknown
    // code or a frame that doesn't decode.
    vordo::CQMessage* message = vordo::CreateMessage(frame.code);
    if (!message)
        return out;
    if (Decode(*message, frame) && message->parameterDataSetElement()) {
        auto& list = message->parameterDataSetElement()->List();
        for (auto* p = list.Head(); p; p = vordo::ParameterDataList::NextOf(p))
            out.push_back({p->ParameterNumber(), p->SqlType(), p->IsNull(),
                           std::string(reinterpret_cast<const char*>(p->Data()), p->Length())});
    }
    // The values were copied into strings above, so nothing returned points into the message.
    delete message;
    return out;
}

std::vector<uint16_t> RequestedColumns(const Frame& frame) {
    std::vector<uint16_t> out;
    vordo::FetchRequest message;
    // A frame of another kind, or one that can't be decoded, gives the single number 0xFFFF, which
    // keeps it apart from a fetch that asks for no columns.
    if (frame.code != message.MessageCode() || !Decode(message, frame))
        return {0xFFFF};
    for (uint16_t i = 0; i < message.columnNumberVector()->Count(); ++i)
        out.push_back(message.columnNumberVector()->At(i));
    return out;
}

// Gives the four bytes low byte first, as integer parameters are sent: 42 becomes 2A 00 00 00.
// Going through unsigned keeps the shifts well defined for negative values, so -1 becomes four FF
// bytes.
std::string Int32Bytes(int32_t v) {
    uint32_t u = static_cast<uint32_t>(v);
    std::string s(4, '\0');
    for (int i = 0; i < 4; ++i)
        s[i] = static_cast<char>((u >> (8 * i)) & 0xFF);
    return s;
}

}  // namespace vpeer
