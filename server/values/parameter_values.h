// Parameter values from the wire forms of their SQL type into the values
// the engine binds.
#pragma once

#include <cstdint>

#include "errors/error_record.h"
#include "values/value.h"

namespace vordad {

// number counts from 1 and names the parameter in the message. False (with
// the record) for a form of the wrong size or an unknown type.
bool DecodeParameterValue(int sqlType, const uint8_t* data, uint32_t length, bool isNull, unsigned number, Value& value,
                          ServerError& error);

}  // namespace vordad
