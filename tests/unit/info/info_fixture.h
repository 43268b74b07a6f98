// A registered environment with one connection, and the helpers the
// information tests share: the last record of the connection and a trace
// capture.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "connect/connection.h"
#include "connect/environment.h"
#include "base/trace.h"
#include "support/files.h"

namespace vinfo {

class InfoTest : public testing::Test {
protected:
    void SetUp() override {
        env = new vordo::Environment;
        vordo::TheDriver().AddEnvironment(env);
        conn = new vordo::Connection;
        conn->environment = env;
        env->AddConnection(conn);
    }
    void TearDown() override { vordo::TheDriver().RemoveEnvironment(env); }

    struct Record {
        std::string state;
        int32_t native = 0;
        std::string text;
    };
    // The newest record of the connection, or an empty one.
    Record LastRecord() {
        vordo::ErrorData* e = conn->errors.Last();
        if (!e)
            return {};
        return {e->state.Text(), e->codes, e->text.Text()};
    }
    size_t RecordCount() const { return conn->errors.Count(); }

    vordo::Environment* env = nullptr;
    vordo::Connection* conn = nullptr;
};

// Runs body with category A traced at level 2; returns what was written.
template <class Body>
std::string TracedA2(Body body) {
    vtest::TempDir dir;
    std::string path = dir.File("trace.log");
    vordo::TraceSetMode("A2", fopen(path.c_str(), "a"));
    body();
    vordo::TraceSetMode("", nullptr);
    return vtest::ReadFile(path);
}

}  // namespace vinfo
