/*
 * Builds the process's ODBC configuration in a temporary directory and points the environment at
 * it. The first Get writes the driver list, an odbc.ini without sources and the trace profile, and
 * then sets the variables. Later AddDataSource calls change the map of sources and write odbc.ini
 * anew from it, so the map and not the file is the record.
 */
#include "support/odbc_config.h"

#include <cstdlib>
#include <stdexcept>

#include "support/files.h"
#include "support/tls_server_files.h"

namespace vtest {

OdbcConfig& OdbcConfig::Get() {
    static OdbcConfig config;
    return config;
}

OdbcConfig::OdbcConfig() {
    // Set before anything else, as the paths written below are built from it.
    dir_ = temp_.path();
    WriteFile(dir_ + "/odbcinst.ini",
              "[VORDODBC]\n"
              "Description = vordodbc test driver\n"
              "Driver = " VORDO_DRIVER_PATH
              "\n"
              "Setup = " VORDO_DRIVER_PATH
              "\n"
              "Threading = 2\n"
              "\n"
              "[VORDODBC Unicode]\n"
              "Description = vordodbc test driver for wide applications\n"
              "Driver = " VORDO_WIDE_DRIVER_PATH
              "\n"
              "Setup = " VORDO_WIDE_DRIVER_PATH
              "\n"
              "Threading = 2\n");
    WriteOdbcIni();
    WriteFile(ProfilePath(), "[Debug]\nLogFile=" + TracePath() + "\nLogMode=A2P2\n");
    setenv("ODBCSYSINI", dir_.c_str(), 1);
    setenv("ODBCINSTINI", "odbcinst.ini", 1);
    setenv("ODBCINI", (dir_ + "/odbc.ini").c_str(), 1);
    setenv("VORDODBC_INI", ProfilePath().c_str(), 1);
}

void OdbcConfig::AddDataSource(const std::string& name, const std::map<std::string, std::string>& keys) {
    sources_[name] = keys;
    // The system tier runs twice: with the extensions vordad offers, and
    // with VORDO_TEST_EXTENSIONS=No on every data source that says nothing.
    const char* extensions = getenv("VORDO_TEST_EXTENSIONS");
    // emplace leaves a key that is already there, so a data source that sets Extensions itself
    // keeps its value. The TLS keys below follow the same rule.
    if (extensions && *extensions)
        sources_[name].emplace("Extensions", extensions);
    if (const char* tls = TestTlsMode()) {
        sources_[name].emplace("Encrypt", tls);
        sources_[name].emplace("TLSCAFile", VordadCertificate().certificate);
    }
    WriteOdbcIni();
}

void OdbcConfig::WriteOdbcIni() {
    std::string text;
    for (const auto& [name, keys] : sources_) {
        // Driver is written first, with a default, and skipped in the loop so that it does not
        // appear twice.
        auto driver = keys.find("Driver");
        text += "[" + name + "]\nDriver = " + (driver != keys.end() ? driver->second : DriverName()) + "\n";
        for (const auto& [key, value] : keys)
            if (key != "Driver")
                text += key + " = " + value + "\n";
        text += "\n";
    }
    WriteFile(dir_ + "/odbc.ini", text);
}

}  // namespace vtest
