// vordad as a program: its help, its refusals, both stop signals.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>

#include "support/vordad_process.h"
#include "client/test_client.h"

namespace vtest {
namespace {

// Runs vordad with args; its exit status and standard output.
int RunVordad(const std::string& args, std::string& output) {
    std::string command = std::string(VORDO_VORDAD_PATH) + " " + args + " 2>/dev/null";
    FILE* p = popen(command.c_str(), "r");
    if (!p)
        return -1;
    char buffer[512];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, p)) > 0)
        output.append(buffer, n);
    int status = pclose(p);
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
    for (const std::string& args : {std::string("--bogus"), std::string("--port 70000"),
                                    "--port 0 --listen no.such.host.invalid --database " + dir.File("a.db"),
                                    "--port 0 --database " + dir.path() + "/missing/dir/b.db"}) {
        std::string ignored;
        EXPECT_NE(RunVordad(args, ignored), 0) << args;
    }
}

TEST(CommandLine, BothStopSignalsStopCleanly) {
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
