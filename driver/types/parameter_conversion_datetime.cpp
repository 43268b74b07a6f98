// Date, time and timestamp C types, and date and time texts.
#include <cstring>

#include "wire/datetime_form.h"
#include "types/datetime_text.h"
#include "types/parameter_context.h"

namespace vordo {

namespace {

bool Send(ParameterContext& cx, const DateTimeForm& f, DateTimeKind kind) {
    uint8_t b[DateTimeForm::kMaxSize];
    return cx.Fixed(b, f.Encode(kind, b));
}

bool SendDate(ParameterContext& cx, const DateTimeForm& f) { return Send(cx, f, DateTimeKind::Date); }
bool SendTime(ParameterContext& cx, const DateTimeForm& f) { return Send(cx, f, DateTimeKind::Time); }
bool SendTimestamp(ParameterContext& cx, const DateTimeForm& f) { return Send(cx, f, DateTimeKind::Timestamp); }

// The decimal value of the leading digits of text[first..last]; characters
// past the end of the text count as absent.
uint32_t Field(const char* text, size_t n, size_t first, size_t last, size_t* digits = nullptr) {
    uint32_t v = 0;
    size_t count = 0;
    for (size_t i = first; i <= last && i < n && text[i] >= '0' && text[i] <= '9'; ++i, ++count)
        v = v * 10 + static_cast<uint32_t>(text[i] - '0');
    if (digits)
        *digits = count;
    return v;
}

void ReadDateFields(const char* text, size_t n, DateTimeForm* f) {
    f->year = static_cast<int16_t>(Field(text, n, 0, 3));
    f->month = static_cast<uint16_t>(Field(text, n, 5, 6));
    f->day = static_cast<uint16_t>(Field(text, n, 8, 9));
}

void ReadTimeFields(const char* text, size_t n, size_t at, DateTimeForm* f) {
    f->hour = static_cast<uint16_t>(Field(text, n, at, at + 1));
    f->minute = static_cast<uint16_t>(Field(text, n, at + 3, at + 4));
    f->second = static_cast<uint16_t>(Field(text, n, at + 6, at + 7));
}

// Up to nine digits of a second from position 20, in nanoseconds.
uint32_t ReadFractionField(const char* text, size_t n) {
    size_t digits = 0;
    uint32_t f = Field(text, n, 20, 28, &digits);
    for (size_t i = digits; i < 9; ++i)
        f *= 10;
    return digits ? f : 0;
}

DateTimeForm FromDate(const uint8_t* source) {
    DATE_STRUCT d;
    memcpy(&d, source, sizeof d);
    DateTimeForm f;
    f.year = d.year;
    f.month = d.month;
    f.day = d.day;
    return f;
}

DateTimeForm FromTime(const uint8_t* source) {
    TIME_STRUCT t;
    memcpy(&t, source, sizeof t);
    DateTimeForm f;
    f.hour = t.hour;
    f.minute = t.minute;
    f.second = t.second;
    return f;
}

DateTimeForm FromTimestamp(const uint8_t* source) {
    TIMESTAMP_STRUCT ts;
    memcpy(&ts, source, sizeof ts);
    DateTimeForm f;
    f.year = ts.year;
    f.month = ts.month;
    f.day = ts.day;
    f.hour = ts.hour;
    f.minute = ts.minute;
    f.second = ts.second;
    f.fraction = ts.fraction;
    return f;
}

// The text forms of the date and time C types.
template <class Struct>
bool SendText(ParameterContext& cx, size_t (*format)(const Struct&, char*)) {
    Struct value;
    memcpy(&value, cx.source, sizeof value);
    char text[kDateTimeTextSize];
    return cx.Text(text, format(value, text));
}

}  // namespace

bool ConvertFromDate(ParameterContext& cx) {
    DateTimeForm f = FromDate(cx.source);
    switch (cx.target.form) {
    case SqlForm::Char: return SendText<DATE_STRUCT>(cx, FormatDate);
    case SqlForm::Date: return SendDate(cx, f);
    case SqlForm::Timestamp: return SendTimestamp(cx, f);
    default: return VORDO_PARAM_FAIL(cx, diag::kConversionNotSupported);
    }
}

bool ConvertFromTime(ParameterContext& cx) {
    DateTimeForm f = FromTime(cx.source);
    switch (cx.target.form) {
    case SqlForm::Char: return SendText<TIME_STRUCT>(cx, FormatTime);
    case SqlForm::Time: return SendTime(cx, f);
    case SqlForm::Timestamp: return SendTimestamp(cx, f);
    default: return VORDO_PARAM_FAIL(cx, diag::kConversionNotSupported);
    }
}

bool ConvertFromTimestamp(ParameterContext& cx) {
    DateTimeForm f = FromTimestamp(cx.source);
    switch (cx.target.form) {
    case SqlForm::Char: return SendText<TIMESTAMP_STRUCT>(cx, FormatTimestamp);
    case SqlForm::Date:
        if (f.hour || f.minute || f.second || f.fraction)
            return VORDO_PARAM_FAIL(cx, diag::kTimeLost);
        return SendDate(cx, f);
    case SqlForm::Time:
        if (f.fraction)
            return VORDO_PARAM_FAIL(cx, diag::kFractionLost);
        return SendTime(cx, f);
    case SqlForm::Timestamp: return SendTimestamp(cx, f);
    default: return VORDO_PARAM_FAIL(cx, diag::kConversionNotSupported);
    }
}

bool ConvertDateTimeText(ParameterContext& cx, const char* text, size_t n) {
    DateTimeForm f;
    switch (cx.target.form) {
    case SqlForm::Date:
        if (n > 10)
            return VORDO_PARAM_FAIL(cx, diag::kCantConvertDateInfo);
        if (n < 10)
            return VORDO_PARAM_FAIL(cx, diag::kCantConvertDate);
        ReadDateFields(text, n, &f);
        return SendDate(cx, f);
    case SqlForm::Time:
        if (n > 9)
            return VORDO_PARAM_FAIL(cx, diag::kCantConvertTimeInfo);
        if (n < 8)
            return VORDO_PARAM_FAIL(cx, diag::kCantConvertTime);
        ReadTimeFields(text, n, 0, &f);
        return SendTime(cx, f);
    case SqlForm::Timestamp:
        if (n < 19)
            return VORDO_PARAM_FAIL(cx, diag::kCantConvertTime);
        ReadDateFields(text, n, &f);
        ReadTimeFields(text, n, 11, &f);
        f.fraction = ReadFractionField(text, n);
        return SendTimestamp(cx, f);
    default: return VORDO_PARAM_FAIL(cx, diag::kConversionNotSupported);
    }
}

}  // namespace vordo
