// Shared by the files of exported entry points: the ODBC headers declare
// every exported name, so the compiler checks each signature against them.
#pragma once

#pragma GCC visibility push(default)
#include <sql.h>
#include <sqlext.h>
#include <odbcinst.h>
extern "C" void LoadByOrdinal(void);
#pragma GCC visibility pop

#include "core/api_frame.h"
