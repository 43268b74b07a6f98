// A private unixODBC configuration for a test process: unixODBC reads the
// locations of odbc.ini and odbcinst.ini once per process, so every test of
// a program shares one directory, set up before the first installer call.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace vtest {

// The directory holding the process's odbc.ini and odbcinst.ini (ODBCSYSINI,
// ODBCINI); created on the first call unless ODBCINI already names a file.
const std::string& PrivateOdbcDir();
std::string PrivateOdbcIni();

using IniKeys = std::vector<std::pair<std::string, std::string>>;

// Writes a data source section through the installer, which keeps its
// value cache right; an existing section is replaced.
void DefineDataSource(const std::string& name, const IniKeys& keys);

}  // namespace vtest
