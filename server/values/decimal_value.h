// Exact numbers between the engine's values and the packed decimal form.
#pragma once

#include <string>
#include <string_view>

#include "errors/error_record.h"
#include "wire/packed_decimal.h"
#include "values/value.h"

namespace vordad {

// A decimal text with an optional sign, point and exponent ("-1.5e3") into
// the packed form, keeping at least `scale` fraction digits where the
// sixteen digits allow. False when the value needs more than sixteen
// significant digits or its power of ten leaves the form's range.
bool DecimalFromText(std::string_view text, int scale, vordo::PackedDecimal& out);

// The engine's value (integer, real or numeric text) into the packed form.
bool DecimalFromValue(const Value& value, int scale, vordo::PackedDecimal& out, ServerError& error, unsigned column);

// The decimal text of an integer.
std::string IntegerText(int64_t v);
// The text of a real as the engine shows it: 15 significant digits, ".0"
// added to integral values.
std::string RealText(double v);

}  // namespace vordad
