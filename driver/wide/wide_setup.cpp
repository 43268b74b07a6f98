// ConfigDSNW, which unixODBC's installer calls in preference to ConfigDSN
// when a setup library has it: the driver name and the attribute list (each
// attribute ends in a NUL, the list in a second one) in UTF-8.
#include "entry/entry.h"

#include <sqlucode.h>

#include "base/memory.h"
#include "core/utf16.h"
#include "setup/config_dsn.h"
#include "setup/setup_frame.h"

using namespace vordo;

namespace {

// Units of a double-NUL-terminated list, its last NUL included.
size_t ListUnits(const SQLWCHAR* list) {
    size_t n = 0;
    while (Utf16Unit(list, n) != 0 || Utf16Unit(list, n + 1) != 0)
        ++n;
    return n + 2;
}

// The UTF-8 of units UTF-16 units, owned by the caller; null for a null
// text, and on failure, with *ok false.
char* ToUtf8(const SQLWCHAR* text, size_t units, bool* ok) {
    if (!text)
        return nullptr;
    char* out = static_cast<char*>(AllocateMemory(3 * units + 1));
    size_t n = 0;
    if (!out || !Utf16ToUtf8(text, units, out, &n)) {
        FreeMemory(out);
        *ok = false;
        return nullptr;
    }
    out[n] = '\0';
    return out;
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) BOOL ConfigDSNW(HWND hwndParent, WORD fRequest, LPCWSTR lpszDriver,
                                                       LPCWSTR lpszAttributes) {
    return SetupCall([&] {
        bool ok = true;
        const SQLWCHAR* driver = reinterpret_cast<const SQLWCHAR*>(lpszDriver);
        const SQLWCHAR* attributes = reinterpret_cast<const SQLWCHAR*>(lpszAttributes);
        char* narrowDriver = ToUtf8(driver, driver ? Utf16Length(driver, SIZE_MAX / 2) : 0, &ok);
        char* narrowAttributes = ToUtf8(attributes, attributes ? ListUnits(attributes) : 0, &ok);
        bool done = ok && ConfigureDataSource(hwndParent, fRequest, narrowDriver, narrowAttributes);
        FreeMemory(narrowDriver);
        FreeMemory(narrowAttributes);
        return done;
    });
}

}  // extern "C"
