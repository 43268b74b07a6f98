// Facts vordad states in many places, each checked against every place:
// the record of a request naming a statement the session does not have,
// whatever the request; the once-a-second rule of the lines of a flood.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

#include "client/fixture.h"
#include "server_log.h"
#include "wire/message_catalogue.h"

namespace {

using vtest::ServerRecord;

// Requests whose statement id names no statement: none of them is an
// unknown statement, on purpose or by its own reading of the id.
bool NotAboutTheStatement(uint16_t code) {
    return code == vordo::ErrorRequest::kCode       // reads the record left
           || code == vordo::CancelRequest::kCode;  // only on a connection of its own
}

class UnknownStatement : public vtest::ServerFixture {};

// Every request that names a statement fails the same way for one the
// session never had: one record, the same state, number and text.
TEST_F(UnknownStatement, EveryRequestNamingOneFailsWithTheSameRecord) {
    constexpr uint32_t kNone = 424242;
    const std::string expected = "statement " + std::to_string(kNone) + " does not exist in this session";
    size_t count = 0, checked = 0;
    const vordo::MessageLayout* layouts = vordo::MessageLayouts(count);
    for (size_t i = 0; i < count; ++i) {
        const vordo::MessageLayout& layout = layouts[i];
        if (layout.header.count == 0 || layout.header.ids[0] != vordo::Eid::statementId ||
            NotAboutTheStatement(layout.code))
            continue;
        std::unique_ptr<vordo::CQMessage> request(vordo::CreateMessage(layout.code));
        ASSERT_NE(request, nullptr) << layout.className;
        request->statementId()->value = kNone;
        EXPECT_EQ(client_.Exchange(*request), -1) << layout.className;
        ServerRecord record = client_.Error(kNone);
        EXPECT_EQ(record.sqlstate, "S1000") << layout.className;
        EXPECT_EQ(record.native, 0) << layout.className;
        EXPECT_EQ(record.text, expected) << layout.className;
        ++checked;
    }
    EXPECT_GE(checked, 16u) << "the catalogue lost the requests that name a statement";
}

// A clock the test moves.
struct FakeClock {
    vordad::LineThrottle::Clock::time_point now{};
    void Advance(int ms) { now += std::chrono::milliseconds(ms); }
};

TEST(LineThrottle, ALineAtMostOnceASecondWithTheCountMissedSince) {
    FakeClock clock;
    vordad::LineThrottle throttle([&clock] { return clock.now; });
    struct Step {
        int advanceMs;
        bool due;
        unsigned long long missed;  // when due
    } const steps[] = {
        {0, true, 0},     // the first line goes at once
        {0, false, 0},    // then nothing within the second
        {300, false, 0},  //
        {699, false, 0},  // 999 ms after the line
        {1, true, 3},     // a second after it: the three not logged
        {1500, true, 0},  // a quiet second: none missed
        {10, false, 0},   //
        {5000, true, 1},  // however long after, the count since the line
    };
    int at = 0;
    for (const Step& step : steps) {
        clock.Advance(step.advanceMs);
        at += step.advanceMs;
        unsigned long long missed = 99;
        EXPECT_EQ(throttle.Due(missed), step.due) << "at " << at << " ms";
        if (step.due) {
            EXPECT_EQ(missed, step.missed) << "at " << at << " ms";
        }
    }
}

}  // namespace
