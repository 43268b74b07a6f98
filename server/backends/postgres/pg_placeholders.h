// The driver marks parameters with '?'; PostgreSQL numbers them $1..$n.
// With the bar-quoted names (backends/bar_names.h) these are the only
// changes vordad makes to a client's SQL text.
#pragma once

#include <string>

namespace vordad {

struct PlaceholderText {
    std::string sql;            // the text with each marker replaced by $n
    unsigned markers = 0;       // n
    bool hasStatement = false;  // anything but blanks, comments and ';'
};

// Replaces every '?' that stands outside string literals ('...', E'...',
// dollar-quoted $tag$...$tag$), quoted identifiers and comments (-- and
// nested /* */). A '?' inside an operator name (such as ?| of jsonb) is
// taken as a marker too: the driver's parameter syntax leaves no other
// reading. Bar-quoted names in the same places become "names".
PlaceholderText TranslatePlaceholders(const std::string& sql);

}  // namespace vordad
