// One seed of a corpus written whole.
#pragma once

#include <cstdio>
#include <string>

namespace vfuzz {

inline bool WriteSeedFile(const std::string& path, const std::string& bytes) {
    FILE* f = fopen(path.c_str(), "wb");
    if (!f)
        return false;
    bool written = fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return fclose(f) == 0 && written;
}

}  // namespace vfuzz
