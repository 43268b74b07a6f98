/*
 * Converts between raw bytes and hex text in one pass over the input.
 */
#include "support/hex.h"

namespace vtest {

std::string FromHex(const std::string& text) {
    std::string out;
    int nibbles = 0;
    int value = 0;
    for (char c : text) {
        int d;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        else
            continue;
        value = value * 16 + d;
        // Digits pair up across skipped characters, so "0 E" still gives the byte 14; a last
        // unpaired digit is dropped.
        if (++nibbles == 2) {
            out.push_back(static_cast<char>(value));
            nibbles = value = 0;
        }
    }
    return out;
}

std::string ToHex(const std::string& bytes) {
    static const char* digits = "0123456789ABCDEF";
    std::string out;
    // Unsigned, since a negative char would index outside digits: byte 0xFF must give 15 and 15.
    for (unsigned char c : bytes) {
        if (!out.empty())
            out.push_back(' ');
        out.push_back(digits[c >> 4]);
        out.push_back(digits[c & 15]);
    }
    return out;
}

}  // namespace vtest
