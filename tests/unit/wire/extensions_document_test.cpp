// docs/extensions.md is the independent record of the extensions: each row
// of the table in wire/extensions.h must head a section of it with the same
// name, version and messages, each such section must be a row of the table,
// and the offer the document quotes must be the one vordad sends. The
// table's message codes must be those of the catalogue above the base
// protocol's, each in one row (a row of codes 0 and 0 adds none).
#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/files.h"
#include "wire/extensions.h"
#include "wire/message_catalogue.h"

namespace {

using vordo::ExtensionRow;
using vordo::kExtensionTable;

// The base protocol's highest message code; extensions take the codes above.
constexpr uint16_t kLastBaseCode = 44;

struct Section {
    uint16_t version = 0;
    std::vector<std::pair<std::string, uint16_t>> messages;  // class, code
    int line = 0;
};

// "## name/version: Class (code), Class (code)" headings, by name.
std::map<std::string, Section> Sections(const std::string& document) {
    std::map<std::string, Section> sections;
    static const std::regex heading(R"(^## ([a-z][a-z-]*)/([0-9]+): (.*)$)");
    static const std::regex message(R"(([A-Za-z]+) \(([0-9]+)\))");
    std::istringstream in(document);
    std::string text;
    for (int line = 1; std::getline(in, text); ++line) {
        std::smatch m;
        if (!std::regex_match(text, m, heading))
            continue;
        Section& s = sections[m[1]];
        s.version = static_cast<uint16_t>(std::stoi(m[2]));
        s.line = line;
        std::string list = m[3];
        for (std::sregex_iterator it(list.begin(), list.end(), message), end; it != end; ++it)
            s.messages.emplace_back((*it)[1], static_cast<uint16_t>(std::stoi((*it)[2])));
    }
    return sections;
}

std::map<uint16_t, std::string> CatalogueClasses() {
    std::map<uint16_t, std::string> classes;
#define VORDO_CLASS_NAME(number, Class) classes[number] = #Class;
    VORDO_MESSAGE_CLASSES(VORDO_CLASS_NAME)
#undef VORDO_CLASS_NAME
    return classes;
}

std::string Document() { return vtest::ReadFile(std::string(VORDO_SOURCE_DIR) + "/docs/extensions.md"); }

TEST(ExtensionsDocument, EveryRowOfTheTableHeadsItsSectionWithItsVersionAndMessages) {
    std::map<std::string, Section> sections = Sections(Document());
    std::map<uint16_t, std::string> classes = CatalogueClasses();
    for (const ExtensionRow& row : kExtensionTable) {
        SCOPED_TRACE(row.name);
        auto it = sections.find(row.name);
        ASSERT_NE(it, sections.end()) << "docs/extensions.md has no section \"## " << row.name << "/" << row.version
                                      << ": ...\"";
        EXPECT_EQ(it->second.version, row.version) << "docs/extensions.md:" << it->second.line;
        std::vector<std::pair<std::string, uint16_t>> expected;
        for (uint16_t code = row.firstCode; row.firstCode && code <= row.lastCode; ++code)
            expected.emplace_back(classes[code], code);
        EXPECT_EQ(it->second.messages, expected) << "docs/extensions.md:" << it->second.line;
    }
}

TEST(ExtensionsDocument, EverySectionOfTheDocumentIsARowOfTheTable) {
    std::set<std::string> names;
    for (const ExtensionRow& row : kExtensionTable)
        names.insert(row.name);
    for (const auto& [name, section] : Sections(Document()))
        EXPECT_TRUE(names.count(name)) << "docs/extensions.md:" << section.line << ": \"" << name
                                       << "\" is no row of VORDO_EXTENSIONS (wire/extensions.h)";
}

TEST(ExtensionsDocument, TheOfferTheDocumentQuotesIsTheOneVordadSends) {
    std::string offer = vordo::OfferedExtensionsText() + 1;  // without the marker's line feed
    EXPECT_NE(Document().find("`" + offer + "`"), std::string::npos)
        << "docs/extensions.md does not quote the offer: " << offer;
}

TEST(ExtensionsTable, TheCodesAboveTheBaseProtocolAreTheTablesEachInOneRow) {
    std::map<uint16_t, int> rowsOf;
    for (const ExtensionRow& row : kExtensionTable) {
        if (row.firstCode == 0) {  // an extension of the existing messages
            EXPECT_EQ(row.lastCode, 0) << row.name;
            EXPECT_GE(row.version, 1) << row.name;
            continue;
        }
        EXPECT_GT(row.firstCode, kLastBaseCode) << row.name;
        EXPECT_LE(row.firstCode, row.lastCode) << row.name;
        EXPECT_GE(row.version, 1) << row.name;
        for (uint32_t code = row.firstCode; code <= row.lastCode; ++code)
            ++rowsOf[static_cast<uint16_t>(code)];
    }
    for (const auto& [code, name] : CatalogueClasses()) {
        if (code <= kLastBaseCode)
            continue;
        EXPECT_EQ(rowsOf[code], 1) << name << " (" << code << ") is in " << rowsOf[code] << " rows of the table";
    }
    for (const auto& [code, count] : rowsOf)
        EXPECT_TRUE(CatalogueClasses().count(code)) << "code " << code << " of the table has no message";
}

}  // namespace
