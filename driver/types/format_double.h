// FormatDouble: the text of a floating value with at most 12 significant
// digits. Fixed notation when the first digit's power of ten lies from -5
// to 15 ("123.45", "100", "0.00001", "1234567890120000", "-2.5"); outside
// it the same digits in exponent form ("1.5E-10", "1E+300", "-1E+16"), so
// that no text needs more than four zeros of padding and none reads back
// as a different number.
#pragma once

#include <cstddef>

namespace vordo {

// Large enough for every text: the longest is 19 characters
// ("-1.23456789012E-308", "-0.0000123456789012").
constexpr size_t kFormatDoubleSize = 32;

// Copies at most outputSize - 1 characters and a NUL; stores in *point when
// given the index of the '.' in the full text of fixed notation, and the
// full length for an exponent form or a text without a point (such a text
// is delivered whole or not at all); returns the full length. NaN and
// infinities give "nan", "inf" and "-inf".
size_t FormatDouble(double value, char* output, size_t outputSize, size_t* point);

}  // namespace vordo
