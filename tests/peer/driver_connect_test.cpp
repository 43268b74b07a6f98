// SQLDriverConnect and SQLBrowseConnect against the scripted peer: the
// connection string, the output string and its rules, the dialogs.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "connect/connection.h"
#include "connect/environment.h"
#include "base/memory.h"
#include "base/trace.h"
#include "driver_fixture.h"
#include "platform/dialog_model.h"
#include "support/files.h"
#include "support/pty.h"

using namespace vpeer;

namespace {

// The scripted user of the dialogs; each dialog shown is recorded.
std::vector<int> g_shown;
// Decides how the next dialog is answered; its return value goes back to the driver as the
// dialog's result. Many tests install a lambda that captures their own locals by reference. SetUp
// overwrites it before the next test, so such a lambda is not called once those locals are gone.
std::function<bool(vordo::DialogModel&)> g_user;
// Records the dialog's id before asking g_user, so a dialog that ends in a cancel still appears in
// g_shown.
bool ScriptedUser(vordo::DialogModel& dialog) {
    g_shown.push_back(dialog.Id());
    return g_user(dialog);
}

// Runs the exported functions in-process against a scripted peer, with ScriptedUser standing in
// for the person at the dialog. A test normally queues the peer's reply first, then makes the
// call, then looks at the output buffer, the records and the frames the peer received.
class DriverConnect : public DriverTest {
protected:
    void SetUp() override {
        DriverTest::SetUp();
        g_shown.clear();
        vordo::SetDialogRenderer(ScriptedUser);
        // Cancel is the default answer, so a dialog the test did not expect ends the call at once
        // instead of waiting for input.
        g_user = [](vordo::DialogModel& d) { return d.Press(vordo::CONTROL_CANCEL); };
    }
    void TearDown() override {
        // The renderer and the trace mode are set through free functions, not on the handle, so
        // they would outlive the test and affect the next one unless they are reset here.
        vordo::SetDialogRenderer(nullptr);
        vordo::TraceSetMode("", nullptr);
        DriverTest::TearDown();
    }

    // A fresh data source at the peer; returns its name.
    std::string DataSource() {
        std::string dsn = FreshDataSourceName("dc");
        AddDataSource(dsn, "127.0.0.1", peer.Service());
        return dsn;
    }

    // A negative outSize stands for a null output pointer with size 0. The buffer is filled with
    // 'x' and length set to -1 beforehand, so a test can tell bytes and lengths the driver wrote
    // from those it left alone.
    SQLRETURN Call(const std::string& in, SQLUSMALLINT completion, SQLSMALLINT outSize = sizeof out) {
        memset(out, 'x', sizeof out);
        length = -1;
        return SQLDriverConnect(dbc, nullptr, reinterpret_cast<SQLCHAR*>(const_cast<char*>(in.c_str())), SQL_NTS,
                                outSize < 0 ? nullptr : out, outSize < 0 ? 0 : outSize, &length, completion);
    }

    // One step of a browse. Attributes given in earlier steps are kept by the handle, so a test
    // passes only the new ones. Unlike Call, it does not reset length.
    SQLRETURN Browse(const std::string& in) {
        memset(out, 'x', sizeof out);
        return SQLBrowseConnect(dbc, reinterpret_cast<SQLCHAR*>(const_cast<char*>(in.c_str())), SQL_NTS, out,
                                sizeof out, &length);
    }

    // Reads up to the terminator, so it is meant for calls that wrote a string. After a failed
    // call the buffer still holds only 'x' and has no terminator; such tests look at single bytes
    // instead.
    std::string Out() const { return reinterpret_cast<const char*>(out); }
    std::string Errors() { return Describe(Records(env, dbc, nullptr)); }

    // The user name and password texts the connect request carried.
    std::string LoginTexts() {
        // Waits because the peer may not have recorded the frame yet when the call returns.
        // Without a frame the empty text makes the caller's comparison fail instead of indexing an
        // empty list. Only the first frame is read, so the test's first request has to be the
        // connect.
        if (!peer.WaitForFrames(1))
            return "";
        std::string e = peer.Frames()[0].Elements();
        return e;
    }

    ScriptedPeer peer;
    SQLCHAR out[256];
    SQLSMALLINT length = -1;
};

TEST_F(DriverConnect, NoPromptConnectsFromTheDataSourceAndReturnsTheCompletedString) {
    std::string dsn = DataSource();
    peer.Then(Send(ConnectReply()));
    ASSERT_EQ(Call("DSN=" + dsn + ";UID=joe;PWD=pw", SQL_DRIVER_NOPROMPT), SQL_SUCCESS) << Errors();
    // Server and Service are filled in from the data source. The password that was passed in is
    // not repeated: without Password=yes the string ends in Password=No and has no PWD.
    std::string expected = "DSN=" + dsn + ";Server=127.0.0.1;Service=" + peer.Service() + ";UID=joe;Password=No";
    EXPECT_EQ(Out(), expected);
    EXPECT_EQ(length, static_cast<SQLSMALLINT>(expected.size()));
    std::string elements = LoginTexts();
    // The request carries its texts in this order: data source name, user name, password.
    EXPECT_EQ(elements, Text(dsn) + Text("joe") + Text("pw"));
    EXPECT_TRUE(g_shown.empty()) << "no dialog without prompting";
}

TEST_F(DriverConnect, NoPromptWithAPasswordToAskForAndNoneGivenFails) {
    std::string dsn = DataSource();
    // Password=yes says that a password must be asked for. With prompting forbidden and no PWD
    // given, the call can only fail, and it must do so before it connects.
    EXPECT_EQ(Call("DSN=" + dsn + ";Password=yes", SQL_DRIVER_NOPROMPT), SQL_ERROR);
    auto records = Records(env, dbc, nullptr);
    ASSERT_EQ(records.size(), 1u) << Describe(records);
    EXPECT_EQ(records[0].state, "IM007");
    EXPECT_EQ(records[0].native, 3047);
    EXPECT_NE(records[0].message.find("missing password"), std::string::npos);
    EXPECT_EQ(peer.Connections(), 0) << "nothing is sent for an incomplete login";
    EXPECT_EQ(out[0], 'x') << "nothing is copied on SQL_ERROR";
}

TEST_F(DriverConnect, ANullOutputBufferStillGetsTheLength) {
    std::string dsn = DataSource();
    peer.Then(Send(ConnectReply()));
    // The -1 makes Call pass a null buffer. The connection is still made; only the string cannot
    // be delivered, which counts as truncation: state 01004 and a result with info.
    ASSERT_EQ(Call("DSN=" + dsn, SQL_DRIVER_NOPROMPT, -1), SQL_SUCCESS_WITH_INFO) << Errors();
    // With no UID in the string or the data source, the user name becomes "public".
    std::string expected = "DSN=" + dsn + ";Server=127.0.0.1;Service=" + peer.Service() + ";UID=public;Password=No";
    EXPECT_EQ(length, static_cast<SQLSMALLINT>(expected.size()));
    auto records = Records(env, dbc, nullptr);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].state, "01004");
    EXPECT_EQ(records[0].native, 1041);
}

TEST_F(DriverConnect, AShortOutputBufferIsTruncatedWithAWarning) {
    std::string dsn = DataSource();
    peer.Then(Send(ConnectReply()));
    // A buffer of 8 holds 7 characters and the terminator, so the text is cut to "DSN=" and the
    // first three characters of the name. Byte 8, just past the given size, must keep its 'x', and
    // length still reports the whole string, not the part that was copied.
    ASSERT_EQ(Call("DSN=" + dsn, SQL_DRIVER_NOPROMPT, 8), SQL_SUCCESS_WITH_INFO) << Errors();
    EXPECT_EQ(Out(), ("DSN=" + dsn).substr(0, 7));
    EXPECT_EQ(out[8], 'x');
    EXPECT_GT(length, 8);
}

TEST_F(DriverConnect, CompleteWithAMissingPasswordShowsOnlyTheLoginDialog) {
    std::string dsn = DataSource();
    peer.Then(Send(ConnectReply()));
    g_user = [](vordo::DialogModel& d) {
        EXPECT_EQ(d.Focus(), vordo::CONTROL_PASSWORD) << "a user name is there: the password has the focus";
        // Typed one character at a time, as a user would, rather than set in one go with
        // ReplaceText.
        for (char c : std::string("typed"))
            d.TypeChar(vordo::CONTROL_PASSWORD, c);
        return d.Press(vordo::CONTROL_OK);
    };
    ASSERT_EQ(Call("DSN=" + dsn + ";UID=ann;Password=yes", SQL_DRIVER_COMPLETE), SQL_SUCCESS) << Errors();
    EXPECT_EQ(g_shown, std::vector<int>{vordo::DIALOG_LOGIN});
    EXPECT_EQ(LoginTexts(), Text(dsn) + Text("ann") + Text("typed"));
    // Because Password=yes asked for a password, the completed string includes the typed one as
    // PWD, so that a program can connect again with the string alone. Compare the Password=No
    // results, which leave it out.
    EXPECT_EQ(Out().substr(Out().find(";UID=")), ";UID=ann;Password=Yes;PWD=typed");
}

TEST_F(DriverConnect, CancelReturnsNoDataFound) {
    std::string dsn = DataSource();
    // The login dialog gets the default answer from SetUp, which is Cancel. A cancel is a result
    // of its own, not an error: there is no record on the handle and the peer sees no connection.
    EXPECT_EQ(Call("DSN=" + dsn + ";Password=yes", SQL_DRIVER_COMPLETE_REQUIRED), SQL_NO_DATA_FOUND);
    EXPECT_TRUE(Records(env, dbc, nullptr).empty());
    EXPECT_EQ(peer.Connections(), 0);
}

TEST_F(DriverConnect, AMissingServerOpensTheConnectDialog) {
    peer.Then(Send(ConnectReply()));
    std::string service = peer.Service();
    int focus = 0;
    // The focus is only noted here and compared after the call. The service text is fetched before
    // the call, so the lambda needs nothing but the copy.
    g_user = [&](vordo::DialogModel& d) {
        focus = d.Focus();
        d.ReplaceText(vordo::CONTROL_SERVER, "127.0.0.1");
        d.ReplaceText(vordo::CONTROL_SERVICE, service.c_str());
        return d.Press(vordo::CONTROL_OK);
    };
    ASSERT_EQ(Call("DRIVER={Vorda ODBC};ServerDSN=sales", SQL_DRIVER_COMPLETE), SQL_SUCCESS) << Errors();
    EXPECT_EQ(g_shown, std::vector<int>{vordo::DIALOG_CONNECT});
    EXPECT_EQ(focus, vordo::CONTROL_SERVER);
    // The braces around the driver name are gone in the output, and the server and service typed
    // into the dialog stand where a data source would have supplied them.
    EXPECT_EQ(Out(),
              "DRIVER=Vorda ODBC;ServerDSN=sales;Server=127.0.0.1;Service=" + service + ";UID=public;Password=No");
}

TEST_F(DriverConnect, PromptAlwaysShowsTheConnectDialog) {
    std::string dsn = DataSource();
    peer.Then(Send(ConnectReply()));
    std::string shown;
    int focus = 0;
    g_user = [&](vordo::DialogModel& d) {
        char text[256];
        for (int control : {vordo::CONTROL_DATA_SOURCE, vordo::CONTROL_SERVER, vordo::CONTROL_SERVICE,
                            vordo::CONTROL_USER, vordo::CONTROL_PASSWORD}) {
            // Joins the fields with '|' so that an empty one still shows: "ann||" is the user name
            // followed by an empty password field, even though PWD=given was in the string.
            d.GetText(control, text, sizeof text);
            shown += std::string(text) + "|";
        }
        focus = d.Focus();
        return d.Press(vordo::CONTROL_OK);
    };
    ASSERT_EQ(Call("DSN=" + dsn + ";UID=ann;PWD=given", SQL_DRIVER_PROMPT), SQL_SUCCESS) << Errors();
    EXPECT_EQ(g_shown, std::vector<int>{vordo::DIALOG_CONNECT});
    EXPECT_EQ(shown, dsn + "|127.0.0.1|" + peer.Service() + "|ann||") << "the password field starts empty";
    EXPECT_EQ(focus, vordo::CONTROL_PASSWORD) << "all four filled: the password has the focus";
    // No password typed: none is asked for, and the typed (empty) one is sent.
    EXPECT_EQ(LoginTexts(), Text(dsn) + Text("ann") + Text(""));
    // The dialog's empty password replaces the PWD from the input string, and neither value is
    // returned.
    EXPECT_EQ(Out().substr(Out().find(";UID=")), ";UID=ann;Password=No");
}

TEST_F(DriverConnect, OutOfMemoryIsReported) {
    // Long enough that the driver's copy of it needs the heap: the one
    // allocation before the refusal's record.
    std::string in = "DSN=" + DataSource() + ";Password=yes;UID=" + std::string(vordo::String::kInlineCapacity, 'u');
    // Makes the first allocation from here on fail. It is armed after the input string is built
    // and disarmed right after the call, so only the driver's own work is affected.
    vordo::ArmAllocationFailure(1);
    SQLRETURN rc = Call(in, SQL_DRIVER_NOPROMPT);
    vordo::ArmAllocationFailure(0);
    EXPECT_EQ(rc, SQL_ERROR);
    auto records = Records(env, dbc, nullptr);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].state, "S1001");
    EXPECT_EQ(records[0].native, 3008);
}

TEST_F(DriverConnect, NoFailureLeavesAnOpenConnectionBehind) {
    // Answers every request, however many arrive: some rounds of the loop fail before anything is
    // sent and others only after the login, so a fixed number of queued replies would not fit.
    peer.OnRequest([](const Frame&) { return Send(ConnectReply()); });
    std::string in = "DSN=" + DataSource() + ";UID=u;PWD=p";
    // Fails the first allocation, then the second and so on, until n exceeds the number the call
    // makes and it succeeds. If a connect made 5 allocations, rounds 1 to 5 would fail and round 6
    // would end the loop. The limit of 200 stops a loop that never gets there.
    for (unsigned long n = 1;; ++n) {
        ASSERT_LT(n, 200u);
        vordo::ArmAllocationFailure(n);
        SQLRETURN rc = Call(in, SQL_DRIVER_NOPROMPT);
        vordo::ArmAllocationFailure(0);
        if (rc == SQL_SUCCESS)
            break;
        EXPECT_EQ(rc, SQL_ERROR) << n;
        auto* conn = static_cast<vordo::Connection*>(dbc);  // the handle is the object
        ASSERT_NE(conn, nullptr);
        // A failure after the connect must close the transport again, or the peer would keep a
        // connection that the program believes was never made.
        EXPECT_FALSE(conn->transport.IsOpen()) << "allocation " << n << " failed after the connect";
        // The next round needs a new handle, since attributes read by the failed call could
        // otherwise stay with this one and change which allocations take place.
        SQLFreeConnect(dbc);
        ASSERT_EQ(SQLAllocConnect(env, &dbc), SQL_SUCCESS);
    }
}

TEST_F(DriverConnect, BrowseAsksForOneAttributeAtATime) {
    // Returns SQL_NEED_DATA with the first attribute still missing, in the order ServerDSN,
    // Server, Service, UID. Attributes from earlier calls are remembered, so the later steps send
    // only what was asked for.
    ASSERT_EQ(Browse("DRIVER={Vorda ODBC}"), SQL_NEED_DATA) << Errors();
    EXPECT_EQ(Out(), "ServerDSN:Database=?");
    ASSERT_EQ(Browse("DRIVER={Vorda ODBC};ServerDSN=sales"), SQL_NEED_DATA) << Errors();
    EXPECT_EQ(Out(), "Server=?");
    // Empty values do not count as given: Server is still asked for here, and Service and UID come
    // up again in the following steps.
    ASSERT_EQ(Browse("Service=;UID="), SQL_NEED_DATA);
    EXPECT_EQ(Out(), "Server=?") << "still the first missing attribute";
    ASSERT_EQ(Browse("Server=127.0.0.1"), SQL_NEED_DATA);
    EXPECT_EQ(Out(), "Service=?");
    ASSERT_EQ(Browse("Service=" + peer.Service()), SQL_NEED_DATA);
    EXPECT_EQ(Out(), "UID:User=?");
    // Only the last step logs in, so a single reply is queued. LoginTexts reads the first frame,
    // which also shows that the earlier steps sent no request.
    peer.Then(Send(ConnectReply()));
    ASSERT_EQ(Browse("UID=u;PWD=p"), SQL_SUCCESS) << Errors();
    EXPECT_EQ(Out(),
              "DRIVER=Vorda ODBC;ServerDSN=sales;Server=127.0.0.1;Service=" + peer.Service() + ";UID=u;Password=No");
    EXPECT_EQ(LoginTexts(), Text("sales") + Text("u") + Text("p"));
    EXPECT_TRUE(g_shown.empty()) << "browsing never prompts";
}

TEST_F(DriverConnect, AConnectedHandleIsRefused) {
    std::string dsn = DataSource();
    peer.Then(Send(ConnectReply()));
    ASSERT_EQ(Call("DSN=" + dsn, SQL_DRIVER_NOPROMPT), SQL_SUCCESS) << Errors();
    // No second reply is queued: the call must be turned down from the handle's state alone, with
    // 08002, connection in use.
    EXPECT_EQ(Call("DSN=" + dsn, SQL_DRIVER_NOPROMPT), SQL_ERROR);
    EXPECT_EQ(Records(env, dbc, nullptr).at(0).state, "08002");
}

TEST_F(DriverConnect, ThePasswordNeverReachesTheTrace) {
    vtest::TempDir dir;
    std::string log = dir.File("trace.log");
    vordo::TraceSetMode("A2", fopen(log.c_str(), "a"));
    std::string dsn = DataSource();
    peer.Then(Send(ConnectReply()));
    ASSERT_EQ(Call("DSN=" + dsn + ";Password=yes;PWD=s3cret", SQL_DRIVER_NOPROMPT), SQL_SUCCESS) << Errors();
    // The handle is already connected, so the call fails, but its input string is traced all the
    // same. The braces make the semicolon part of the password: a mask that stopped at ';' would
    // leave "cret}" in the log, which the last check looks for.
    EXPECT_EQ(SQLBrowseConnect(dbc, (SQLCHAR*)"PWD={s3;cret}", SQL_NTS, out, sizeof out, &length), SQL_ERROR);
    vordo::TraceSetMode("", nullptr);
    std::string text = vtest::ReadFile(log);
    EXPECT_NE(text.find("SQLDriverConnect: hdbc="), std::string::npos);
    // SQL_DRIVER_NOPROMPT has the value 0.
    EXPECT_NE(text.find("fDriverCompletion=0"), std::string::npos);
    EXPECT_NE(text.find("szConnStrOut=["), std::string::npos);
    EXPECT_NE(text.find(std::string("PWD=") + vordo::kPasswordMask), std::string::npos);
    EXPECT_EQ(text.find("s3cret"), std::string::npos) << text;
    EXPECT_EQ(text.find("cret"), std::string::npos) << text;
}

// The same through the real terminal: a child process on a pseudo-terminal.
class TerminalDriverConnect : public DriverTest {};

TEST_F(TerminalDriverConnect, LoginDialogOnTheTerminal) {
    ScriptedPeer peer;
    std::string dsn = FreshDataSourceName("tty");
    AddDataSource(dsn, "127.0.0.1", peer.Service());
    peer.Then(Send(ConnectReply()));
    std::string in = "DSN=" + dsn + ";Password=yes";
    SQLHDBC hdbc = dbc;
    // The call runs in the child, so its return code reaches the test only through the printed
    // RESULT line, while the login frame is read from the peer in this process.
    vtest::PtyProcess child([&] {
        SQLRETURN rc =
            SQLDriverConnect(hdbc, nullptr, (SQLCHAR*)in.c_str(), SQL_NTS, nullptr, 0, nullptr, SQL_DRIVER_COMPLETE);
        printf("\nRESULT rc=%d\n", rc);
        return 0;
    });
    // The prompt has to appear before the keys are sent. The carriage return then ends the
    // password entry.
    ASSERT_TRUE(child.WaitFor("Password: "));
    child.Send("t3rm\r");
    EXPECT_EQ(child.Finish(), 0);
    std::string shown = child.Output();
    EXPECT_NE(shown.find("Vorda ODBC Server Login"), std::string::npos);
    EXPECT_EQ(shown.find("Connect to Vorda ODBC Server"), std::string::npos) << "only the login dialog";
    EXPECT_EQ(shown.find("t3rm"), std::string::npos) << "the password was echoed";
    EXPECT_NE(shown.find("RESULT rc=1"), std::string::npos) << shown << " (null output: with info)";
    ASSERT_TRUE(peer.WaitForFrames(1));
    EXPECT_EQ(peer.Frames()[0].Elements(), Text(dsn) + Text("public") + Text("t3rm"));
}

TEST_F(TerminalDriverConnect, CancelOnTheTerminal) {
    ScriptedPeer peer;
    std::string dsn = FreshDataSourceName("tty");
    AddDataSource(dsn, "127.0.0.1", peer.Service());
    std::string in = "DSN=" + dsn + ";Password=yes";
    SQLHDBC hdbc = dbc;
    vtest::PtyProcess child([&] {
        SQLRETURN rc =
            SQLDriverConnect(hdbc, nullptr, (SQLCHAR*)in.c_str(), SQL_NTS, nullptr, 0, nullptr, SQL_DRIVER_COMPLETE);
        printf("\nRESULT rc=%d\n", rc);
        return 0;
    });
    ASSERT_TRUE(child.WaitFor("Password: "));
    // This byte is Ctrl-C. It has to act as a cancel inside the dialog rather than end the
    // process, so the child still prints its result and exits with 0.
    child.Send("\x03");
    EXPECT_EQ(child.Finish(), 0);
    // 100 is SQL_NO_DATA_FOUND, the same result as Cancel in the scripted dialog.
    EXPECT_NE(child.Output().find("RESULT rc=100"), std::string::npos) << child.Output();
    EXPECT_EQ(peer.Connections(), 0);
}

TEST_F(TerminalDriverConnect, WithoutATerminalANeededDialogEndsAsCancelled) {
    SQLHDBC hdbc = dbc;
    // The password has to be asked for, but there is no terminal to ask on. The call must return
    // as if the user had cancelled, not wait for input.
    int rc = vtest::RunWithoutTerminal([&] {
        return SQLDriverConnect(hdbc, nullptr, (SQLCHAR*)"DSN=noTty;Password=yes", SQL_NTS, nullptr, 0, nullptr,
                                SQL_DRIVER_COMPLETE);
    });
    EXPECT_EQ(rc, SQL_NO_DATA_FOUND);
}

}  // namespace

namespace {

// Data source names up to the driver manager's 32 characters reach their
// entry and the server whole on every connect path; a longer one is
// refused before anything is sent.
TEST_F(DriverConnect, DataSourceNamesUpTo32CharactersOnEveryPath) {
    struct Path {
        const char* what;
        std::function<SQLRETURN(const std::string&)> connect;
    };
    // The lambdas capture this and read dbc when they are called, so they use the handle
    // FreshConnection has just allocated. All three log in as joe with pw, which lets one expected
    // frame serve every path.
    const Path paths[] = {
        {"SQLConnect",
         [this](const std::string& dsn) {
             return SQLConnect(dbc, reinterpret_cast<SQLCHAR*>(const_cast<char*>(dsn.c_str())), SQL_NTS,
                               reinterpret_cast<SQLCHAR*>(const_cast<char*>("joe")), SQL_NTS,
                               reinterpret_cast<SQLCHAR*>(const_cast<char*>("pw")), SQL_NTS);
         }},
        {"SQLDriverConnect",
         [this](const std::string& dsn) { return Call("DSN=" + dsn + ";UID=joe;PWD=pw", SQL_DRIVER_NOPROMPT); }},
        {"SQLBrowseConnect", [this](const std::string& dsn) { return Browse("DSN=" + dsn + ";UID=joe;PWD=pw"); }},
    };
    // The fields of a connection string stay with the handle: each case
    // starts from a new one.
    auto FreshConnection = [this] {
        // A handle can be freed only when it is disconnected, which is why each successful case
        // below ends with SQLDisconnect.
        ASSERT_EQ(SQLFreeConnect(dbc), SQL_SUCCESS);
        ASSERT_EQ(SQLAllocConnect(env, &dbc), SQL_SUCCESS);
    };
    int serial = 0;
    for (const Path& p : paths) {
        for (size_t size : {18, 32}) {
            SCOPED_TRACE(std::string(p.what) + ", " + std::to_string(size) + " characters");
            // The serial number gives every case a name of its own. The first is "dsn1_" with 13
            // 'n' added to make 18 characters, the second "dsn2_" with 27 to make 32.
            std::string stem = "dsn" + std::to_string(++serial) + "_";
            std::string dsn = stem + std::string(size - stem.size(), 'n');
            FreshConnection();
            AddDataSource(dsn, "127.0.0.1", peer.Service());
            // The peer keeps the frames of all cases, so this case's connect request is at index
            // before and its disconnect follows at before + 1.
            size_t before = peer.Frames().size();
            peer.Then(Send(ConnectReply()));
            ASSERT_EQ(p.connect(dsn), SQL_SUCCESS) << Errors();
            ASSERT_TRUE(peer.WaitForFrames(before + 1));
            // The length counts the elements but not the request code: two bytes for each of the
            // three texts, 6 in all, plus their characters. For the 18-character name that is 6 +
            // 18 + 3 + 2 = 29.
            EXPECT_EQ(ToHex(peer.Frames()[before].bytes), ToHex(U32(static_cast<uint32_t>(6 + dsn.size() + 3 + 2)) +
                                                                U16(5) + Text(dsn) + Text("joe") + Text("pw")));
            peer.Then(Send(Reply(0)));
            ASSERT_EQ(SQLDisconnect(dbc), SQL_SUCCESS) << Errors();
            ASSERT_TRUE(peer.WaitForFrames(before + 2));
        }
        SCOPED_TRACE(std::string(p.what) + ", 33 characters");
        std::string dsn(33, 'n');
        FreshConnection();
        // The long name does get an entry, so the refusal below comes from its length and not from
        // a missing data source.
        AddDataSource(dsn, "127.0.0.1", peer.Service());
        // Earlier cases have already connected, so the count is compared with its value before the
        // call instead of with 0.
        int connections = peer.Connections();
        EXPECT_EQ(p.connect(dsn), SQL_ERROR);
        auto records = Records(env, dbc, nullptr);
        ASSERT_EQ(records.size(), 1u) << Describe(records);
        EXPECT_EQ(records[0].state, "S1090");
        EXPECT_EQ(records[0].native, 3047);
        EXPECT_EQ(records[0].message, "[QTX][Vorda ODBC Client]data source name too long (more than 32 characters)");
        EXPECT_EQ(peer.Connections(), connections) << "nothing is sent";
    }
}

}  // namespace
