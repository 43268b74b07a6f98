/*
 * Tests how installer requests add, change and remove data sources in a private odbc.ini. Config
 * turns a readable attribute string into the installer's list and passes it to
 * ConfigureDataSource; ReadIni then parses the file itself, so the checks do not depend on the
 * code that wrote it. With a null parent the request writes directly, and with kWindow it goes
 * through the setup dialog. There g_user plays the user, and it must be set before the request is
 * made. Two tests run in a child instead, with a terminal and without one.
 */
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <sstream>
#include <string>

#include <odbcinst.h>

#include "core/server_list_size.h"
#include "platform/dialog_model.h"
#include "platform/message_box.h"
#include "setup/config_dsn.h"
#include "setup/setup_dialog.h"
#include "support/files.h"
#include "support/odbc_ini.h"
#include "support/pty.h"

namespace {

using namespace vordo;
using Section = std::map<std::string, std::string>;

// The sections of the private odbc.ini as the file holds them.
std::map<std::string, Section> ReadIni() {
    // Parsed anew on each call, so a result shows the file as it was at that moment. Changing the
    // returned map does not touch the file.
    std::map<std::string, Section> ini;
    std::istringstream in(vtest::ReadFile(vtest::PrivateOdbcIni()));
    std::string line, section;
    while (std::getline(in, line)) {
        if (line.empty())
            continue;
        if (line[0] == '[') {
            // For "[addA]" the bracket is at 5, so 4 characters are taken from position 1: "addA".
            section = line.substr(1, line.find(']') - 1);
            // Creates the entry even if no key follows, so that count() also finds an empty
            // section.
            ini[section];
            continue;
        }
        size_t eq = line.find('=');
        if (eq == std::string::npos)
            continue;
        // Strips spaces only, so "Server = h" gives "Server" and "h". A string of nothing but
        // spaces becomes empty: the first erase clears it, and the second starts at npos + 1,
        // which is 0.
        auto trim = [](std::string s) {
            s.erase(0, s.find_first_not_of(' '));
            s.erase(s.find_last_not_of(' ') + 1);
            return s;
        };
        // A key that occurs twice in a section keeps its last value.
        ini[section][trim(line.substr(0, eq))] = trim(line.substr(eq + 1));
    }
    return ini;
}

// "A=1|B=2" as an attribute list "A=1\0B=2\0\0".
std::string Attributes(const std::string& bars) {
    // The first NUL added here ends the last pair and the second ends the list. A bar always
    // separates, so no value in these tests can contain one.
    std::string list = bars;
    for (char& c : list)
        if (c == '|')
            c = '\0';
    return list + std::string(2, '\0');
}

// The list is a local that lives until the call returns. It must be passed as a pointer to the
// whole buffer, because the text has NULs inside it.
bool Config(void* parent, unsigned request, const std::string& bars) {
    std::string list = Attributes(bars);
    return ConfigureDataSource(parent, request, "Vorda ODBC", list.c_str());
}

// Any non-null value will do to choose the dialog path; it is no real window.
void* const kWindow = reinterpret_cast<void*>(0x1234);

// Gives each test the private odbc.ini and takes its renderer away again, even when an ASSERT ends
// the test early. The message box hook is not reset here, so a test that sets it has to clear it.
class ConfigDsnTest : public testing::Test {
protected:
    void SetUp() override { vtest::PrivateOdbcDir(); }
    void TearDown() override { SetDialogRenderer(nullptr); }
};

// The expected keys leave out Driver, which the test adds to every row.
struct WriteCase {
    const char* attributes;
    const char* section;
    Section expected;
};

class AddWithoutWindow : public ConfigDsnTest, public testing::WithParamInterface<WriteCase> {};

// Compares the whole section, so a key too many fails just as a missing one does.
TEST_P(AddWithoutWindow, WritesExactlyTheGivenKeys) {
    const WriteCase& c = GetParam();
    ASSERT_TRUE(Config(nullptr, ODBC_ADD_DSN, c.attributes));
    auto ini = ReadIni();
    ASSERT_TRUE(ini.count(c.section)) << c.attributes;
    Section expected = c.expected;
    expected["Driver"] = "Vorda ODBC";
    EXPECT_EQ(ini[c.section], expected) << c.attributes;
}

// The rows cover one reading rule each. DESC stands for Description, and keywords match in any
// case but are written in one spelling. An entry without "=" ends the reading, so addD gets no
// Service, while an unknown keyword is only passed over, so addE still gets its Server. Password
// is a yes or no setting: "yes" becomes "Yes" and "hunter2" becomes "No", so the given text never
// reaches the file.
INSTANTIATE_TEST_SUITE_P(Cases, AddWithoutWindow,
                         testing::Values(WriteCase{"DSN=addA|Server=db.example|Service=5480",
                                                   "addA",
                                                   {{"Server", "db.example"}, {"Service", "5480"}}},
                                         WriteCase{"DSN=addB|DESC=sales data", "addB", {{"Description", "sales data"}}},
                                         WriteCase{"dsn=addC|description=x|USER=ann|debug=1",
                                                   "addC",
                                                   {{"Description", "x"}, {"User", "ann"}, {"Debug", "1"}}},
                                         WriteCase{"DSN=addD|Server=h|broken|Service=9", "addD", {{"Server", "h"}}},
                                         WriteCase{"DSN=addE|Colour=blue|Server=h", "addE", {{"Server", "h"}}},
                                         WriteCase{"DSN=addF|Password=yes", "addF", {{"Password", "Yes"}}},
                                         WriteCase{"DSN=addG|Password=hunter2", "addG", {{"Password", "No"}}},
                                         WriteCase{"DSN=addH|encrypt=Verify|TLSCAFile=/etc/vordodbc/ca.pem",
                                                   "addH",
                                                   {{"Encrypt", "Verify"}, {"TLSCAFile", "/etc/vordodbc/ca.pem"}}}));

// The 256-character keyword is dropped without ending the list: the Server after it is still
// written.
TEST_F(ConfigDsnTest, LongKeywordsAreSkipped) {
    ASSERT_TRUE(Config(nullptr, ODBC_ADD_DSN, "DSN=longKey|" + std::string(256, 'S') + "=x|Server=h"));
    EXPECT_EQ(ReadIni()["longKey"], (Section{{"Driver", "Vorda ODBC"}, {"Server", "h"}}));
}

TEST_F(ConfigDsnTest, RequestsWithoutADataSourceNameFail) {
    // Compared as raw text at the end, which also catches a new empty section or a changed order
    // that the parsed form might hide.
    std::string before = vtest::ReadFile(vtest::PrivateOdbcIni());
    EXPECT_FALSE(Config(nullptr, ODBC_ADD_DSN, "Server=h"));
    EXPECT_FALSE(Config(nullptr, ODBC_CONFIG_DSN, "Server=h"));
    EXPECT_FALSE(Config(nullptr, ODBC_REMOVE_DSN, "Server=h"));
    EXPECT_FALSE(Config(nullptr, ODBC_ADD_DSN, "DSN="));
    // A null list counts as one without a name; an empty name, as above, does too.
    EXPECT_FALSE(ConfigureDataSource(nullptr, ODBC_ADD_DSN, "Vorda ODBC", nullptr));
    EXPECT_EQ(vtest::ReadFile(vtest::PrivateOdbcIni()), before);
}

TEST_F(ConfigDsnTest, RemoveDeletesTheSection) {
    ASSERT_TRUE(Config(nullptr, ODBC_ADD_DSN, "DSN=gone|Server=h"));
    ASSERT_TRUE(ReadIni().count("gone"));
    EXPECT_TRUE(Config(nullptr, ODBC_REMOVE_DSN, "DSN=gone"));
    EXPECT_FALSE(ReadIni().count("gone"));
}

// Configuring merges into the section: Server is replaced, while Description and Debug, which the
// second request does not name, stay.
TEST_F(ConfigDsnTest, ConfigureKeepsTheKeysItDoesNotWrite) {
    ASSERT_TRUE(Config(nullptr, ODBC_ADD_DSN, "DSN=keep|Server=h|Description=d|Debug=2"));
    ASSERT_TRUE(Config(nullptr, ODBC_CONFIG_DSN, "DSN=keep|Server=other"));
    EXPECT_EQ(ReadIni()["keep"],
              (Section{{"Driver", "Vorda ODBC"}, {"Server", "other"}, {"Description", "d"}, {"Debug", "2"}}));
}

// Written as it stands, the first value would put a Driver line of its own into the section. The
// second case has the break in the name, which would split the section header. Both requests are
// refused whole, so not even the harmless part is written.
TEST_F(ConfigDsnTest, ValuesWithLineBreaksAreRefused) {
    std::string before = vtest::ReadFile(vtest::PrivateOdbcIni());
    EXPECT_FALSE(Config(nullptr, ODBC_ADD_DSN, "DSN=inject|Server=h\nDriver=/tmp/evil.so"));
    EXPECT_FALSE(Config(nullptr, ODBC_ADD_DSN, "DSN=in\nject|Server=h"));
    EXPECT_EQ(vtest::ReadFile(vtest::PrivateOdbcIni()), before);
}

// The scripted user of dialog 101.
std::function<bool(DialogModel&)> g_user;
// A plain function to hand to SetDialogRenderer, while g_user can hold a lambda that captures a
// test's locals. Such a lambda is dead once its test returns, so each test sets its own before it
// shows the dialog.
bool ScriptedUser(DialogModel& dialog) { return g_user(dialog); }

// A Server list as long as a connect takes is written, kept by a request
// that does not name it, and shown and written back by the dialog, whole;
// a longer one is refused rather than cut.
TEST_F(ConfigDsnTest, AServerListIsWrittenBackWhole) {
    // The spaces, ports and names at the start show that the text is kept as typed; the padding
    // brings it to exactly kMaxServerList characters.
    std::string list = "db1, db2:5481,db3:vordodbc,";
    while (list.size() < kMaxServerList)
        list += "h";
    ASSERT_TRUE(Config(nullptr, ODBC_ADD_DSN, "DSN=list|Server=" + list));
    EXPECT_EQ(ReadIni()["list"]["Server"], list);
    // Each of these two requests names a single key, so the list has to survive both.
    ASSERT_TRUE(Config(nullptr, ODBC_CONFIG_DSN, "DSN=list|ServerOrder=Random"));
    ASSERT_TRUE(Config(nullptr, ODBC_CONFIG_DSN, "DSN=list|Description=d"));
    EXPECT_EQ(ReadIni()["list"],
              (Section{{"Driver", "Vorda ODBC"}, {"Server", list}, {"ServerOrder", "Random"}, {"Description", "d"}}));

    std::string shown;
    g_user = [&](DialogModel& d) {
        // Reads the control's text directly, so no local buffer can cut the list before it is
        // compared.
        shown = d.Control(CONTROL_SERVER)->text;
        return d.Press(CONTROL_OK);
    };
    SetDialogRenderer(ScriptedUser);
    EXPECT_TRUE(Config(kWindow, ODBC_CONFIG_DSN, "DSN=list"));
    EXPECT_EQ(shown, list);
    EXPECT_EQ(ReadIni()["list"]["Server"], list);
    EXPECT_EQ(ReadIni()["list"]["ServerOrder"], "Random") << "the dialog keeps the order it does not show";

    std::string before = vtest::ReadFile(vtest::PrivateOdbcIni());
    // Two characters over the maximum. The unchanged file shows that no shortened list was
    // written.
    EXPECT_FALSE(Config(nullptr, ODBC_CONFIG_DSN, "DSN=list|Server=" + list + ",x"));
    EXPECT_EQ(vtest::ReadFile(vtest::PrivateOdbcIni()), before);
}

// Stored values and the request's attributes meet in the dialog: Description comes from the
// request, Server, Service, User and Password from the file. Debug has no step in the script and
// must come back as 3.
TEST_F(ConfigDsnTest, DialogShowsTheEntryAndWritesEveryKey) {
    ASSERT_TRUE(Config(nullptr, ODBC_ADD_DSN, "DSN=dlg|Server=h|Service=1|User=ann|Password=Yes|Debug=3"));
    std::string shown;
    g_user = [&](DialogModel& d) {
        // The fields are read before the edits, so shown holds what the dialog opened with.
        char text[256];
        d.GetText(CONTROL_SERVER, text, sizeof text);
        shown = text;
        d.GetText(CONTROL_USER, text, sizeof text);
        shown += std::string(",") + text + (d.Checked(CONTROL_PASSWORD) ? ",asked" : ",not asked");
        d.ReplaceText(CONTROL_SERVICE, "2");
        // The box starts checked from the stored "Yes", so toggling it makes the file say "No".
        d.Toggle(CONTROL_PASSWORD);
        return d.Press(CONTROL_OK);
    };
    SetDialogRenderer(ScriptedUser);
    EXPECT_TRUE(Config(kWindow, ODBC_CONFIG_DSN, "DSN=dlg|Description=given"));
    EXPECT_EQ(shown, "h,ann,asked");
    EXPECT_EQ(ReadIni()["dlg"], (Section{{"Driver", "Vorda ODBC"},
                                         {"Description", "given"},
                                         {"Server", "h"},
                                         {"Service", "2"},
                                         {"User", "ann"},
                                         {"Password", "No"},
                                         {"Debug", "3"}}));
}

TEST_F(ConfigDsnTest, RenamingInTheDialogRemovesTheOldSection) {
    ASSERT_TRUE(Config(nullptr, ODBC_ADD_DSN, "DSN=oldName|Server=h"));
    // A key the setup code does not know, written around it, to show that a rename carries over
    // the whole section and not just the dialog's own fields.
    SQLWritePrivateProfileString("oldName", "Extra", "kept", "odbc.ini");
    g_user = [](DialogModel& d) {
        d.ReplaceText(CONTROL_DATA_SOURCE, "newName");
        return d.Press(CONTROL_OK);
    };
    SetDialogRenderer(ScriptedUser);
    EXPECT_TRUE(Config(kWindow, ODBC_CONFIG_DSN, "DSN=oldName"));
    auto ini = ReadIni();
    EXPECT_FALSE(ini.count("oldName"));
    ASSERT_TRUE(ini.count("newName"));
    EXPECT_EQ(ini["newName"]["Server"], "h");
    EXPECT_EQ(ini["newName"]["Extra"], "kept");
}

TEST_F(ConfigDsnTest, CancelLeavesOdbcIniUntouched) {
    // The entry must exist first, so that the edited Server would be a visible change if Cancel
    // wrote anything.
    ASSERT_TRUE(Config(nullptr, ODBC_ADD_DSN, "DSN=cancelled|Server=h"));
    std::string before = vtest::ReadFile(vtest::PrivateOdbcIni());
    g_user = [](DialogModel& d) {
        d.ReplaceText(CONTROL_SERVER, "changed");
        return d.Press(CONTROL_CANCEL);
    };
    SetDialogRenderer(ScriptedUser);
    EXPECT_FALSE(Config(kWindow, ODBC_CONFIG_DSN, "DSN=cancelled"));
    EXPECT_EQ(vtest::ReadFile(vtest::PrivateOdbcIni()), before);
}

TEST_F(ConfigDsnTest, DefaultKeepsItsNameAndOkNeedsAName) {
    // Both flags start at the value that fails the test, so a script that never runs cannot pass.
    bool nameRefused = false, okWithoutName = true;
    g_user = [&](DialogModel& d) {
        // Both must hold: the edit is refused and the field is shown as disabled.
        nameRefused = !d.ReplaceText(CONTROL_DATA_SOURCE, "other") && !d.Control(CONTROL_DATA_SOURCE)->enabled;
        return d.Press(CONTROL_OK);
    };
    SetDialogRenderer(ScriptedUser);
    EXPECT_TRUE(Config(kWindow, ODBC_ADD_DSN, "DSN=default|Server=h"));
    EXPECT_TRUE(nameRefused);
    EXPECT_TRUE(ReadIni().count("default"));

    // The renderer set above stays in place; ScriptedUser calls whatever g_user holds at the time.
    g_user = [&](DialogModel& d) {
        d.ReplaceText(CONTROL_DATA_SOURCE, "");
        okWithoutName = d.Press(CONTROL_OK);
        // With OK refused, the script has to leave by Cancel, which is why this request returns
        // false.
        return d.Press(CONTROL_CANCEL);
    };
    EXPECT_FALSE(Config(kWindow, ODBC_ADD_DSN, "DSN=named"));
    EXPECT_FALSE(okWithoutName) << "OK is disabled while the name is empty";
}

// Encrypt and TLSCAFile have no field: the dialog's OK keeps them.
TEST_F(ConfigDsnTest, TheDialogKeepsTheTlsKeys) {
    ASSERT_TRUE(Config(nullptr, ODBC_ADD_DSN, "DSN=dlgTls|Server=h|Encrypt=Verify|TLSCAFile=/ca.pem"));
    // Presses OK without an edit, so any difference in the section would come from the dialog's
    // own write.
    g_user = [](DialogModel& d) { return d.Press(CONTROL_OK); };
    SetDialogRenderer(ScriptedUser);
    EXPECT_TRUE(Config(kWindow, ODBC_CONFIG_DSN, "DSN=dlgTls"));
    Section section = ReadIni()["dlgTls"];
    EXPECT_EQ(section["Encrypt"], "Verify");
    EXPECT_EQ(section["TLSCAFile"], "/ca.pem");
    EXPECT_EQ(section["Server"], "h");
}

TEST_F(ConfigDsnTest, TheDialogOnTheTerminal) {
    // The child turns success into exit code 0, and it writes the same private odbc.ini that the
    // parent reads afterwards.
    vtest::PtyProcess child([] { return Config(kWindow, ODBC_ADD_DSN, "DSN=ttySetup") ? 0 : 1; });
    // Waits for the prompt with the requested name, so no key is sent before the dialog is there
    // to read it.
    ASSERT_TRUE(child.WaitFor("Name: ttySetup"));
    // Name kept, a description, a user, the box marked, server and service; Enter on the last is OK.
    child.Send("\rabout\rann\r \rdb.example\r5480\r");
    EXPECT_EQ(child.Finish(), 0) << child.Output();
    for (const char* text : {"Vorda ODBC 32 Bit Driver Setup", "Data Source", "Network Connection",
                             "[x] Ask for Password", "Service: 5480"})
        EXPECT_NE(child.Output().find(text), std::string::npos) << text;
    // Debug appears although nobody gave it: OK in the dialog writes it even when empty, whereas a
    // direct add writes only the given keys.
    EXPECT_EQ(ReadIni()["ttySetup"], (Section{{"Driver", "Vorda ODBC"},
                                              {"Description", "about"},
                                              {"User", "ann"},
                                              {"Password", "Yes"},
                                              {"Server", "db.example"},
                                              {"Service", "5480"},
                                              {"Debug", ""}}));
}

// Each box replaces the one before, so the string ends up with the last box only.
void CaptureBox(void* context, const char* caption, const char* text) {
    *static_cast<std::string*>(context) = std::string(caption) + ": " + text;
}

// The same refused name ends differently on the two paths: without a window the request fails, and
// with one it succeeds and the failure is reported in a message box.
TEST_F(ConfigDsnTest, ARefusedRegistrationWarnsInTheDialogPath) {
    std::string before = vtest::ReadFile(vtest::PrivateOdbcIni());
    EXPECT_FALSE(Config(nullptr, ODBC_ADD_DSN, "DSN=bad[name|Server=h")) << "the installer refuses the name";
    std::string box;
    SetMessageBoxHook(CaptureBox, &box);
    g_user = [](DialogModel& d) { return d.Press(CONTROL_OK); };
    SetDialogRenderer(ScriptedUser);
    EXPECT_TRUE(Config(kWindow, ODBC_ADD_DSN, "DSN=bad[name|Server=h")) << "the dialog still ended with OK";
    // The hook holds a pointer to the local string and has to be cleared before that goes out of
    // scope. Only EXPECTs come before this line, so a failure there cannot skip it.
    SetMessageBoxHook(nullptr, nullptr);
    EXPECT_NE(box.find("bad[name"), std::string::npos) << box;
    EXPECT_EQ(vtest::ReadFile(vtest::PrivateOdbcIni()), before);
}

// Needs no fixture, as the call should return before it reaches any data source. The buffer is
// valid memory that was never opened as a dialog.
TEST(SetupDialogProc, RefusesAHandleThatIsNoOpenDialog) {
    char notADialog[64] = {};
    EXPECT_EQ(SetupDialogProc(notADialog, DIALOG_MSG_COMMAND, CONTROL_OK, 0), 0);
}

TEST_F(ConfigDsnTest, WithoutATerminalTheDialogEndsAsCancelled) {
    std::string before = vtest::ReadFile(vtest::PrivateOdbcIni());
    // The codes are the reverse of the terminal test's: 1 means the request succeeded, so the
    // expected 0 stands for a cancelled dialog.
    int code =
        vtest::RunWithoutTerminal([] { return Config(kWindow, ODBC_ADD_DSN, "DSN=noTerminal|Server=h") ? 1 : 0; });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(vtest::ReadFile(vtest::PrivateOdbcIni()), before);
}

}  // namespace
