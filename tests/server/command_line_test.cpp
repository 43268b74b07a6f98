// vordad as a program: its help, its refusals, both stop signals.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>
#include <vector>

#include "options.h"
#include "support/vordad_process.h"
#include "client/test_client.h"

namespace vtest {
namespace {

// Runs vordad with args; its exit status and standard output.
int RunVordad(const std::string& args, std::string& output) {
    // The command goes through the shell, so args is split at its spaces and an argument holding
    // one would need quoting.
    std::string command = std::string(VORDO_VORDAD_PATH) + " " + args + " 2>/dev/null";
    FILE* p = popen(command.c_str(), "r");
    if (!p)
        return -1;
    char buffer[512];
    size_t n;
    // Reads to the end of the output before pclose, so that the program is not cut off while it
    // still writes.
    while ((n = fread(buffer, 1, sizeof buffer, p)) > 0)
        output.append(buffer, n);
    int status = pclose(p);
    // A run ended by a signal gives -1, as a failed popen does, so neither can pass for exit
    // status 0.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(CommandLine, HelpAndRefusals) {
    std::string out;
    EXPECT_EQ(RunVordad("--help", out), 0);
    EXPECT_NE(out.find("--database FILE"), std::string::npos);
    EXPECT_NE(out.find("5480"), std::string::npos);
    EXPECT_NE(out.find("--tls-cert FILE"), std::string::npos);
    EXPECT_NE(out.find("vordad cert --cert FILE --key FILE"), std::string::npos);
    TempDir dir;
    // One refusal of each kind: an unknown option, a port above 65535, a frame limit below its
    // minimum of 1024, a host name under the reserved .invalid domain, and a database in a
    // directory that does not exist. Port 0 lets the system pick a free port, so the last two
    // cannot fail over a port in use.
    for (const std::string& args :
         {std::string("--bogus"), std::string("--port 70000"), std::string("--max-login-frame 100"),
          "--port 0 --listen no.such.host.invalid --database " + dir.File("a.db"),
          "--port 0 --database " + dir.path() + "/missing/dir/b.db"}) {
        std::string ignored;
        EXPECT_NE(RunVordad(args, ignored), 0) << args;
    }
}

// The bounds an operator sets: each option's value in its field, or its
// refusal naming the value and the range.
struct LimitCase {
    const char* option;
    const char* value;   // null: none given
    long long expected;  // -1: refused
};

// Every name but the first two falls through to the stop timeout, so a further option in the table
// below needs its own branch here.
long long LimitField(const vordad::ServerOptions& o, const std::string& option) {
    if (option == "--max-waiting-logins")
        return o.maxWaitingLogins;
    if (option == "--max-login-frame")
        return o.maxLoginFrame;
    return o.stopTimeoutSeconds;
}

TEST(CommandLine, TheLimitOptions) {
    vordad::ServerOptions defaults;
    EXPECT_EQ(defaults.maxWaitingLogins, 1024u);
    EXPECT_EQ(defaults.maxLoginFrame, 4096u);
    EXPECT_EQ(defaults.stopTimeoutSeconds, 10);
    // Each range is tried at both ends and one step outside them, as 1024 and 1048576 against 1023
    // and 1048577. The other refusals are trailing text, an empty value, a missing one, and a
    // number too large for 64 bits.
    const LimitCase kCases[] = {
        {"--max-waiting-logins", "1", 1},
        {"--max-waiting-logins", "65536", 65536},
        {"--max-waiting-logins", "0", -1},
        {"--max-waiting-logins", "65537", -1},
        {"--max-waiting-logins", "2x", -1},
        {"--max-waiting-logins", "", -1},
        {"--max-login-frame", "1024", 1024},
        {"--max-login-frame", "1048576", 1048576},
        {"--max-login-frame", "1023", -1},
        {"--max-login-frame", "1048577", -1},
        {"--max-login-frame", "-4096", -1},
        {"--max-login-frame", nullptr, -1},
        {"--stop-timeout", "0", 0},
        {"--stop-timeout", "3600", 3600},
        {"--stop-timeout", "-1", -1},
        {"--stop-timeout", "3601", -1},
        {"--stop-timeout", "99999999999999999999", -1},
    };
    for (const LimitCase& c : kCases) {
        std::vector<std::string> args = {"vordad", c.option};
        if (c.value)
            args.push_back(c.value);
        std::vector<char*> argv;
        // The pointers lead into the strings of args, so args must be complete before this loop
        // and stay unchanged until ParseOptions returns.
        for (std::string& a : args)
            argv.push_back(a.data());
        vordad::ServerOptions o;
        std::string message;
        vordad::ParseResult r = vordad::ParseOptions(static_cast<int>(argv.size()), argv.data(), o, message);
        std::string shown = std::string(c.option) + " " + (c.value ? c.value : "(none)");
        // Zero counts as accepted because "--stop-timeout 0" is valid; only -1 stands for a
        // refusal.
        if (c.expected >= 0) {
            ASSERT_EQ(r, vordad::ParseResult::Run) << shown << ": " << message;
            EXPECT_EQ(LimitField(o, c.option), c.expected) << shown;
            continue;
        }
        EXPECT_EQ(r, vordad::ParseResult::Error) << shown;
        // For "--max-login-frame 1023" the message must contain ": 1023 (", the parenthesis
        // opening the range; with no value given it must contain "--max-login-frame needs a
        // value".
        std::string why = c.value ? std::string(": ") + c.value + " (" : std::string(c.option) + " needs a value";
        EXPECT_NE(message.find(why), std::string::npos) << shown << ": " << message;
    }
    std::string usage = vordad::UsageText();
    for (const char* shown : {"--max-waiting-logins N", "--max-login-frame BYTES", "--stop-timeout SECS"})
        EXPECT_NE(usage.find(shown), std::string::npos) << shown;
}

TEST(CommandLine, BothStopSignalsStopCleanly) {
    // Each signal gets a fresh server with a client logged in, so the stop has to end a live
    // session as well. The log is read only after Stop has returned, when the exit status is
    // known.
    for (int signal : {SIGTERM, SIGINT}) {
        VordadProcess server;
        ASSERT_TRUE(server.Started());
        TestClient client;
        ASSERT_TRUE(client.Start(server.Port()));
        EXPECT_EQ(server.Stop(signal), 0) << signal;
        EXPECT_TRUE(client.ReadUntilClosed());
        EXPECT_NE(server.LogText().find("stopped"), std::string::npos);
    }
}

TEST(CommandLine, TheDatabaseIsCreatedWhenMissing) {
    VordadProcess server;
    ASSERT_TRUE(server.Started());
    EXPECT_TRUE(FileExists(server.Dir().File("test.db")));
}

}  // namespace
}  // namespace vtest
