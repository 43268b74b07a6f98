// Helpers of the codec tests: encode and decode single elements against
// byte strings, and capture the trace written meanwhile.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "base/trace.h"
#include "wire/element.h"
#include "wire/status.h"
#include "support/files.h"
#include "support/hex.h"

namespace vcodec {

using vtest::FromHex;
using vtest::ToHex;

// The bytes PutElement writes into a buffer of exactly ElementSize bytes.
inline std::string Encode(vordo::CQElement& element) {
    std::vector<uint8_t> buffer(element.ElementSize());
    vordo::WriteCursor cursor(buffer.data(), buffer.size());
    int status = -1;
    EXPECT_TRUE(element.PutElement(cursor, status));
    EXPECT_FALSE(cursor.Overflowed());
    EXPECT_EQ(cursor.Remaining(), 0u) << "ElementSize and PutElement disagree";
    return std::string(buffer.begin(), buffer.end());
}

struct Decoded {
    bool ok;
    int status;
    size_t consumed;
};

// Decodes from a heap copy of exactly these bytes, so that a read beyond
// them is caught by the address sanitizer.
inline Decoded Decode(vordo::CQElement& element, const std::string& bytes) {
    std::vector<uint8_t> buffer(bytes.begin(), bytes.end());
    uint8_t* data = buffer.empty() ? nullptr : buffer.data();
    vordo::ReadCursor cursor(data, buffer.size());
    int status = -1;
    bool ok = element.GetElement(cursor, status);
    return {ok, status, buffer.size() - cursor.Remaining()};
}

// Runs body with the trace on in the given mode; returns what was written.
template <class Body>
std::string Traced(const char* mode, Body body) {
    vtest::TempDir dir;
    std::string path = dir.File("trace.log");
    vordo::TraceSetMode(mode, fopen(path.c_str(), "a"));
    body();
    vordo::TraceSetMode("", nullptr);
    return vtest::ReadFile(path);
}

// The text parts of the trace lines ("(pid) P2: text" gives "P2: text").
inline std::vector<std::string> TraceTexts(const std::string& log) {
    std::vector<std::string> lines;
    size_t pos = 0;
    while (pos < log.size()) {
        size_t end = log.find('\n', pos);
        if (end == std::string::npos)
            end = log.size();
        std::string line = log.substr(pos, end - pos);
        size_t close = line.find(") ");
        if (!line.empty() && line[0] == '(' && close != std::string::npos)
            lines.push_back(line.substr(close + 2));
        else if (!line.empty())
            lines.push_back(line);
        pos = end + 1;
    }
    return lines;
}

}  // namespace vcodec
