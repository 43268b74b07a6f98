// The driver's own profile file vordodbc.ini. Values are looked up, key by
// key, in the file named by $VORDODBC_INI, then ~/.vordodbc.ini, then
// /etc/vordodbc.ini; the first file that has the key gives its value.
#pragma once

#include <cstddef>

namespace vordo {

// Copies the value (or the default) cut to size - 1 characters; returns its length.
size_t ProfileString(const char* section, const char* key, const char* defaultValue, char* out, size_t size);
// The leading decimal number of the value (with an optional sign), or the default.
long ProfileInt(const char* section, const char* key, long defaultValue);

// The files consulted, in order (for docs/data-sources.md and tests).
constexpr const char* kProfileEnvironmentVariable = "VORDODBC_INI";
constexpr const char* kProfileUserFile = ".vordodbc.ini";
constexpr const char* kProfileSystemFile = "/etc/vordodbc.ini";

}  // namespace vordo
