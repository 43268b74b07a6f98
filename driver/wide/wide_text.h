// The wide entry points' two conversions: a text argument from UTF-16 to the
// UTF-8 the narrow functions take, and a narrow function's text output back
// into the application's UTF-16 buffer.
#pragma once

#include <cstddef>
#include <cstdint>

#include <sql.h>
#include <sqlucode.h>

namespace vordo {

class HandleObject;

// One text argument, length in characters or SQL_NTS. A null text stays
// null; a negative length other than SQL_NTS reaches the narrow function
// as it came, so that it refuses it as it refuses a narrow one.
class WideArg {
public:
    WideArg(const SQLWCHAR* text, SQLINTEGER length) { Convert(text, length); }
    // A null text, for an array converted one by one.
    WideArg() = default;
    ~WideArg();
    WideArg(const WideArg&) = delete;
    WideArg& operator=(const WideArg&) = delete;

    // SQL_SUCCESS, or SQL_ERROR with the record of a text that is not
    // UTF-16 or did not fit in memory.
    SQLRETURN Check(HandleObject& handle) const;
    bool Ok() const { return state_ == State::Ok; }

    const SQLCHAR* Text() const { return reinterpret_cast<const SQLCHAR*>(text_); }
    SQLCHAR* MutableText() const { return reinterpret_cast<SQLCHAR*>(text_); }
    // Bytes for a SQLINTEGER length; a SQLSMALLINT one is SQL_NTS past its
    // range (the UTF-8 can be three times as long as the units).
    SQLINTEGER Length() const { return length_; }
    SQLSMALLINT ShortLength() const {
        return length_ > INT16_MAX ? SQLSMALLINT(SQL_NTS) : static_cast<SQLSMALLINT>(length_);
    }

    // Converts the text into an argument that holds none yet.
    void Convert(const SQLWCHAR* text, SQLINTEGER length);

private:
    enum class State : uint8_t { Ok, Invalid, NoMemory };
    char* text_ = nullptr;
    SQLINTEGER length_ = SQL_NTS;
    State state_ = State::Ok;
    char inline_[128];
};

// Room for any text a narrow function reports through a SQLSMALLINT length.
class NarrowOut {
public:
    NarrowOut();
    ~NarrowOut();
    NarrowOut(const NarrowOut&) = delete;
    NarrowOut& operator=(const NarrowOut&) = delete;

    bool Ok() const { return data_ != nullptr; }
    SQLCHAR* Buffer() const { return reinterpret_cast<SQLCHAR*>(data_); }
    static constexpr SQLSMALLINT kSize = INT16_MAX;
    SQLSMALLINT* Length() { return &length_; }
    // The text the narrow function stored (it always terminates it).
    const char* Text() const { return data_; }
    size_t TextLength() const;

private:
    char* data_ = nullptr;
    SQLSMALLINT length_ = 0;
};

enum class LengthUnit : uint8_t { Characters, Bytes };

// The result of a wide output: whether it was cut.
struct WideStore {
    bool truncated;
};

// Converts text (n bytes of UTF-8) into buffer of room units, NUL
// included; the whole text's length to *lengthOut in unit (clamped to the
// SQLSMALLINT range).
WideStore StoreWideText(const char* text, size_t n, void* buffer, size_t room, SQLSMALLINT* lengthOut, LengthUnit unit);

// The same for a narrow function's result rc: on success the text goes
// out, and a cut one queues "01004" and makes the call
// SQL_SUCCESS_WITH_INFO. bufferLength counts unit; errors pass unchanged.
SQLRETURN FinishWideText(HandleObject& handle, SQLRETURN rc, const NarrowOut& narrow, void* buffer, SQLLEN bufferLength,
                         SQLSMALLINT* lengthOut, LengthUnit unit);

// The wide form of a narrow character SQL type; others unchanged.
SQLSMALLINT WideSqlType(SQLSMALLINT sqlType);

}  // namespace vordo
