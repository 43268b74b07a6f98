// The driver marks parameters with '?'; PostgreSQL numbers them $1..$n.
// With the bar-quoted names (backends/bar_names.h) these are the only
// changes vordad makes to a client's SQL text.
#pragma once

#include <string>
#include <vector>

namespace vordad {

struct PlaceholderText {
    std::string sql;            // the text with each marker replaced by $n
    unsigned markers = 0;       // n
    bool hasStatement = false;  // anything but blanks, comments and ';'
    // The names the text may read result columns from: every name outside
    // literals and comments that is not a reserved word, folded as
    // PostgreSQL folds it (a superset: the caller matches by table oid).
    std::vector<std::string> names;
    bool readsTables = false;  // FROM, TABLE or RETURNING stands outside literals
};

// Replaces every '?' that stands outside string literals ('...', E'...',
// dollar-quoted $tag$...$tag$), quoted identifiers and comments (-- and
// nested /* */). A '?' inside an operator name (such as ?| of jsonb) is
// taken as a marker too: the driver's parameter syntax leaves no other
// reading. Bar-quoted names in the same places become "names".
PlaceholderText TranslatePlaceholders(const std::string& sql);

}  // namespace vordad
