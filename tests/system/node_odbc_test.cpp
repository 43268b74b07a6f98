// Node's odbc package (npm, built with node-gyp against unixODBC; installed
// by scripts/bootstrap into the cache folder) running
// tests/system/clients/node_client.js against a real vordad, one part of
// the script per case.
#include <gtest/gtest.h>

#include <string>

#include "support/client_programs.h"
#include "support/commands.h"
#include "support/system_fixture.h"

namespace {

const std::string kNodeModules = VORDO_CACHE_DIR "/node/node_modules";

class NodeOdbc : public vtest::SystemFixture, public testing::WithParamInterface<const char*> {
protected:
    void SetUp() override {
        if (!vtest::Succeeds("NODE_PATH='" + kNodeModules + "' node -e \"require('odbc')\""))
            GTEST_SKIP() << "no node with the odbc package in " << kNodeModules << " (scripts/bootstrap)";
        SystemFixture::SetUp();
    }
};

TEST_P(NodeOdbc, Part) {
    std::string part = GetParam();
    auto [code, output] =
        vtest::RunCommand(vtest::SanitizerPrefix() + "NODE_PATH='" + kNodeModules +
                          "' timeout 60 node '" VORDO_SOURCE_DIR "/tests/system/clients/node_client.js' 'DSN=" + dsn +
                          ";UID=demo;PWD=secret' " + part + " 2>&1");
    EXPECT_EQ(code, 0) << output;
    EXPECT_EQ(output, "node " + part + ": ok\n");
}

INSTANTIATE_TEST_SUITE_P(Node, NodeOdbc, testing::Values("rows", "transactions", "parameters", "prepared", "fetchsize"),
                         [](const testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

}  // namespace
