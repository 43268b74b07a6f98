/*
 * Checks the dialog layer at three levels: the templates and the model's own rules, runs driven by
 * a scripted renderer, and runs on a pseudo-terminal in a child process. Each run goes through
 * ProbeProc, which finds its counters through the dialog's data pointer, fills in a user name on
 * the init message and ends the dialog on OK or Cancel. The renderer is shared by the whole
 * process, so the test that replaces it puts the default back for the terminal tests. Those judge
 * a run by the child's output and exit code alone.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/dialog3d.h"
#include "platform/dialog_model.h"
#include "support/files.h"
#include "support/pty.h"

namespace {

using namespace vordo;

// One control as its template should hold it. The limit is in characters and is 0 for controls
// that take no text, such as buttons, groups and check boxes.
struct LabelCase {
    int dialog;
    int control;
    const char* label;
    ControlKind kind;
    size_t limit;
};

class Templates : public testing::TestWithParam<LabelCase> {};

TEST_P(Templates, HoldTheLabelsAndLimits) {
    const LabelCase& c = GetParam();
    DialogModel dialog(c.dialog, nullptr, nullptr);
    ASSERT_TRUE(dialog.Valid());
    const DialogControl* control = nullptr;
    // The id alone does not single out a control: both group boxes of dialog 101 have id 0, so the
    // label has to match as well.
    for (int i = 0; i < dialog.ControlCount(); ++i)
        if (dialog.ControlAt(i).id == c.control && strcmp(dialog.ControlAt(i).label, c.label) == 0)
            control = &dialog.ControlAt(i);
    ASSERT_NE(control, nullptr) << c.dialog << " " << c.label;
    EXPECT_EQ(control->kind, c.kind);
    EXPECT_EQ(control->limit, c.limit);
}

// The same id may differ between dialogs, so each pair needs its own row: 404 takes 31 characters
// in dialog 102 but 255 in 101, and 406 is a secret field in 102 and 103 but a check box in 101.
INSTANTIATE_TEST_SUITE_P(
    Cases, Templates,
    testing::Values(
        LabelCase{102, 400, "&Data Source:", CONTROL_TEXT, 255}, LabelCase{102, 403, "&Server:", CONTROL_TEXT, 513},
        LabelCase{102, 404, "Ser&vice:", CONTROL_TEXT, 31}, LabelCase{102, 405, "&User Name:", CONTROL_TEXT, 31},
        LabelCase{102, 406, "&Password:", CONTROL_SECRET, 31}, LabelCase{102, 1, "OK", CONTROL_BUTTON, 0},
        LabelCase{102, 2, "Cancel", CONTROL_BUTTON, 0}, LabelCase{103, 405, "&User Name:", CONTROL_TEXT, 31},
        LabelCase{103, 406, "&Password:", CONTROL_SECRET, 31}, LabelCase{101, 0, "Data Source", CONTROL_GROUP, 0},
        LabelCase{101, 400, "&Name:", CONTROL_TEXT, 255}, LabelCase{101, 402, "&Description:", CONTROL_TEXT, 255},
        LabelCase{101, 405, "&User Name:", CONTROL_TEXT, 255},
        LabelCase{101, 406, "Ask for &Password", CONTROL_CHECK, 0},
        LabelCase{101, 0, "Network Connection", CONTROL_GROUP, 0}, LabelCase{101, 403, "&Server:", CONTROL_TEXT, 513},
        LabelCase{101, 404, "Ser&vice:", CONTROL_TEXT, 255}));

TEST(Templates, HaveTheirTitles) {
    EXPECT_STREQ(DialogModel(101, nullptr, nullptr).Title(), "Vorda ODBC 32 Bit Driver Setup");
    EXPECT_STREQ(DialogModel(102, nullptr, nullptr).Title(), "Connect to Vorda ODBC Server");
    EXPECT_STREQ(DialogModel(103, nullptr, nullptr).Title(), "Vorda ODBC Server Login");
    // A number without a template still constructs a model; Valid() is what tells the caller.
    EXPECT_FALSE(DialogModel(104, nullptr, nullptr).Valid());
}

// A procedure that ends the dialog on OK and Cancel and counts changes.
struct ProbeData {
    int changes = 0;
    int inits = 0;
};

// Works for any dialog whose data pointer is a ProbeData. Returning 0 means the message was not
// handled, which the first check of EnforcesLimitsAndStates relies on.
intptr_t ProbeProc(void* handle, unsigned message, uintptr_t wParam, intptr_t) {
    DialogModel* dialog = OpenDialog(handle);
    if (!dialog)
        return 0;
    auto* data = static_cast<ProbeData*>(dialog->Data());
    if (message == DIALOG_MSG_INIT) {
        ++data->inits;
        dialog->SetText(CONTROL_USER, "public");
        dialog->SetFocus(CONTROL_PASSWORD);
        return 1;
    }
    if (message != DIALOG_MSG_COMMAND)
        return 0;
    // The high half of wParam holds the notification and the low half the control id. The change
    // test comes first, so that an edit is only counted and never taken for a button press.
    if ((wParam >> 16) == DIALOG_NOTIFY_CHANGE)
        ++data->changes;
    else if ((wParam & 0xffff) == CONTROL_OK)
        dialog->End(DIALOG_OK);
    else if ((wParam & 0xffff) == CONTROL_CANCEL)
        dialog->End(DIALOG_CANCELLED);
    return 1;
}

TEST(DialogModel, EnforcesLimitsAndStates) {
    ProbeData data;
    DialogModel dialog(DIALOG_LOGIN, ProbeProc, &data);
    // Not open: the procedure refuses a handle it does not know.
    EXPECT_EQ(dialog.Send(DIALOG_MSG_INIT, 0, 0), 0);
    // Exactly the limit of the login dialog's user name, so the 31 characters fit, while one more
    // character or a 34-character replacement does not.
    std::string typed(31, 'u');
    EXPECT_TRUE(dialog.ReplaceText(CONTROL_USER, typed.c_str()));
    EXPECT_FALSE(dialog.TypeChar(CONTROL_USER, 'x')) << "the 32nd character is refused";
    EXPECT_FALSE(dialog.ReplaceText(CONTROL_USER, (typed + "xyz").c_str()));
    char out[64];
    // Still 31 after both refusals: neither added anything to the field.
    EXPECT_EQ(dialog.GetText(CONTROL_USER, out, sizeof out), 31u);
    dialog.Enable(CONTROL_USER, false);
    EXPECT_FALSE(dialog.TypeChar(CONTROL_USER, 'x'));
    // Press reports false for a disabled button; the dialog was never run here, so no end code is
    // involved.
    dialog.Enable(CONTROL_OK, false);
    EXPECT_FALSE(dialog.Press(CONTROL_OK));
    EXPECT_FALSE(dialog.TypeChar(CONTROL_OK, 'x')) << "a button takes no text";
}

TEST(RunDialog, ScriptedRendererDrivesTheProcedure) {
    ProbeData data;
    // Stands in for the user: its edits and the press reach ProbeProc as command messages, and its
    // return value tells RunDialog whether the dialog was shown.
    SetDialogRenderer([](DialogModel& d) {
        d.TypeChar(CONTROL_PASSWORD, 'p');
        d.EraseChar(CONTROL_PASSWORD);
        return d.Press(CONTROL_OK);
    });
    EXPECT_EQ(RunDialog(DIALOG_LOGIN, nullptr, ProbeProc, &data), DIALOG_OK);
    EXPECT_EQ(data.inits, 1);
    // One change for the typed character and one for the erased one; the SetText during init adds
    // none.
    EXPECT_EQ(data.changes, 2);
    SetDialogRenderer([](DialogModel&) { return false; });
    EXPECT_EQ(RunDialog(DIALOG_LOGIN, nullptr, ProbeProc, &data), DIALOG_CANCELLED) << "not shown: cancelled";
    // Without this, the terminal tests would inherit the renderer that shows nothing.
    SetDialogRenderer(nullptr);
}

TEST(DisplayLabel, DropsTheMnemonicMarker) {
    char out[32];
    DisplayLabel("Ser&vice:", out, sizeof out);
    EXPECT_STREQ(out, "Service:");
    DisplayLabel("Ask for &Password", out, sizeof out);
    EXPECT_STREQ(out, "Ask for Password");
}

// The child reports what the dialog returned on its terminal, never the password itself.
int LoginChild() {
    // Lives on the child's stack for the whole run, since RunDialog returns only after the dialog
    // has ended.
    ProbeData data;
    struct Capture {
        static intptr_t Proc(void* h, unsigned m, uintptr_t w, intptr_t l) {
            DialogModel* d = OpenDialog(h);
            // The fields are read before ProbeProc gets the message, while the dialog is still
            // open.
            if (d && m == DIALOG_MSG_COMMAND && (w & 0xffff) == CONTROL_OK) {
                char user[64], password[64];
                d->GetText(CONTROL_USER, user, sizeof user);
                d->GetText(CONTROL_PASSWORD, password, sizeof password);
                // Only the result of the comparison is printed. The password in this line would
                // defeat the echo check, which searches the whole output for it.
                printf("\nRESULT user=%s pwmatch=%d\n", user, strcmp(password, "s3cr3t") == 0);
            }
            return ProbeProc(h, m, w, l);
        }
    };
    // Two distinct nonzero codes, so that a child that merely exits with 0 passes for neither
    // outcome.
    return RunDialog(DIALOG_LOGIN, nullptr, Capture::Proc, &data) == DIALOG_OK ? 10 : 20;
}

TEST(TerminalDialog, ReadsThePasswordWithoutEchoAndAcceptsOnEnter) {
    vtest::PtyProcess child(LoginChild);
    // ProbeProc puts the focus on the password, so this prompt shows that the dialog is ready for
    // keys.
    ASSERT_TRUE(child.WaitFor("Password: "));
    EXPECT_NE(child.Output().find("Vorda ODBC Server Login"), std::string::npos);
    EXPECT_NE(child.Output().find("User Name: public"), std::string::npos);
    child.Send("s3cr3t\r");
    EXPECT_EQ(child.Finish(), 10);
    EXPECT_NE(child.Output().find("RESULT user=public pwmatch=1"), std::string::npos) << child.Output();
    EXPECT_EQ(child.Output().find("s3cr3t"), std::string::npos) << "the password was echoed";
}

TEST(TerminalDialog, RefusesCharactersBeyondTheLimit) {
    vtest::PtyProcess child(LoginChild);
    ASSERT_TRUE(child.WaitFor("Password: "));
    // Back to the user name (Tab wraps), clear it, type 40 characters, then the password.
    child.Send("\t\x15" + std::string(40, 'a') + "\rs3cr3t\r");
    // Of the 40 characters the first 31 stay and the other 9 are refused, yet the dialog goes on
    // and still accepts the password.
    EXPECT_EQ(child.Finish(), 10);
    EXPECT_NE(child.Output().find("RESULT user=" + std::string(31, 'a') + " pwmatch=1"), std::string::npos)
        << child.Output();
    EXPECT_NE(child.Output().find('\a'), std::string::npos) << "a refused character rings the bell";
}

TEST(TerminalDialog, EscapeCancels) {
    vtest::PtyProcess child(LoginChild);
    ASSERT_TRUE(child.WaitFor("Password: "));
    // Escape comes after two typed characters, so a partly filled field does not keep the dialog
    // from being cancelled.
    child.Send("ab\x1b");
    EXPECT_EQ(child.Finish(), 20);
}

TEST(TerminalDialog, WithoutATerminalTheDialogIsCancelled) { EXPECT_EQ(vtest::RunWithoutTerminal(LoginChild), 20); }

TEST(Dialog3D, ReadsCtl3DOnce) {
    // Has to come before the profile is written: it fixes the value that the later calls must
    // still return.
    bool before = Dialog3DEnabled();
    vtest::TempDir dir;
    // Writes the opposite of the current value, so a second read of the profile would show
    // whichever way the process started.
    vtest::WriteFile(dir.File("v.ini"), before ? "[Config]\nCtl3D=0\n" : "[Config]\nCtl3D=1\n");
    setenv("VORDODBC_INI", dir.File("v.ini").c_str(), 1);
    BeginDialog3D(nullptr);
    EndDialog3D(nullptr);
    EXPECT_EQ(Dialog3DEnabled(), before) << "a changed profile takes effect in the next process only";
    unsetenv("VORDODBC_INI");
}

}  // namespace
