/*
 * Probes candidate interpreters through the shell and judges by exit status alone, trying the
 * fixed path before the PATH lookup.
 */
#include "support/client_programs.h"

#include <cstdlib>

namespace vtest {

bool Succeeds(const std::string& command) { return system((command + " >/dev/null 2>&1").c_str()) == 0; }

std::string PythonWithPyodbc() {
    for (const char* python : {"/usr/bin/python3", "python3"}) {
        if (Succeeds(std::string(python) + " -c 'import pyodbc'"))
            return python;
    }
    return "";
}

}  // namespace vtest
