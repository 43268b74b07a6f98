// Reading a held text as a number for the numeric C types.
#pragma once

#include <cstddef>

namespace vordo {

// The longest leading part of the text that reads as an unsigned decimal
// number (digits, an optional '.', an optional exponent), as a double.
// False when the text does not start with a digit or '.', or that part holds
// no digit: such texts are not numbers. A magnitude beyond the double range
// reads as infinity, one below it as 0. Independent of the locale.
bool ReadLeadingNumber(const char* text, size_t size, double* value);

}  // namespace vordo
