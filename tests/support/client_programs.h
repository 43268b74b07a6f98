// Finding the client programs a system test drives (python3 with pyodbc,
// php, perl): a test skips, saying what to install, when one is missing.
#pragma once

#include <string>

namespace vtest {

// A python3 that has pyodbc (the distribution's, which an interpreter
// earlier on PATH may shadow); empty when there is none.
std::string PythonWithPyodbc();

// Whether a shell command succeeds, e.g. "perl -MDBD::ODBC -e 1".
bool Succeeds(const std::string& command);

}  // namespace vtest
