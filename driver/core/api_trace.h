// The trace of the ODBC calls (category A): their arguments and return
// codes, and the opening of the log from the profile file at load.
#pragma once

#include "base/trace.h"

namespace vordo {

void TraceApiArg(const char* name, const char* value, long length);
int TraceReturnCode(int code);

// Name of an ODBC return code, or null for codes without one.
const char* ReturnCodeName(int code);

// Opens the log named by LogFile of section Debug with the levels of LogMode.
void TraceInit();

}  // namespace vordo
