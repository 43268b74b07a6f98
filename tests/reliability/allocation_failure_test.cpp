// Every allocation of every scenario fails once: the run for n fails the
// nth allocation, for n = 1, 2, ... until a run no longer reaches n. Each
// failing call reports the memory record (or nothing), no later call
// crashes, and freeing the handles gives back everything the run took.
#include <cstdio>

#include "base/memory.h"
#include "reliability_fixture.h"

namespace vrel {
namespace {

// A clean run of a scenario allocates far fewer than this; reaching it
// means the sweep no longer ends.
constexpr unsigned long kMaxAllocations = 20000;

const Expectation kMemory = {
    // 01S01: a rowset whose next block could not be asked for, its row
    // marked (with the memory record).
    {"S1001", "S1000/3008", "01S01"},
    // What a failed step leaves behind for the steps after it: no
    // connection (the transport reports the closed socket), no statement,
    // no result set, a data-at-execution sequence that never began, a
    // rowset cut short at its failed row.
    {"S1001", "S1000/3008", "08S01", "08002", "S1010", "24000", "S1002", "01004", "01S01"},
};

using AllocationFailure = ReliabilityTest;

TEST_P(AllocationFailure, EveryAllocationFailsOnce) {
    RunResult clean = RunOnce(kMemory, 0);
    ASSERT_TRUE(clean.problems.empty()) << clean.problems[0];
    ASSERT_EQ(clean.leaked, 0);
    ASSERT_FALSE(clean.failed);

    unsigned long n = 1;
    for (; n <= kMaxAllocations; ++n) {
        RunResult run = RunOnce(kMemory, n);
        for (const std::string& problem : run.problems)
            ADD_FAILURE() << "allocation " << n << ": " << problem;
        EXPECT_EQ(run.leaked, 0) << "allocation " << n;
        if (!run.hitArmed || HasFailure())
            break;
    }
    EXPECT_LE(n, kMaxAllocations);
    printf("%s: %lu runs, allocations 1 to %lu failed in turn\n", GetParam().name, n, n - 1);
}

INSTANTIATE_TEST_SUITE_P(Scenarios, AllocationFailure, ::testing::ValuesIn(Scenarios()), ScenarioName);

}  // namespace
}  // namespace vrel
