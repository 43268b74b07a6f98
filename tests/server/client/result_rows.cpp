/*
 * Reads a whole result set over the client's connection and turns each value into text that a test
 * can compare. ReadResult sends the request, copies the column description out of the reply and
 * hands the column types to FetchRows, which sends one fetch per row until a return code other
 * than 0 ends the loop. Each value passes through ValueText, which picks a form by SQL type number
 * and falls back to hex when the bytes don't fit it.
 */
#include "client/result_rows.h"

#include <algorithm>

#include "wire/bigint_form.h"

namespace vtest {

// An unknown name gives an empty list, just as a result without rows does. With duplicate names
// the first column wins.
std::vector<std::string> ResultRows::Column(const std::string& name) const {
    std::vector<std::string> values;
    auto it = std::find(names.begin(), names.end(), name);
    if (it == names.end())
        return values;
    size_t c = static_cast<size_t>(it - names.begin());
    for (const auto& row : rows)
        values.push_back(row[c]);
    return values;
}

std::string ValueText(int sqlType, const std::string& b, bool isNull) {
    if (isNull)
        return "NULL";
    // The step through uint8_t prevents sign extension: a byte FF becomes 255, so the shifts and
    // ors below don't smear ones over the higher bytes.
    auto byte = [&](size_t i) { return static_cast<uint32_t>(static_cast<uint8_t>(b[i])); };
    switch (sqlType) {
    case 5:  // SMALLINT
        // Low byte first: FE FF gives 0xFFFE, which int16_t turns into -2.
        if (b.size() == 2)
            return std::to_string(static_cast<int16_t>(byte(0) | byte(1) << 8));
        break;
    case 4:  // INTEGER
        if (b.size() == 4)
            return std::to_string(static_cast<int32_t>(byte(0) | byte(1) << 8 | byte(2) << 16 | byte(3) << 24));
        break;
    case 1:
    case 12:
    case -1:  // character forms end in a NUL
        if (!b.empty() && b.back() == '\0')
            return b.substr(0, b.size() - 1);
        break;
    case -5:  // BIGINT: sign and magnitude in five 16-bit words
        if (vordo::BigIntForm form; form.Decode(reinterpret_cast<const uint8_t*>(b.data()), b.size())) {
            char text[vordo::BigIntForm::kTextSize + 1];
            size_t n = form.ToText(text, sizeof text);
            return std::string(text, n);
        }
        break;
    case -4:  // LONGVARBINARY: u32 length, bytes
        // Drops the four length bytes and returns the rest raw, not as hex.
        if (b.size() >= 4)
            return b.substr(4);
        break;
    }
    return "hex:" + ToHex(b);
}

std::vector<std::vector<std::string>> FetchRows(TestClient& client, uint32_t id, const std::vector<int>& types) {
    std::vector<std::vector<std::string>> rows;
    while (true) {
        vordo::FetchRequest fetch;
        fetch.statementId()->value = id;
        fetch.columnNumberVector()->SetCount(static_cast<uint16_t>(types.size()));
        // Column numbers start at 1 and vector positions at 0, so three types ask for columns 1, 2
        // and 3.
        for (size_t i = 0; i < types.size(); ++i)
            fetch.columnNumberVector()->SetAt(static_cast<uint16_t>(i + 1), static_cast<uint16_t>(i));
        if (client.Exchange(fetch) != 0)
            break;
        std::vector<std::string> row;
        for (auto* d = fetch.fetchDataSet()->List().Head(); d; d = vordo::FetchDataList::NextOf(d))
            row.push_back(ValueText(types[d->ColumnNumber() - 1],
                                    std::string(reinterpret_cast<const char*>(d->Data()), d->Length()), d->IsNull()));
        rows.push_back(row);
    }
    return rows;
}

ResultRows ReadResult(TestClient& client, vordo::CQMessage& request, uint32_t id) {
    ResultRows result;
    result.returnCode = client.Exchange(request);
    if (result.returnCode != 0)
        return result;
    // The description is read from the request because Exchange decodes the reply into the same
    // object.
    vordo::ColumnDescriptionList& list = request.resultSetDescription()->List();
    for (vordo::ColumnDescription* c = list.First(); c; c = list.Next()) {
        result.names.push_back(Text(c->name));
        result.types.push_back(c->sqlType);
        result.nullability.push_back(c->nullability);
    }
    result.rows = FetchRows(client, id, result.types);
    return result;
}

}  // namespace vtest
