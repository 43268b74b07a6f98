// docs/diagnostics.md is the independent record of every text the driver
// raises: each row of core/diagnostics.h must be in its table with the same
// SQLSTATE, native number and text, and each row of the document in the
// header's table.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "core/diagnostics.h"
#include "support/files.h"

namespace {

struct Row {
    std::string state;
    int32_t native;
    std::string text;
    std::string where;  // the header's name or the document's line

    bool operator<(const Row& other) const {
        return std::tie(state, native, text) < std::tie(other.state, other.native, other.text);
    }
};

std::string Describe(const Row& row) {
    return row.where + ": " + row.state + " " + std::to_string(row.native) + " \"" + row.text + "\"";
}

#define DIAG(name) \
    Row { vordo::diag::name.state, vordo::diag::name.native, vordo::diag::name.text, #name }
// Every row of the header's table, by name.
const std::vector<Row> kTable = {
    DIAG(kNoResultSet),
    DIAG(kFractionLost),
    DIAG(kFractionalDigitsLost),
    DIAG(kFractionalBit),
    DIAG(kInvalidBitValue),
    DIAG(kTimeLost),
    DIAG(kValueOutOfRangeInfo),
    DIAG(kFractionalTruncation),
    DIAG(kConversionNotSupported),
    DIAG(kDataOutOfRange),
    DIAG(kTooStupid),
    DIAG(kBitOutOfRange),
    DIAG(kValueOutOfRange),
    DIAG(kWholeDigitsLost),
    DIAG(kNonNumeric),
    DIAG(kInvalidWideText),
    DIAG(kCantConvertNumeric),
    DIAG(kInvalidConversion),
    DIAG(kNotADate),
    DIAG(kNotATime),
    DIAG(kNotATimestamp),
    DIAG(kProgramTypeOutOfRange),
    DIAG(kCantConvertDate),
    DIAG(kCantConvertTime),
    DIAG(kDataTruncated),
    DIAG(kColumnOutOfRange),
    DIAG(kLossOfSignificance),
    DIAG(kConnectionNotOpen),
    DIAG(kDriverNotCapable),
    DIAG(kPacketSize),
    DIAG(kTranslateDll),
    DIAG(kKeysetCursors),
    DIAG(kSimulatedCursors),
    DIAG(kBookmarks),
    DIAG(kOptionValueChanged),
    DIAG(kOptionOutOfRange),
    DIAG(kErrorInRow),
    DIAG(kFetchTypeOutOfRange),
    DIAG(kGetDataInRowset),
    DIAG(kBinaryLength),
    DIAG(kSequenceError),
    DIAG(kPutDataContext),
    DIAG(kDescribeParamNumber),
    DIAG(kProcedures),
    DIAG(kNullPccol),
    DIAG(kNullPcrow),
    DIAG(kInvalidArgument),
    DIAG(kDisconnectError),
    DIAG(kDataSourceNameTooLong),
    DIAG(kLoginTextTooLongForString),
    DIAG(kStatementTooLong),
    DIAG(kCatalogArgumentTooLong),
    DIAG(kCursorNameTooLong),
    DIAG(kLoginTextTooLong),
    DIAG(kHdbcAllocation),
    DIAG(kHstmtAllocation),
    DIAG(kMemory),
    DIAG(kMemoryAllcoation),
    DIAG(kMemoryAllocationn),
    DIAG(kMemoryFailiure),
    DIAG(kInternal),
    DIAG(kInternalInfo),
    DIAG(kUnknownReplyCode),
    DIAG(kTooManyColumns),
    DIAG(kUnknownColumnType),
    DIAG(kUnknownFetchedColumn),
    DIAG(kColumnPrivilegesNotImplemented),
    DIAG(kForeignKeysNotImplemented),
    DIAG(kNativeSqlNotImplemented),
    DIAG(kPrimaryKeysNotImplemented),
    DIAG(kProcedureColumnsNotImplemented),
    DIAG(kProceduresNotImplemented),
    DIAG(kSetPosNotImplemented),
    DIAG(kSetScrollOptionsNotImplemented),
    DIAG(kConnectionFailure),
    DIAG(kMissingDataSource),
    DIAG(kCommunication),
    DIAG(kLoginTimeout),
    DIAG(kReadTimeout),
    DIAG(kInvalidEncrypt),
    DIAG(kTlsFailure),
    DIAG(kImMissingDataSource),
    DIAG(kImMissingServer),
    DIAG(kImMissingService),
    DIAG(kImMissingUser),
    DIAG(kImMissingPassword),
    DIAG(kAlreadyConnected),
    DIAG(kServerListTooLong),
    DIAG(kServerListEmptyEntry),
    DIAG(kServerListBadService),
    DIAG(kServerOrderInvalid),
    DIAG(kRowValueOutOfRange),
    DIAG(kArrayDataAtExec),
};
#undef DIAG

std::string Trim(const std::string& s) {
    size_t first = s.find_first_not_of(' ');
    size_t last = s.find_last_not_of(' ');
    return first == std::string::npos ? std::string() : s.substr(first, last - first + 1);
}

// The rows of the document's table "| SQLSTATE | Native | Message |"; a row
// that is not a state, a number and a text is a failure.
std::vector<Row> DocumentRows(const std::string& document) {
    std::vector<Row> rows;
    std::istringstream in(document);
    std::string line;
    bool inTable = false;
    for (int number = 1; std::getline(in, line); ++number) {
        if (line.rfind("| SQLSTATE | Native | Message |", 0) == 0) {
            inTable = true;
            continue;
        }
        if (!inTable || line.rfind("|---", 0) == 0)
            continue;
        if (line.empty() || line[0] != '|')
            break;
        std::vector<std::string> cells;
        std::istringstream cellText(line.substr(1));
        std::string cell;
        while (std::getline(cellText, cell, '|'))
            cells.push_back(Trim(cell));
        std::string where = "docs/diagnostics.md:" + std::to_string(number);
        bool numeric = cells.size() == 3 && !cells[1].empty() &&
                       std::all_of(cells[1].begin(), cells[1].end(), [](char c) { return c >= '0' && c <= '9'; });
        if (!numeric || cells[0].size() != 5 || cells[2].empty()) {
            ADD_FAILURE() << where << ": not a row of state, native number and text: " << line;
            continue;
        }
        rows.push_back({cells[0], std::stoi(cells[1]), cells[2], where});
    }
    return rows;
}

// The rows of a that b lacks, one for one (a text may appear under two states).
std::vector<Row> Missing(std::vector<Row> a, std::vector<Row> b) {
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    std::vector<Row> missing;
    std::set_difference(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(missing));
    return missing;
}

TEST(DiagnosticsDocument, ListsEveryRowOfTheTableAndNothingElse) {
    std::vector<Row> document = DocumentRows(vtest::ReadFile(VORDO_SOURCE_DIR "/docs/diagnostics.md"));
    ASSERT_FALSE(document.empty()) << "no table found in docs/diagnostics.md";
    for (const Row& row : Missing(kTable, document))
        ADD_FAILURE() << Describe(row) << " is not in docs/diagnostics.md";
    for (const Row& row : Missing(document, kTable))
        ADD_FAILURE() << Describe(row) << " is not in core/diagnostics.h";
    // Two rows of the header that say the same are one condition twice.
    std::vector<Row> sorted = kTable;
    std::sort(sorted.begin(), sorted.end());
    for (size_t i = 1; i < sorted.size(); ++i)
        EXPECT_TRUE(sorted[i - 1] < sorted[i]) << sorted[i - 1].where << " and " << sorted[i].where << " are alike";
}

TEST(DiagnosticsDocument, TheTestNamesEveryRowOfTheHeader) {
    // A row added to the header must be added to kTable above, or the
    // document would never be checked for it; counting the declarations is
    // enough to notice.
    std::string header = vtest::ReadFile(VORDO_SOURCE_DIR "/driver/core/diagnostics.h");
    size_t declared = 0;
    for (size_t at = header.find("constexpr Diag "); at != std::string::npos;
         at = header.find("constexpr Diag ", at + 1))
        ++declared;
    EXPECT_EQ(kTable.size(), declared) << "add the header's new rows to kTable";
}

}  // namespace
