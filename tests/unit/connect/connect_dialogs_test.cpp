/*
 * Drives the login dialog without a screen. A renderer callback stands in for the user: it gets
 * the dialog's model, reads or types texts and presses a control, and the test then checks what
 * RunLoginDialog left in the Connection. The renderer outlives the call that uses it, so each test
 * that sets one puts it back to null. The last test skips the renderer and calls the dialog
 * procedure directly.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "connect/connect_dialogs.h"
#include "connect/connection.h"
#include "platform/dialog_model.h"

namespace {

using namespace vordo;

// An empty string leaves that field blank; focus is the control number expected. Dialog 102 with
// server and service both blank expects 403, with only service blank 404.
struct FocusCase {
    int dialog;
    const char* dataSource;
    const char* server;
    const char* service;
    const char* user;
    int focus;
};

// Carries the focus out of the renderer, whose lambda captures nothing.
int g_focus = 0;

class DialogFocus : public testing::TestWithParam<FocusCase> {};

TEST_P(DialogFocus, GoesToTheFirstEmptyField) {
    const FocusCase& c = GetParam();
    Connection conn;
    ASSERT_TRUE(conn.dataSource.SetString(c.dataSource));
    strcpy(conn.server, c.server);
    strcpy(conn.service, c.service);
    strcpy(conn.user, c.user);
    SetDialogRenderer([](DialogModel& d) {
        g_focus = d.Focus();
        return d.Press(CONTROL_CANCEL);
    });
    // Starts true, so the check below proves that the call wrote it: a cancel returns false
    // without counting as a failure.
    bool failed = true;
    EXPECT_FALSE(RunLoginDialog(conn, c.dialog, nullptr, &failed));
    EXPECT_FALSE(failed);
    SetDialogRenderer(nullptr);
    EXPECT_EQ(g_focus, c.focus);
}

// In dialog 103 a blank data source, server and service do not draw the focus: with the user
// filled it still goes to 406.
INSTANTIATE_TEST_SUITE_P(Cases, DialogFocus,
                         testing::Values(FocusCase{102, "", "h", "s", "u", 400}, FocusCase{102, "d", "", "", "u", 403},
                                         FocusCase{102, "d", "h", "", "", 404}, FocusCase{102, "d", "h", "s", "", 405},
                                         FocusCase{102, "d", "h", "s", "u", 406}, FocusCase{103, "", "", "", "u", 406},
                                         FocusCase{103, "d", "h", "s", "", 405}));

TEST(ConnectDialog, OkStoresTheTypedValuesCutToTheirLimits) {
    Connection conn;
    conn.askPassword = true;
    SetDialogRenderer([](DialogModel& d) {
        d.ReplaceText(CONTROL_DATA_SOURCE, "typed source");
        // A list longer than any the connect takes is kept one character
        // longer than that, so that the connect refuses it rather than a cut one.
        d.ReplaceText(CONTROL_SERVER, std::string(600, 'h').c_str());
        d.ReplaceText(CONTROL_SERVICE, "5480");
        d.ReplaceText(CONTROL_USER, "ann");
        return d.Press(CONTROL_OK);
    });
    bool failed = true;
    EXPECT_TRUE(RunLoginDialog(conn, DIALOG_CONNECT, nullptr, &failed));
    SetDialogRenderer(nullptr);
    EXPECT_STREQ(conn.dataSource.Text(), "typed source");
    EXPECT_STREQ(conn.serverDataSource.Text(), "typed source");
    EXPECT_EQ(std::string(conn.server), std::string(513, 'h'));
    EXPECT_STREQ(conn.service, "5480");
    EXPECT_STREQ(conn.user, "ann");
    EXPECT_FALSE(conn.askPassword) << "no password typed: none is asked for";
}

// The dialog shows a data source's Server list and gives it back as it
// was, whatever its length up to the longest a connect takes.
TEST(ConnectDialog, AServerListComesBackUnchanged) {
    Connection conn;
    ASSERT_TRUE(conn.dataSource.SetString("d"));
    // The prefix is 32 characters, so 480 more make 512. Its space, port and service name must
    // survive as typed.
    std::string list = "alpha, beta:5481,gamma:vordodbc," + std::string(512 - 32, 'h');
    ASSERT_EQ(list.size(), 512u);
    strcpy(conn.server, list.c_str());
    strcpy(conn.user, "u");
    static std::string shown;
    SetDialogRenderer([](DialogModel& d) {
        shown = d.Control(CONTROL_SERVER)->text;
        return d.Press(CONTROL_OK);
    });
    bool failed = true;
    EXPECT_TRUE(RunLoginDialog(conn, DIALOG_CONNECT, nullptr, &failed));
    SetDialogRenderer(nullptr);
    EXPECT_EQ(shown, list);
    EXPECT_EQ(std::string(conn.server), list);
}

// One handle is live memory that holds no dialog, the other is null; both must give 0.
TEST(ConnectDialog, ProceduresRefuseAHandleThatIsNoOpenDialog) {
    char notADialog[64] = {};
    EXPECT_EQ(LoginDialogProc(notADialog, DIALOG_MSG_INIT, 0, 0), 0);
    EXPECT_EQ(LoginDialogProc(nullptr, DIALOG_MSG_COMMAND, CONTROL_OK, 0), 0);
}

}  // namespace
