// Value: one column or parameter value as a database engine holds it,
// before it takes (or after it leaves) the wire form of an SQL type.
#pragma once

#include <cstdint>
#include <string>

namespace vordad {

struct Value {
    enum class Kind { Null, Integer, Real, Text, Blob };

    Kind kind = Kind::Null;
    int64_t integer = 0;
    double real = 0;
    std::string bytes;  // Text (UTF-8, no terminator) and Blob

    static Value Null() { return Value{}; }
    static Value Int(int64_t v) {
        Value x;
        x.kind = Kind::Integer;
        x.integer = v;
        return x;
    }
    static Value Double(double v) {
        Value x;
        x.kind = Kind::Real;
        x.real = v;
        return x;
    }
    static Value Text(std::string s) {
        Value x;
        x.kind = Kind::Text;
        x.bytes = std::move(s);
        return x;
    }
    static Value Blob(std::string s) {
        Value x;
        x.kind = Kind::Blob;
        x.bytes = std::move(s);
        return x;
    }
    bool IsNull() const { return kind == Kind::Null; }
};

}  // namespace vordad
