// A private unixODBC configuration for the process: odbcinst.ini naming the
// built driver and an odbc.ini of data sources, found through ODBCSYSINI and
// ODBCINI. The driver manager reads those variables once, so the
// configuration is made before the first ODBC call and lives for the process.
#pragma once

#include <map>
#include <string>

#include "support/files.h"

namespace vtest {

class OdbcConfig {
public:
    static OdbcConfig& Get();

    // Adds or replaces a data source and rewrites odbc.ini; its driver is
    // DriverName() unless the keys name another ("Driver").
    void AddDataSource(const std::string& name, const std::map<std::string, std::string>& keys);
    const std::string& dir() const { return dir_; }
    std::string DriverName() const { return "VORDODBC"; }
    // The Unicode driver, libvordodbcw.so.
    std::string WideDriverName() const { return "VORDODBC Unicode"; }
    // Path of the private vordodbc.ini (trace settings); empty profile at start.
    std::string ProfilePath() const { return dir_ + "/vordodbc.ini"; }
    std::string TracePath() const { return dir_ + "/trace.log"; }
    // The same two files for an iODBC program, whose ODBCINSTINI is a whole
    // path (unixODBC's is a name in ODBCSYSINI): a prefix for its command line.
    std::string IodbcEnvironment() const {
        return "ODBCINI='" + dir_ + "/odbc.ini' ODBCINSTINI='" + dir_ + "/odbcinst.ini' ";
    }

private:
    OdbcConfig();
    void WriteOdbcIni();

    TempDir temp_;
    std::string dir_;
    std::map<std::string, std::map<std::string, std::string>> sources_;
};

}  // namespace vtest
