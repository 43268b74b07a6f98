// What the injection tests share: one fake server for the whole program, a
// data source naming it, message boxes counted instead of sent to syslog,
// and one run of a scenario with its leak check.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "fake_server.h"
#include "support/files.h"
#include "session.h"

namespace vrel {

struct RunResult {
    std::vector<std::string> problems;
    long leaked = 0;        // driver allocations the run did not give back
    bool hitArmed = false;  // the armed allocation failure happened
    bool failed = false;    // some call differed from a clean run
    size_t replies = 0;     // replies the server sent or cut
};

class ReliabilityTest : public ::testing::TestWithParam<NamedScenario> {
protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();

    // Runs the scenario once with the failure armed at allocation n (0: none)
    // and the cut applied; every handle is freed before it returns.
    RunResult RunOnce(const Expectation& expectation, unsigned long n, const Cut& cut = Cut());

    static FakeServer* server;
    static std::string dataSource;
    // The same server with Encrypt=Verify and the test CA, for the
    // scenarios over TLS.
    static std::string tlsDataSource;
    static vtest::TempDir* files;
};

std::string ScenarioName(const ::testing::TestParamInfo<NamedScenario>& info);

}  // namespace vrel
