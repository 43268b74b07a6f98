// FormatDouble: the text of a floating value with at most 12 significant
// digits, never in exponent notation ("123.45", "100", "0.001", "-2.5").
#pragma once

#include <cstddef>

namespace vordo {

// Large enough for every finite double: 309 digits before the point, or
// "0." and 323 zeros and 12 digits after it.
constexpr size_t kFormatDoubleSize = 400;

// Copies at most outputSize - 1 characters and a NUL; stores the index of
// the '.' in the full text (its length when there is none) in *point when
// given; returns the full length. NaN and infinities give "nan", "inf" and
// "-inf".
size_t FormatDouble(double value, char* output, size_t outputSize, size_t* point);

}  // namespace vordo
