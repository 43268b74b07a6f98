// The hostile clients again, over TLS: handshakes that stall or trickle
// cost the lobby no wait and the server little memory, huge announcements
// inside TLS cost nothing more than outside, and a TLS client that stops
// reading is released by the send deadline. Counts and times are bounded;
// the figures measured are printed.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "client/test_certificate.h"
#include "client/test_client.h"
#include "hostile/hostile_support.h"
#include "support/vordad_process.h"

namespace vtest {
namespace {

using Clock = std::chrono::steady_clock;

class HostileTls : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(cert_.Made()) << cert_.output; }
    std::unique_ptr<VordadProcess> Serve(std::vector<std::string> more = {}) {
        std::vector<std::string> args = cert_.Args();
        args.insert(args.end(), more.begin(), more.end());
        auto server = std::make_unique<VordadProcess>(args);
        EXPECT_TRUE(server->Started()) << server->LogText();
        return server;
    }
    std::unique_ptr<TestClient> Secure() {
        auto c = std::make_unique<TestClient>();
        c->UseTls(cert_.cert, "localhost");
        return c;
    }
    TestCertificate cert_;
};

// Handshakes stalled after the client's hello hold the server's TLS state
// for each; 30 of them, and then 500, against the pre-login bound of the
// plain clients' test (64 MiB for 30 announcements of 60 MiB).
TEST_F(HostileTls, StalledHandshakesCostLittleMemoryAndAreEndedInTime) {
    RaiseDescriptorLimit(1200);
    auto server = Serve({"--login-timeout", "5"});
    auto bystander = Secure();
    ASSERT_TRUE(bystander->Start(server->Port())) << bystander->TlsError();
    long before = server->PeakMemoryKb();
    size_t total = 0;
    for (int count : {30, 500}) {
        std::vector<std::unique_ptr<TestClient>> stalled;
        for (int i = 0; i < count; ++i) {
            stalled.push_back(std::make_unique<TestClient>());
            stalled.back()->UseTls();
            ASSERT_TRUE(stalled.back()->OpenTcp(server->Port())) << i;
            ASSERT_TRUE(stalled.back()->SendClientHello()) << i;
        }
        // Each has had its server flight: the server's state is complete.
        auto until = Clock::now() + std::chrono::seconds(30);
        for (auto& s : stalled)
            while (s->Unread() == 0 && Clock::now() < until)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));  // polled: nothing signals it
        for (size_t i = 0; i < stalled.size(); ++i)
            ASSERT_GT(stalled[i]->Unread(), 0u) << "no server flight for handshake " << i << " of " << count;
        double answer = TimedAnswer(*bystander);
        auto fresh = Secure();
        ASSERT_TRUE(fresh->Start(server->Port())) << fresh->TlsError();
        long peak = server->PeakMemoryKb();
        printf(
            "%d stalled TLS handshakes: peak %ld KiB (%ld KiB at the start, %.1f KiB each), bystander answered "
            "in %.3f s\n",
            count, peak, before, static_cast<double>(peak - before) / count, answer);
#if !defined(__SANITIZE_ADDRESS__)  // its redzones and quarantine multiply OpenSSL's many small blocks
        EXPECT_LT(peak - before, 64L * 1024) << count;
#endif
        total += static_cast<size_t>(count);
        for (auto& s : stalled)
            EXPECT_TRUE(s->ReadUntilClosed());
        EXPECT_TRUE(WaitForCount(*server, "failed: not finished before the login deadline", total))
            << server->LogText().substr(0, 2000);
    }
    bystander->Close();
    EXPECT_EQ(server->Stop(), 0) << server->LogText().substr(0, 2000);
}

// Clients trickling their hello a byte at a time keep the lobby busy for
// none of its waits: a bystander and a new TLS client are served while
// they trickle, and each trickler is ended by the login deadline.
TEST_F(HostileTls, TrickledHandshakesDoNotBlockTheLobby) {
    constexpr int kTricklers = 100;
    RaiseDescriptorLimit(2 * kTricklers + 128);
    auto server = Serve({"--login-timeout", "2"});
    auto bystander = Secure();
    ASSERT_TRUE(bystander->Start(server->Port())) << bystander->TlsError();
    std::string hello = ClientHelloBytes();
    ASSERT_GT(hello.size(), 100u);
    std::vector<std::unique_ptr<TestClient>> tricklers;
    for (int i = 0; i < kTricklers; ++i) {
        tricklers.push_back(std::make_unique<TestClient>());
        ASSERT_TRUE(tricklers.back()->Open(server->Port())) << i;
    }
    double worst = 0, worstNew = 0;
    for (size_t at = 0; at < 12; ++at) {
        for (auto& t : tricklers)
            t->SendRaw(&hello[at], 1);  // a closed one fails, and that is all
        worst = std::max(worst, TimedAnswer(*bystander));
        auto start = Clock::now();
        auto fresh = Secure();
        ASSERT_TRUE(fresh->Start(server->Port())) << "byte " << at << ": " << fresh->TlsError();
        TimedAnswer(*fresh);
        worstNew = std::max(worstNew, std::chrono::duration<double>(Clock::now() - start).count());
        // The trickle's pace: twelve bytes outlast the login deadline.
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
    }
    printf("%d trickled TLS hellos: slowest answer %.3f s to the bystander, %.3f s to a new TLS client\n", kTricklers,
           worst, worstNew);
    for (auto& t : tricklers)
        EXPECT_TRUE(t->ReadUntilClosed());
    EXPECT_TRUE(WaitForCount(*server, "failed: not finished before the login deadline", kTricklers))
        << server->LogText().substr(0, 2000);
    bystander->Close();
    EXPECT_EQ(server->Stop(), 0) << server->LogText().substr(0, 2000);
}

// Inside TLS the login block's frame limit holds as outside: 30 TLS
// clients announcing 60 MiB before the login are ended, and cost nothing.
TEST_F(HostileTls, HugeAnnouncementsInsideTlsCostNothing) {
    constexpr int kClients = 30;
    auto server = Serve();
    long before = server->PeakMemoryKb();
    std::vector<std::unique_ptr<TestClient>> clients;
    for (int i = 0; i < kClients; ++i) {
        clients.push_back(Secure());
        TestClient& c = *clients.back();
        ASSERT_TRUE(c.Open(server->Port())) << c.TlsError();
        ASSERT_EQ(c.Login(), 0);
        std::string frame = LE32(60u * 1024 * 1024) + LE16(5) + std::string(1000, 'x');
        ASSERT_TRUE(c.SendRaw(frame.data(), frame.size()));
    }
    EXPECT_TRUE(WaitForCount(*server, "exceeds the limit of 4096 bytes before the login", kClients))
        << server->LogText().substr(0, 2000);
    long peak = server->PeakMemoryKb();
    printf("30 TLS announcements of 60 MiB before the login: peak %ld KiB (%ld KiB at the start)\n", peak, before);
    EXPECT_LT(peak - before, 64L * 1024);
    clients.clear();
    EXPECT_EQ(server->Stop(), 0) << server->LogText().substr(0, 2000);
}

// A TLS client that asks for a large reply and reads none of it.
TEST_F(HostileTls, ATlsClientThatStopsReadingIsReleasedByTheSendDeadline) {
    auto server = Serve({"--send-timeout", "1"});
    auto reader = Secure();
    ASSERT_TRUE(reader->Start(server->Port())) << reader->TlsError();
    uint32_t id = reader->AllocStatement();
    ASSERT_NE(id, 0u);
    ASSERT_EQ(reader->ExecDirect(id, "SELECT randomblob(30000000)"), 0) << reader->Error(id).text;
    vordo::FetchRequest fetch;
    fetch.statementId()->value = id;
    fetch.columnNumberVector()->SetCount(1);
    fetch.columnNumberVector()->SetAt(1, 0);
    ASSERT_TRUE(reader->Send(fetch));
    EXPECT_TRUE(server->WaitForLog("did not take its reply within 1 seconds")) << server->LogText();
    auto bystander = Secure();
    ASSERT_TRUE(bystander->Start(server->Port())) << bystander->TlsError();
    TimedAnswer(*bystander);
    reader->Close();
    EXPECT_EQ(server->Stop(), 0) << server->LogText();
}

}  // namespace
}  // namespace vtest
