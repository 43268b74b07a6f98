#include "support/odbc_ini.h"

#include <cstdlib>
#include <memory>
#include <odbcinst.h>

#include "support/files.h"

namespace vtest {

const std::string& PrivateOdbcDir() {
    // Removed when the process exits (children leave by _exit and keep it).
    static std::unique_ptr<TempDir> dir;
    static std::string path;
    if (path.empty()) {
        // Reused only when another fixture of this process made it: never a user's own file.
        const char* ini = getenv("ODBCINI");
        if (ini && std::string(ini).rfind("/tmp/vordo-test-", 0) == 0) {
            path = ini;
            path = path.substr(0, path.find_last_of('/'));
        } else {
            dir = std::make_unique<TempDir>();
            path = dir->path();
            WriteFile(dir->File("odbc.ini"), "");
            WriteFile(dir->File("odbcinst.ini"), "");
            setenv("ODBCSYSINI", path.c_str(), 1);
            setenv("ODBCINI", dir->File("odbc.ini").c_str(), 1);
        }
    }
    return path;
}

std::string PrivateOdbcIni() {
    PrivateOdbcDir();
    return getenv("ODBCINI");
}

void DefineDataSource(const std::string& name, const IniKeys& keys) {
    PrivateOdbcDir();
    SQLRemoveDSNFromIni(name.c_str());
    SQLWriteDSNToIni(name.c_str(), "Vorda ODBC");
    for (const auto& [key, value] : keys)
        SQLWritePrivateProfileString(name.c_str(), key.c_str(), value.c_str(), "odbc.ini");
}

}  // namespace vtest
