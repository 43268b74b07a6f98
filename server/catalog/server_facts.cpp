/*
 * Serializes what the server reports of itself into one byte string, a record for each information
 * item. ServerFactBytes takes the engine's facts, the function masks and the server's own
 * statement limit, and hands each value to a FactWriter, which appends it to a growing buffer. Two
 * values are worked out first: the keyword list, less the words ODBC already reserves, and the
 * statement length, the tighter of two limits. The buffer is returned once the last item is in.
 */
#include "catalog/server_facts.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "wire/server_facts.h"

namespace vordad {

namespace {

using vordo::FactType;
using vordo::FactView;

// Collects the records in call order; an item added twice would appear twice, as nothing looks
// back at earlier ones.
class FactWriter {
public:
    void Number16(uint16_t item, uint32_t value) { Put(item, FactType::Int16, value, ""); }
    void Number32(uint16_t item, uint32_t value) { Put(item, FactType::Int32, value, ""); }
    void Text(uint16_t item, const std::string& text) { Put(item, FactType::Text, 0, text); }
    std::string Bytes() const { return bytes_; }

private:
    // Numbers come with an empty text and texts with number 0, so one layout routine serves every
    // type. The length field has 16 bits, so a text longer than 65535 bytes is cut there instead
    // of wrapping to a small length.
    void Put(uint16_t item, FactType type, uint32_t number, const std::string& text) {
        FactView fact;
        fact.item = item;
        fact.type = type;
        fact.number = number;
        fact.text = text.data();
        fact.length = static_cast<uint16_t>(std::min<size_t>(text.size(), 65535));
        size_t at = bytes_.size();
        // The first PutFact call, given no buffer, only yields the record's size; the second
        // writes it. The address is taken after the resize because growing the string may move its
        // bytes.
        bytes_.resize(at + vordo::PutFact(nullptr, fact));
        vordo::PutFact(reinterpret_cast<uint8_t*>(&bytes_[at]), fact);
    }
    std::string bytes_;
};

// The engine's reserved words that ODBC does not reserve itself, as the
// item lists them: comma-separated, without repeats.
std::string Keywords(const EngineFacts& engine) {
    // With commas at both ends, the search below matches whole words only: ",SET," is not found
    // inside ",OFFSET,". The comparison is case-sensitive.
    std::string odbc = std::string(",") + vordo::OdbcKeywords() + ",";
    std::vector<std::string> words = engine.keywords;
    // std::unique drops only neighbouring repeats, so the words must be sorted first.
    std::sort(words.begin(), words.end());
    words.erase(std::unique(words.begin(), words.end()), words.end());
    std::string list;
    for (const std::string& w : words) {
        if (w.empty() || odbc.find("," + w + ",") != std::string::npos)
            continue;
        // Stops before the list outgrows what Put can store, so it ends on a whole word instead of
        // being cut inside one. The 1 is for the comma.
        if (list.size() + w.size() + 1 > 65535)
            break;
        list += (list.empty() ? "" : ",") + w;
    }
    return list;
}

// The smaller of two limits, where 0 means no limit is given: Lower(0, 5000) is 5000, Lower(1000,
// 5000) is 1000, and two zeros stay 0.
uint32_t Lower(uint32_t a, uint32_t b) { return a == 0 ? b : b == 0 ? a : std::min(a, b); }

}  // namespace

// Every item is written on every call, in ascending order of its number; a missing capability
// shows as "N" or 0, not as an absent record.
std::string ServerFactBytes(const EngineFacts& engine, const ScalarFunctionMasks& functions, uint32_t maxStatement) {
    FactWriter f;
    // One row an item, by its ODBC number.
    f.Text(17, engine.name);                                          // SQL_DBMS_NAME
    f.Text(18, engine.version);                                       // SQL_DBMS_VER
    f.Text(20, engine.procedures ? "Y" : "N");                        // SQL_ACCESSIBLE_PROCEDURES: {call} runs them
    f.Text(21, engine.procedures ? "Y" : "N");                        // SQL_PROCEDURES
    f.Text(25, "N");                                                  // SQL_DATA_SOURCE_READ_ONLY
    f.Number32(26, static_cast<uint32_t>(engine.defaultIsolation));   // SQL_DEFAULT_TXN_ISOLATION
    f.Text(29, "\"");                                                 // SQL_IDENTIFIER_QUOTE_CHAR
    f.Number16(30, engine.identifierLength);                          // SQL_MAX_COLUMN_NAME_LEN
    f.Number16(33, engine.procedures ? engine.identifierLength : 0);  // SQL_MAX_PROCEDURE_NAME_LEN
    f.Number16(35, engine.identifierLength);                          // SQL_MAX_TABLE_NAME_LEN
    f.Number16(46, 2);                                                // SQL_TXN_CAPABLE: SQL_TC_ALL, DDL too
    f.Number32(49, functions.numeric);                                // SQL_NUMERIC_FUNCTIONS
    f.Number32(50, functions.string);                                 // SQL_STRING_FUNCTIONS
    f.Number32(51, functions.system);                                 // SQL_SYSTEM_FUNCTIONS
    f.Number32(52, functions.timeDate);                               // SQL_TIMEDATE_FUNCTIONS
    f.Number32(72, engine.isolations);                                // SQL_TXN_ISOLATION_OPTION
    f.Text(89, Keywords(engine));                                     // SQL_KEYWORDS
    f.Number16(97, engine.columnsInGroupBy);                          // SQL_MAX_COLUMNS_IN_GROUP_BY
    f.Number16(98, engine.columnsInIndex);                            // SQL_MAX_COLUMNS_IN_INDEX
    f.Number16(99, engine.columnsInOrderBy);                          // SQL_MAX_COLUMNS_IN_ORDER_BY
    f.Number16(100, engine.columnsInSelect);                          // SQL_MAX_COLUMNS_IN_SELECT
    f.Number16(101, engine.columnsInTable);                           // SQL_MAX_COLUMNS_IN_TABLE
    f.Number32(104, engine.rowSize);                                  // SQL_MAX_ROW_SIZE
    // An engine may accept longer statements than a request can carry, or the other way round, so
    // the tighter limit is reported. Item 108 reuses it.
    uint32_t statement = Lower(engine.statementLength, maxStatement);
    f.Number32(105, statement);                             // SQL_MAX_STATEMENT_LEN
    f.Number16(106, engine.tablesInSelect);                 // SQL_MAX_TABLES_IN_SELECT
    f.Number32(108, statement);                             // SQL_MAX_CHAR_LITERAL_LEN: within a statement
    f.Text(10002, engine.describesParameters ? "Y" : "N");  // SQL_DESCRIBE_PARAMETER
    f.Number16(10005, engine.identifierLength);             // SQL_MAX_IDENTIFIER_LEN
    return f.Bytes();
}

}  // namespace vordad
