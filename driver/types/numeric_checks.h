// Character checks that decide whether a parameter text is numeric.
#pragma once

#include <cstddef>

namespace vordo {

// Every character is '0' to '9'; true for the empty text.
bool AllDigits(const char* text, size_t length);
bool AllDigits(const char* text);
// Every character is a digit, '+', '-' or '.'; true for the empty text.
bool NumericChars(const char* text, size_t length);
bool NumericChars(const char* text);

}  // namespace vordo
