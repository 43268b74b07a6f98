/*
 * Tests the characters of a text one by one against a predicate fixed at compile time; the
 * overloads without a length measure the text first and take a null pointer as the empty text.
 */
#include "types/numeric_checks.h"

#include <cstring>

namespace vordo {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
// Looks at characters, not their order, so "1-2." passes too.
bool IsNumericChar(char c) { return IsDigit(c) || c == '+' || c == '-' || c == '.'; }

template <bool (*Accept)(char)>
bool Every(const char* text, size_t length) {
    for (size_t i = 0; i < length; ++i) {
        if (!Accept(text[i]))
            return false;
    }
    return true;
}

}  // namespace

bool AllDigits(const char* text, size_t length) { return Every<IsDigit>(text, length); }
bool AllDigits(const char* text) { return AllDigits(text, text ? std::strlen(text) : 0); }
bool NumericChars(const char* text, size_t length) { return Every<IsNumericChar>(text, length); }
bool NumericChars(const char* text) { return NumericChars(text, text ? std::strlen(text) : 0); }

}  // namespace vordo
