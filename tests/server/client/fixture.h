// A vordad of its own for each test, and a connected client on it.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "support/vordad_process.h"
#include "client/test_client.h"

namespace vtest {

class ServerFixture : public ::testing::Test {
protected:
    void SetUp() override {
        server_ = std::make_unique<VordadProcess>(ExtraArgs());
        ASSERT_TRUE(server_->Started()) << "vordad did not start: " << server_->LogText();
        ASSERT_TRUE(client_.Start(server_->Port()));
    }
    void TearDown() override {
        client_.Close();
        // A clean stop: every session ended, the database closed, exit 0
        // (a sanitizer build also fails the exit status on a leak).
        EXPECT_EQ(server_->Stop(), 0) << server_->LogText();
    }
    virtual std::vector<std::string> ExtraArgs() { return {}; }

    // Direct execution that must succeed.
    void Exec(const std::string& sql) {
        uint32_t id = client_.AllocStatement();
        ASSERT_NE(id, 0u);
        ASSERT_EQ(client_.ExecDirect(id, sql), 0) << sql << ": " << client_.Error(id).text;
        ASSERT_EQ(client_.FreeStatement(id, 1), 0);
    }

    std::unique_ptr<VordadProcess> server_;
    TestClient client_;
};

}  // namespace vtest
