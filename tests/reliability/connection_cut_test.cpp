// The connection breaks inside every reply of every scenario: the server
// closes it after each byte offset of the reply (0 to its whole length)
// and, once per reply, resets it. Each failing call reports the
// communication failure or the record its request makes of a reply that
// never came, and freeing the handles gives back everything.
#include <cstdio>

#include "reliability_fixture.h"

namespace vrel {
namespace {

const Expectation kCut = {
    // "" : the record of an error request whose reply was cut; 01002: the
    // disconnect that released the connection all the same; 01S01: a
    // rowset whose rows before the failed one stay fetched, or whose next
    // block could not come, its row marked (with the failure's own record).
    {"08S01", "08001", "", "01002", "01S01"},
    {"08S01", "08001", "", "01002", "08002", "S1010", "24000", "S1002", "01004", "01S01"},
};

using ConnectionCut = ReliabilityTest;

TEST_P(ConnectionCut, EveryOffsetOfEveryReply) {
    RunResult clean = RunOnce(kCut, 0);
    ASSERT_TRUE(clean.problems.empty()) << clean.problems[0];
    std::vector<std::string> replies;
    for (size_t k = 0; k < clean.replies; ++k)
        replies.push_back(server->ReplyBytes(k));

    size_t runs = 0, bytes = 0;
    for (size_t k = 0; k < replies.size() && !HasFailure(); ++k) {
        bytes += replies[k].size();
        for (size_t offset = 0; offset <= replies[k].size() + 1 && !HasFailure(); ++offset) {
            Cut cut;
            cut.reply = k;
            // One past the whole reply stands for the reset.
            cut.kind = offset > replies[k].size() ? Cut::kReset : Cut::kPartial;
            cut.offset = offset;
            RunResult run = RunOnce(kCut, 0, cut);
            ++runs;
            for (const std::string& problem : run.problems)
                ADD_FAILURE() << "reply " << k << (cut.kind == Cut::kReset ? " reset" : " cut at ") << offset << ": "
                              << problem;
            EXPECT_EQ(run.leaked, 0) << "reply " << k << " offset " << offset;
            // Only the whole reply followed by the close may go unnoticed
            // (when nothing is sent after it).
            if (offset < replies[k].size() || cut.kind == Cut::kReset) {
                EXPECT_TRUE(run.failed) << "no call failed when reply " << k << " was cut at " << offset;
            }
        }
    }
    printf("%s: %zu replies, %zu bytes, %zu runs\n", GetParam().name, replies.size(), bytes, runs);
}

// Over TLS the server's part of the handshake is cut after each of its
// bytes too: the connect fails with its record, nothing later is sent.
// The handshake is the same in every scenario over TLS: the first sweeps it.
TEST_P(ConnectionCut, EveryOffsetOfTheTlsHandshake) {
    const NamedScenario* first = nullptr;
    for (const NamedScenario& s : Scenarios())
        if (s.tls && !first)
            first = &s;
    if (!first || GetParam().name != first->name)
        GTEST_SKIP() << "swept with the first scenario over TLS";
    RunResult clean = RunOnce(kCut, 0);
    ASSERT_TRUE(clean.problems.empty()) << clean.problems[0];
    size_t handshake = server->HandshakeBytes();
    ASSERT_GT(handshake, 0u);
    for (size_t offset = 0; offset < handshake && !HasFailure(); ++offset) {
        Cut cut;
        cut.kind = Cut::kHandshake;
        cut.offset = offset;
        RunResult run = RunOnce(kCut, 0, cut);
        // An ECDSA signature varies in length by a byte or two: this
        // handshake may have ended before the offset.
        if (!run.failed && server->HandshakeBytes() <= offset)
            break;
        for (const std::string& problem : run.problems)
            ADD_FAILURE() << "handshake cut at " << offset << ": " << problem;
        EXPECT_EQ(run.leaked, 0) << "handshake cut at " << offset;
        EXPECT_TRUE(run.failed) << "no call failed when the handshake was cut at " << offset;
        EXPECT_EQ(run.replies, 1u) << "the login was answered after a cut handshake";
    }
    printf("%s: handshake of %zu bytes cut at each\n", GetParam().name, handshake);
}

INSTANTIATE_TEST_SUITE_P(Scenarios, ConnectionCut, ::testing::ValuesIn(Scenarios()), ScenarioName);

}  // namespace
}  // namespace vrel
