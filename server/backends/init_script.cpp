/*
 * Reads a whole file in 64 KiB pieces into one string, emptying it again if opening or reading
 * fails, so no partial text gets out.
 */
#include "backends/init_script.h"

#include <cstdio>

namespace vordad {

bool ReadInitScript(const std::string& path, std::string& text, ServerError& error) {
    text.clear();
    FILE* file = fopen(path.c_str(), "rb");
    bool ok = file != nullptr;
    while (ok) {
        char buffer[64 * 1024];
        size_t n = fread(buffer, 1, sizeof buffer, file);
        text.append(buffer, n);
        // A short read means end or error; a file of exactly 64 KiB needs a second read, of 0
        // bytes.
        if (n < sizeof buffer) {
            // A directory opens, and fails at the first read.
            ok = !ferror(file);
            break;
        }
    }
    if (file)
        fclose(file);
    if (!ok) {
        text.clear();
        error = VORDAD_ERROR(States::kGeneralError, 0, "cannot read the script " + path);
    }
    return ok;
}

}  // namespace vordad
