/*
 * Carries text between the application's UTF-16 and the UTF-8 of the narrow functions. Inward, a
 * WideArg converts at construction and keeps any failure as a state, which Check turns into a
 * record once a handle is at hand. Outward, a narrow function fills a NarrowOut, and
 * FinishWideText passes its text to StoreWideText and reports a cut. Both classes own their
 * buffers, so pointers taken from them end with the object.
 */
#include "wide/wide_text.h"

#include <cstring>

#include "core/diagnostics.h"
#include "core/error_data.h"
#include "base/memory.h"
#include "core/utf16.h"

namespace vordo {

void WideArg::Convert(const SQLWCHAR* text, SQLINTEGER length) {
    if (!text)
        return;
    if (length < 0 && length != SQL_NTS) {
        inline_[0] = '\0';
        text_ = inline_;
        length_ = length;
        return;
    }
    size_t units = length == SQL_NTS ? Utf16Length(text, SIZE_MAX / 2) : size_t(length);
    // One UTF-16 unit gives at most three UTF-8 bytes, plus the NUL: 42 units need 127 bytes and
    // stay inline, 43 need 130 and are allocated.
    size_t need = 3 * units + 1;
    text_ = need <= sizeof inline_ ? inline_ : static_cast<char*>(AllocateMemory(need));
    if (!text_) {
        state_ = State::NoMemory;
        return;
    }
    size_t n = 0;
    // A failed conversion leaves an empty, terminated text, so that tracing it before Check still
    // reads valid memory.
    if (!Utf16ToUtf8(text, units, text_, &n)) {
        state_ = State::Invalid;
        n = 0;
    }
    text_[n] = '\0';
    length_ = length == SQL_NTS ? SQL_NTS : static_cast<SQLINTEGER>(n);
}

WideArg::~WideArg() {
    if (text_ != inline_)
        FreeMemory(text_);
}

SQLRETURN WideArg::Check(HandleObject& handle) const {
    switch (state_) {
    case State::Ok: return SQL_SUCCESS;
    case State::Invalid: return VORDO_PUSH(handle, SQL_ERROR, diag::kInvalidWideText);
    default: return VORDO_PUSH(handle, SQL_ERROR, diag::kMemory);
    }
}

NarrowOut::NarrowOut() : data_(static_cast<char*>(AllocateMemory(size_t(kSize) + 1))) {
    if (data_)
        data_[0] = '\0';
}

NarrowOut::~NarrowOut() { FreeMemory(data_); }

size_t NarrowOut::TextLength() const { return data_ ? strnlen(data_, size_t(kSize)) : 0; }

WideStore StoreWideText(const char* text, size_t n, void* buffer, size_t room, SQLSMALLINT* lengthOut,
                        LengthUnit unit) {
    Utf16Out out = Utf8ToUtf16(text, n, buffer, room);
    size_t length = unit == LengthUnit::Bytes ? 2 * out.total : out.total;
    if (lengthOut)
        *lengthOut = static_cast<SQLSMALLINT>(length > INT16_MAX ? INT16_MAX : length);
    return {out.truncated};
}

SQLRETURN FinishWideText(HandleObject& handle, SQLRETURN rc, const NarrowOut& narrow, void* buffer, SQLLEN bufferLength,
                         SQLSMALLINT* lengthOut, LengthUnit unit) {
    if (rc != SQL_SUCCESS && rc != SQL_SUCCESS_WITH_INFO)
        return rc;
    // Half of an odd byte count is rounded down, so no unit is written past the end.
    size_t room = bufferLength <= 0 ? 0 : size_t(unit == LengthUnit::Bytes ? bufferLength / 2 : bufferLength);
    if (!StoreWideText(narrow.Text(), narrow.TextLength(), buffer, room, lengthOut, unit).truncated)
        return rc;
    return VORDO_PUSH(handle, SQL_SUCCESS_WITH_INFO, diag::kDataTruncated);
}

SQLSMALLINT WideSqlType(SQLSMALLINT sqlType) {
    switch (sqlType) {
    case SQL_CHAR: return SQL_WCHAR;
    case SQL_VARCHAR: return SQL_WVARCHAR;
    case SQL_LONGVARCHAR: return SQL_WLONGVARCHAR;
    default: return sqlType;
    }
}

}  // namespace vordo
