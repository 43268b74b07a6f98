// The attribute list of ConfigDSN: "keyword=value" strings, each
// NUL-terminated, ended by an empty string.
#pragma once

#include "setup/setup_record.h"

namespace vordo {

// Fills the record's attributes from the list. Parsing stops at a string
// without "="; unknown keywords and keywords of 256 characters or more are skipped.
void ParseAttributes(const char* list, SetupRecord& record);

}  // namespace vordo
