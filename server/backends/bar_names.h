// Names quoted with bars: the driver announces '|' as its identifier quote,
// so |my col| stands for the engine's "my col" (a doubled || inside for one
// bar). Both engines' scanners rewrite them outside literals, quoted names
// and comments, where an operand may start; elsewhere a bar is an operator
// (|| concatenation, | bitwise or) and stays.
#pragma once

#include <cstddef>
#include <string>

namespace vordad {

// Whether a word (a keyword such as SELECT, FROM, AND, BY) is followed by
// an operand or a name rather than ending one.
bool OperandFollows(const char* word, size_t length);

// At s[i] == '|' standing where an operand may start: appends the name as a
// double-quoted identifier to out and returns the index after its closing
// bar. 0 (nothing appended) when no name opens here: no closing bar, or an
// empty name (|| in that place is an operator).
size_t ReadBarName(const std::string& s, size_t i, std::string& out);

}  // namespace vordad
