// Outcome of an exchange, reported beside its return code.
#pragma once

namespace vordo {

constexpr int STATUS_COMMUNICATION = 0;  // the transport failed
constexpr int STATUS_INTERNAL = 1;       // the driver failed, or the reply was malformed
constexpr int STATUS_MEMORY = 2;         // memory ran out, or the message is incomplete
constexpr int STATUS_SERVER = 3;         // the server answered

}  // namespace vordo
