// What the transport and exchange tests share: captured message boxes and
// a trace log written to a temporary file.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "base/trace.h"
#include "platform/message_box.h"
#include "support/files.h"

namespace vpeer {

struct CapturedBox {
    std::string caption;
    std::string text;
};

class PeerTest : public testing::Test {
protected:
    void SetUp() override {
        vordo::SetMessageBoxHook(&PeerTest::Capture, &boxes);
        logPath = dir.File("trace.log");
    }
    void TearDown() override {
        StopTrace();
        vordo::SetMessageBoxHook(nullptr, nullptr);
    }

    void StartTrace(const char* mode) { vordo::TraceSetMode(mode, fopen(logPath.c_str(), "a")); }
    void StopTrace() { vordo::TraceSetMode("", nullptr); }
    // The log so far (the trace is flushed line by line).
    std::string Log() const { return vtest::FileExists(logPath) ? vtest::ReadFile(logPath) : std::string(); }
    bool Logged(const std::string& text) const { return Log().find(text) != std::string::npos; }

    static void Capture(void* context, const char* caption, const char* text) {
        static_cast<std::vector<CapturedBox>*>(context)->push_back({caption, text});
    }

    vtest::TempDir dir;
    std::string logPath;
    std::vector<CapturedBox> boxes;
};

}  // namespace vpeer
