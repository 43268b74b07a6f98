// The call frame as the boundary of what a call throws: a throw from the
// entry line, from making a wide call's arguments or from the work ends in
// the frame as the handle's record (out of memory as S1001, anything else as
// the internal error), the call returns SQL_ERROR, and nothing reaches the
// caller. An unknown handle stays SQL_INVALID_HANDLE whatever throws.
#include <gtest/gtest.h>

#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/api_frame.h"
#include "core/call_lock.h"
#include "support/files.h"

using namespace vordo;

namespace {

struct TestHandle : HandleObject {
    static constexpr HandleKind kHandleKind = HandleKind::Statement;
};

enum class Stage { Arguments, Entry, Work };
enum class Throw { BadAlloc, RuntimeError, Integer };

[[noreturn]] void Raise(Throw what) {
    switch (what) {
    case Throw::BadAlloc: throw std::bad_alloc();
    case Throw::RuntimeError: throw std::runtime_error("step failed");
    case Throw::Integer: throw 7;
    }
    throw 0;
}

struct Record {
    std::string state;
    int32_t native;
    std::string text;
};

const Record kMemoryRecord{"S1001", 3008, "memory allocation failure"};
const Record kInternalRecord{"S1000", 3028, "internal error"};

struct Case {
    const char* name;
    Stage stage;
    Throw what;
    Record record;
};

const Case kCases[] = {
    {"bad_alloc in the work", Stage::Work, Throw::BadAlloc, kMemoryRecord},
    {"runtime_error in the work", Stage::Work, Throw::RuntimeError, kInternalRecord},
    {"an int in the work", Stage::Work, Throw::Integer, kInternalRecord},
    {"bad_alloc in the entry line", Stage::Entry, Throw::BadAlloc, kMemoryRecord},
    {"runtime_error in the entry line", Stage::Entry, Throw::RuntimeError, kInternalRecord},
    {"bad_alloc making the arguments", Stage::Arguments, Throw::BadAlloc, kMemoryRecord},
    {"an int making the arguments", Stage::Arguments, Throw::Integer, kInternalRecord},
};

class CallFrame : public testing::TestWithParam<Case> {
protected:
    void SetUp() override {
        std::lock_guard<std::mutex> registry(RegistryMutex());
        RegisterHandle(&handle, HandleKind::Statement, &lock);
        // The entry line runs only when the trace is on.
        TraceSetMode("A2", fopen(dir.File("trace.log").c_str(), "a"));
    }
    void TearDown() override { TraceSetMode("", nullptr); }

    std::vector<Record> Records() {
        std::vector<Record> records;
        for (ErrorData* r = handle.errors.Head(); r; r = ErrorList::NextOf(r))
            records.push_back({r->state.Text(), r->codes, r->text.Text()});
        return records;
    }

    // One call through the frame, throwing at the case's stage; the work,
    // when it runs, first leaves a record of its own.
    SQLRETURN Call(const void* target, const Case& c) {
        workRan = false;
        auto work = [&](TestHandle& h) {
            workRan = true;
            VORDO_PUSH(h, SQL_SUCCESS_WITH_INFO, diag::kDataTruncated);
            if (c.stage == Stage::Work)
                Raise(c.what);
            return SQL_SUCCESS;
        };
        auto entry = [&] {
            if (c.stage == Stage::Entry)
                Raise(c.what);
        };
        if (c.stage != Stage::Arguments)
            return ApiCall<TestHandle>(target, entry, work);
        return ApiCallWith<TestHandle>(
            target, [&]() -> int { Raise(c.what); }, [](int) {}, [&](TestHandle& h, int) { return work(h); });
    }

    vtest::TempDir dir;
    CallLock lock;  // declared before the handle, which leaves the table through it
    TestHandle handle;
    bool workRan = false;
};

TEST_P(CallFrame, AThrowIsTheHandlesRecordAndSqlError) {
    const Case& c = GetParam();
    VORDO_PUSH(handle, SQL_ERROR, diag::kCommunication);  // an earlier call's: cleared
    ASSERT_EQ(Call(&handle, c), SQL_ERROR);
    std::vector<Record> records = Records();
    // A work that threw keeps what it queued before; a throw before the work
    // leaves it undone.
    EXPECT_EQ(workRan, c.stage == Stage::Work);
    ASSERT_EQ(records.size(), c.stage == Stage::Work ? 2u : 1u);
    const Record& last = records.back();
    EXPECT_EQ(last.state, c.record.state);
    EXPECT_EQ(last.native, c.record.native);
    EXPECT_EQ(last.text, c.record.text);
}

TEST_P(CallFrame, AnUnknownHandleIsInvalidWhateverThrows) {
    int other = 0;
    EXPECT_EQ(Call(&other, GetParam()), SQL_INVALID_HANDLE);
    EXPECT_FALSE(workRan);
    EXPECT_TRUE(Records().empty());
}

INSTANTIATE_TEST_SUITE_P(Throws, CallFrame, testing::ValuesIn(kCases), [](const testing::TestParamInfo<Case>& info) {
    std::string name;
    for (const char* p = info.param.name; *p; ++p)
        name += isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    return name;
});

// The frame of what runs without a handle's lock: a throw is SQL_ERROR and
// no record anywhere; what the work returns passes unchanged.
TEST(UnlockedCall, AThrowIsSqlErrorAndAResultPasses) {
    EXPECT_EQ(UnlockedCall([]() -> SQLRETURN { throw std::bad_alloc(); }), SQL_ERROR);
    EXPECT_EQ(UnlockedCall([]() -> SQLRETURN { throw std::logic_error("no"); }), SQL_ERROR);
    EXPECT_EQ(UnlockedCall([] { return SQL_NO_DATA_FOUND; }), SQL_NO_DATA_FOUND);
}

}  // namespace
