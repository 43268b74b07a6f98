// Date, time and timestamp C types, and date and time texts.
#include <cstring>

#include "wire/datetime_form.h"
#include "types/datetime_text.h"
#include "types/parameter_context.h"

namespace vordo {

namespace {

// Encode fills b and returns the encoded size. Both happen while the arguments are evaluated, so b
// is complete before Fixed reads it. Fixed then cuts or zero-fills the value to the server's
// native length.
bool Send(ParameterContext& cx, const DateTimeForm& f, DateTimeKind kind) {
    uint8_t b[DateTimeForm::kMaxSize];
    return cx.Fixed(b, f.Encode(kind, b));
}

bool SendDate(ParameterContext& cx, const DateTimeForm& f) { return Send(cx, f, DateTimeKind::Date); }
bool SendTime(ParameterContext& cx, const DateTimeForm& f) { return Send(cx, f, DateTimeKind::Time); }
bool SendTimestamp(ParameterContext& cx, const DateTimeForm& f) { return Send(cx, f, DateTimeKind::Timestamp); }

// The struct is copied out instead of read through a cast pointer, since the application's buffer
// need not be aligned. The time fields keep the defaults of DateTimeForm, also when the target is
// a TIMESTAMP.
DateTimeForm FromDate(const uint8_t* source) {
    DATE_STRUCT d;
    memcpy(&d, source, sizeof d);
    DateTimeForm f;
    f.year = d.year;
    f.month = d.month;
    f.day = d.day;
    return f;
}

// Only the time of day is set; the date fields keep the defaults of DateTimeForm.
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
    // The formatter must match the struct that cx.source really holds, as the bytes are copied
    // without a check. It writes into the local buffer and returns the length, and Text copies the
    // characters before the buffer goes away.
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
    // The refusal mask already stops these pairs in ConvertParameter; the case keeps the function
    // complete on its own.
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
        // Only midnight can become a DATE: 10:30:00 would lose its time and is refused.
        if (f.hour || f.minute || f.second || f.fraction)
            return VORDO_PARAM_FAIL(cx, diag::kTimeLost);
        return SendDate(cx, f);
    case SqlForm::Time:
        // The date part is dropped without a diagnostic, but a fraction is not: 13:45:30.5 is
        // refused and 13:45:30 is sent.
        if (f.fraction)
            return VORDO_PARAM_FAIL(cx, diag::kFractionLost);
        return SendTime(cx, f);
    case SqlForm::Timestamp: return SendTimestamp(cx, f);
    default: return VORDO_PARAM_FAIL(cx, diag::kConversionNotSupported);
    }
}

bool ConvertDateTimeText(ParameterContext& cx, const char* text, size_t n) {
    // The same literals a result's text is read as; a value that loses
    // part of itself is refused as the C types' values are.
    DateTimeText read;
    DateTimeLiteral kind = read.Read(text, n);
    const TIMESTAMP_STRUCT& t = read.value;
    bool bad = read.fields != DateTimeText::kValid;
    // Chosen in advance for all three targets, but it means something only when bad is true.
    const Diag& badFields = read.fields == DateTimeText::kBadDate ? diag::kCantConvertDate : diag::kCantConvertTime;
    DateTimeForm f;
    switch (cx.target.form) {
    case SqlForm::Date:
        // A timestamp text is accepted for a DATE too, provided its time is zero. The kind is
        // tested before the fields, so a text of the wrong kind is reported as such and not as a
        // bad field.
        if (kind != DateTimeLiteral::kDate && kind != DateTimeLiteral::kTimestamp)
            return VORDO_PARAM_FAIL(cx, diag::kNotADate);
        if (bad)
            return VORDO_PARAM_FAIL(cx, badFields);
        if (t.hour || t.minute || t.second || t.fraction)
            return VORDO_PARAM_FAIL(cx, diag::kTimeLost);
        // The parsed value goes through the same builder as an application's struct, which copies
        // it from its bytes.
        f = FromTimestamp(reinterpret_cast<const uint8_t*>(&t));
        return SendDate(cx, f);
    case SqlForm::Time:
        if (kind != DateTimeLiteral::kTime && kind != DateTimeLiteral::kTimestamp)
            return VORDO_PARAM_FAIL(cx, diag::kNotATime);
        if (bad)
            return VORDO_PARAM_FAIL(cx, badFields);
        // A fraction counts as lost whether it is still in the value or was already cut while
        // reading.
        if (t.fraction || read.fractionCut)
            return VORDO_PARAM_FAIL(cx, diag::kFractionLost);
        f = FromTimestamp(reinterpret_cast<const uint8_t*>(&t));
        return SendTime(cx, f);
    case SqlForm::Timestamp: {
        // Any of the three literals can fill a TIMESTAMP, so only a text that is none of them is
        // refused here.
        if (kind == DateTimeLiteral::kNone)
            return VORDO_PARAM_FAIL(cx, diag::kNotATimestamp);
        if (bad)
            return VORDO_PARAM_FAIL(cx, badFields);
        // A fraction that was kept is fine for this target; only one that was cut loses something.
        if (read.fractionCut)
            return VORDO_PARAM_FAIL(cx, diag::kFractionLost);
        // A date is its midnight, a time of day is today's.
        TIMESTAMP_STRUCT stamp = t;
        // Today works on the copy, so the parsed value behind t stays unchanged.
        if (kind == DateTimeLiteral::kTime)
            Today(&stamp);
        f = FromTimestamp(reinterpret_cast<const uint8_t*>(&stamp));
        return SendTimestamp(cx, f);
    }
    default: return VORDO_PARAM_FAIL(cx, diag::kConversionNotSupported);
    }
}

}  // namespace vordo
