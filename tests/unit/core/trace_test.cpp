/*
 * Exercises the trace log: the mode string that gives each category a level, the layout of header,
 * lines, dumps, arguments and footer, and the limits on long text. Traced opens a log in a
 * temporary folder, runs a piece of code and returns the text written, which the tests then
 * search. The trace settings belong to the whole process, so each test that sets a mode ends
 * tracing again, by a null file or by TraceClose.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <unistd.h>

#include "core/api_trace.h"
#include "support/files.h"

namespace {

// Runs body with a trace file open in the given mode; returns what was written.
template <class Body>
std::string Traced(const char* mode, Body body) {
    // The folder must outlive the read in the return statement, and tracing is switched off before
    // that read so that it sees the finished log.
    vtest::TempDir dir;
    std::string path = dir.File("trace.log");
    vordo::TraceSetMode(mode, fopen(path.c_str(), "a"));
    body();
    vordo::TraceSetMode("", nullptr);
    return vtest::ReadFile(path);
}

std::string Pid() { return std::to_string(getpid()); }

// One query per row: after mode is set, TraceOn for this category and level must equal on.
struct ModeCase {
    const char* mode;
    char category;
    int level;
    bool on;
};

class LogMode : public testing::TestWithParam<ModeCase> {};

TEST_P(LogMode, SetsTheCategoryLevels) {
    const ModeCase& c = GetParam();
    vtest::TempDir dir;
    // A real file is needed even though only TraceOn is asked, because without one every level
    // counts as off.
    vordo::TraceSetMode(c.mode, fopen(dir.File("t.log").c_str(), "a"));
    EXPECT_EQ(vordo::TraceOn(c.category, c.level), c.on) << c.mode << " " << c.category << c.level;
    vordo::TraceSetMode("", nullptr);
}

// A letter without a digit means level 1, so "A" turns on A1 but not A2. Later entries override
// earlier ones: "*3X0" gives all categories 3, then X 0, so X1 is off and N3 on. Level 0 is on for
// upper-case categories the mode does not name, as N0 under "A2P2". Lower-case letters set
// nothing, and leading digits, commas and blanks are skipped.
INSTANTIATE_TEST_SUITE_P(Cases, LogMode,
                         testing::Values(ModeCase{"A", 'A', 1, true}, ModeCase{"A", 'A', 2, false},
                                         ModeCase{"A2P2", 'P', 2, true}, ModeCase{"A2P2", 'N', 0, true},
                                         ModeCase{"A2P2", 'N', 1, false}, ModeCase{"*3", 'X', 3, true},
                                         ModeCase{"*3X0", 'X', 1, false}, ModeCase{"*3X0", 'N', 3, true},
                                         ModeCase{"*2N0", 'N', 1, false}, ModeCase{"a2", 'A', 1, false},
                                         ModeCase{"", 'Q', 0, true}, ModeCase{"12A3", 'A', 3, true},
                                         ModeCase{"A, N3", 'N', 3, true}, ModeCase{"A2", 'a', 0, false}));

// Not even level 0 is on without a file, whatever the mode says.
TEST(Trace, NothingIsWrittenWithoutAFile) {
    vordo::TraceSetMode("*3", nullptr);
    EXPECT_FALSE(vordo::TraceOn('A', 0));
    vordo::TraceSetMode("", nullptr);
}

// Under "A2P2" the P3 line is above its level and is dropped, while N0 appears although N is not
// in the mode.
TEST(Trace, HeaderShowsTheFlagsAndLinesCarryPidCategoryAndLevel) {
    std::string log = Traced("A2P2", [] {
        vordo::TraceLine('A', 2, "SQLAllocEnv:");
        vordo::TraceLine('P', 3, "not written");
        vordo::TraceLine('N', 0, "level zero always");
    });
    // Searching backwards from position 0 can match only at the start, so the header must open the
    // file.
    EXPECT_EQ(log.rfind("\n** ", 0), 0u) << log;
    EXPECT_NE(log.find("   Flags = [A2P2]\n\n"), std::string::npos) << log;
    // The process id is padded to five columns: 123 gives "(  123) A2: ". The min keeps the
    // unsigned subtraction from wrapping for longer ids.
    EXPECT_NE(log.find("(" + std::string(5 - std::min<size_t>(5, Pid().size()), ' ') + Pid() + ") A2: SQLAllocEnv:\n"),
              std::string::npos)
        << log;
    EXPECT_EQ(log.find("not written"), std::string::npos);
    EXPECT_NE(log.find(") N0: level zero always\n"), std::string::npos);
}

TEST(Trace, EmptyModeOpensTheFileWithoutHeader) {
    std::string log = Traced("", [] { vordo::TraceLine('N', 0, "x"); });
    EXPECT_EQ(log.find("**"), std::string::npos);
    EXPECT_NE(log.find(") N0: x\n"), std::string::npos);
}

// The newline moves ahead of the prefix, so "SQLFetch" stays on the same line as its process id
// and category.
TEST(Trace, LeadingNewlineIsWrittenBeforeThePrefix) {
    std::string log = Traced("A2", [] { vordo::TraceLine('A', 2, "\nSQLFetch"); });
    EXPECT_NE(log.find("\n("), std::string::npos);
    EXPECT_NE(log.find("\n\n("), std::string::npos) << "header's empty line, then the newline of the text";
}

// TraceReturnCode hands its argument back unchanged, so it can wrap a value being returned. A code
// without a name is written as a number, as -2 here.
TEST(Trace, ReturnCodeNames) {
    std::string log = Traced("A2", [] {
        for (int code : {-1, 0, 1, 2, 99, 100, -2})
            EXPECT_EQ(vordo::TraceReturnCode(code), code);
    });
    for (const char* line :
         {"Return code: SQL_ERROR\n\n", "Return code: SQL_SUCCESS\n\n", "Return code: SQL_SUCCESS_WITH_INFO\n\n",
          "Return code: SQL_STILL_EXECUTING\n\n", "Return code: SQL_NEED_DATA\n\n",
          "Return code: SQL_NO_DATA_FOUND\n\n", "Return code: -2 (unknown)\n\n"})
        EXPECT_NE(log.find(line), std::string::npos) << line;
}

// Twenty bytes make one full row of 16 and one of 4, with offsets in hex, so the second is 010.
// Byte 3 is 'A' to get one printable character; the others are control codes and show as dots. The
// 12 missing bytes are padded with three columns each on the left and one each on the right, which
// keeps the bars aligned.
TEST(Trace, DumpLayoutOfTwentyBytes) {
    unsigned char bytes[20];
    for (int i = 0; i < 20; ++i)
        bytes[i] = static_cast<unsigned char>(i == 3 ? 'A' : i);
    std::string log = Traced("N3", [&] { vordo::TraceDump("title", bytes, sizeof bytes); });
    std::string expected = "(" + std::string(5 - std::min<size_t>(5, Pid().size()), ' ') + Pid() +
                           ") title\nbuffer contains 20 bytes of data\n"
                           "000: 00 01 02 41 04 05 06 07 08 09 0a 0b 0c 0d 0e 0f |...A............|\n"
                           "010: 10 11 12 13" +
                           std::string(12 * 3, ' ') + " |...." + std::string(12, ' ') + "|\n";
    EXPECT_NE(log.find(expected), std::string::npos) << log;
}

// Eighty characters are written whole; of 81 the first 80 remain, followed by "...". TraceApiArg
// also follows the ODBC length: -3 reads to the NUL, 3 takes "abc" out of "abcdef", and -1 is
// shown as null data, distinct from a null pointer.
TEST(Trace, StringArgumentsAreCutAfterEightyCharacters) {
    std::string eighty(80, 'x');
    std::string eightyOne(81, 'y');
    std::string log = Traced("A2P2", [&] {
        vordo::TraceStringArg('P', 2, "name", eighty.c_str());
        vordo::TraceStringArg('P', 2, "name", eightyOne.c_str());
        vordo::TraceStringArg('P', 2, "name", nullptr);
        vordo::TraceApiArg("szSqlStr", eighty.c_str(), -3);
        vordo::TraceApiArg("szSqlStr", eightyOne.c_str(), 81);
        vordo::TraceApiArg("szSqlStr", "abcdef", 3);
        vordo::TraceApiArg("szSqlStr", "abc", -1);
        vordo::TraceApiArg("szSqlStr", nullptr, -3);
    });
    EXPECT_NE(log.find(" name=\"" + eighty + "\"\n"), std::string::npos);
    EXPECT_NE(log.find(" name=\"" + std::string(80, 'y') + "...\"\n"), std::string::npos);
    EXPECT_NE(log.find(" name=\"<null>\"\n"), std::string::npos);
    EXPECT_NE(log.find(" szSqlStr=[" + eighty + "]\n"), std::string::npos);
    EXPECT_NE(log.find(" szSqlStr=[" + std::string(80, 'y') + "...]\n"), std::string::npos);
    EXPECT_NE(log.find(" szSqlStr=[abc]\n"), std::string::npos);
    EXPECT_NE(log.find(" szSqlStr=[<null data>]\n"), std::string::npos);
    EXPECT_NE(log.find(" szSqlStr=[<null>]\n"), std::string::npos);
}

// Of 5000 characters at least 1000 must survive, but no run of 1024, which brackets the line limit
// without fixing its exact value.
TEST(Trace, TextLongerThanTheLineBufferIsCutSafely) {
    std::string huge(5000, 'z');
    std::string log = Traced("A2", [&] { vordo::TraceLine('A', 2, "%s", huge.c_str()); });
    size_t run = log.find(std::string(1000, 'z'));
    ASSERT_NE(run, std::string::npos);
    EXPECT_EQ(log.find(std::string(1024, 'z')), std::string::npos);
}

// Works without Traced, because TraceClose itself has to end the log here.
TEST(Trace, FooterClosesTheLogAndStopsTracing) {
    vtest::TempDir dir;
    std::string path = dir.File("t.log");
    vordo::TraceSetMode("A2", fopen(path.c_str(), "a"));
    vordo::TraceClose();
    EXPECT_FALSE(vordo::TraceOn('A', 0));
    std::string log = vtest::ReadFile(path);
    size_t at = log.find("\n\nEnde: ");
    ASSERT_NE(at, std::string::npos);
    // The 8 is the length of the searched text, two newlines and "Ende: ", so nothing may follow
    // the footer.
    EXPECT_EQ(log.size(), at + 8 + 24 + 2) << "24-character date, then two newlines";
}

// The positions match the layout of ctime without its newline: day name, month name, day in two
// columns, then the time and the year.
TEST(Trace, DateLayout) {
    char date[32];
    vordo::FormatTraceDate(date);
    ASSERT_EQ(strlen(date), 24u) << date;
    EXPECT_EQ(date[3], ' ');
    EXPECT_EQ(date[7], ' ');
    EXPECT_EQ(date[13], ':');
    EXPECT_EQ(date[16], ':');
}

}  // namespace
