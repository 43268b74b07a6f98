/*
 * Runs one scenario against a fake server shared by the suite and gathers its problems, leaked
 * allocations and reply count. Suite set-up creates the server first, because both data sources,
 * plain and TLS, take their port from it. Each run arms the cut, then opens a session on the data
 * source its parameter selects, and reads the leak and reply figures once that session is gone.
 */
#include "reliability_fixture.h"

#include "base/memory.h"
#include "support/tls_certificates.h"
#include "peer/driver_fixture.h"
#include "platform/message_box.h"

namespace vrel {

FakeServer* ReliabilityTest::server = nullptr;
std::string ReliabilityTest::dataSource;
std::string ReliabilityTest::tlsDataSource;
vtest::TempDir* ReliabilityTest::files = nullptr;

namespace {
void IgnoreBox(void*, const char*, const char*) {}
}  // namespace

void ReliabilityTest::SetUpTestSuite() {
    vordo::SetMessageBoxHook(IgnoreBox, nullptr);
    server = new FakeServer;
    dataSource = vpeer::FreshDataSourceName("reliability");
    vpeer::AddDataSource(dataSource, "127.0.0.1", server->Service(), "Extensions = No\n");
    files = new vtest::TempDir;
    std::string ca = files->File("ca.pem");
    vtest::WriteFile(ca, vtest::Certificates().ca.certificate);
    tlsDataSource = vpeer::FreshDataSourceName("reliability-tls");
    vpeer::AddDataSource(tlsDataSource, "127.0.0.1", server->Service(),
                         "Extensions = No\nEncrypt = Verify\nTLSCAFile = " + ca + "\n");
}

void ReliabilityTest::TearDownTestSuite() {
    delete server;
    server = nullptr;
    delete files;
    files = nullptr;
    vordo::SetMessageBoxHook(nullptr, nullptr);
}

RunResult ReliabilityTest::RunOnce(const Expectation& expectation, unsigned long n, const Cut& cut) {
    RunResult result;
    if (!server->Prepare(cut, GetParam().tls)) {
        result.problems.push_back("the previous run left its connection open");
        return result;
    }
    // The baseline precedes the session and the difference follows its destruction, so allocations
    // the session itself gives back do not count as leaks.
    long before = vordo::LiveAllocations();
    {
        Session session(GetParam().tls ? tlsDataSource : dataSource, expectation);
        vordo::ArmAllocationFailure(n);
        GetParam().run(session);
        session.Free();
        // Read before disarming. With n = 5 and a count of 7 this is true; with n = 0 it stays
        // false.
        result.hitArmed = n != 0 && vordo::AllocationCount() >= n;
        vordo::ArmAllocationFailure(0);
        result.problems = session.problems();
        result.failed = session.failed();
    }
    result.leaked = vordo::LiveAllocations() - before;
    result.replies = server->Replies();
    return result;
}

std::string ScenarioName(const ::testing::TestParamInfo<NamedScenario>& info) {
    std::string name;
    for (const char* p = info.param.name; *p; ++p)
        name += *p == ' ' ? '_' : *p;
    return name;
}

}  // namespace vrel
