// The frame of the setup and dialog functions, which have no handle: a throw
// fails the call (FALSE, or a message not handled), and ConfigDSN's also
// leaves the installer error an installer reads with SQLInstallerError.
#include <gtest/gtest.h>

#include <new>
#include <stdexcept>
#include <string>

#include "setup/setup_frame.h"

using namespace vordo;

namespace {

struct InstallerError {
    SQLRETURN rc;
    DWORD code;
    std::string text;
};

// The newest of the installer's errors: the queue is cleared only by the
// installer's own functions, which this test does not call between cases.
InstallerError LastInstallerError() {
    InstallerError last{SQL_NO_DATA, 0, ""};
    for (WORD i = 1; i <= 8; ++i) {
        DWORD code = 0;
        char text[256] = "";
        WORD length = 0;
        SQLRETURN rc = SQLInstallerError(i, &code, text, sizeof text, &length);
        if (rc != SQL_SUCCESS)
            break;
        last = {rc, code, text};
    }
    return last;
}

TEST(SetupFrame, AThrowIsFalseWithTheInstallerError) {
    struct Case {
        void (*work)();
        DWORD code;
        const char* text;
    };
    const Case cases[] = {
        {[] { throw std::bad_alloc(); }, ODBC_ERROR_OUT_OF_MEM, "memory allocation failure"},
        {[] { throw std::runtime_error("no"); }, ODBC_ERROR_GENERAL_ERR, "internal error"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(SetupCall([&] {
                      c.work();
                      return true;
                  }),
                  0);
        InstallerError error = LastInstallerError();
        EXPECT_EQ(error.rc, SQL_SUCCESS);
        EXPECT_EQ(error.code, c.code);
        EXPECT_EQ(error.text, c.text);
    }
    EXPECT_EQ(SetupCall([] { return true; }), 1);
    EXPECT_EQ(SetupCall([] { return false; }), 0);
}

TEST(SetupFrame, ADialogProcedureThatThrowsHandlesNothing) {
    EXPECT_EQ(DialogCall(intptr_t{0}, []() -> intptr_t { throw std::bad_alloc(); }), 0);
    EXPECT_EQ(DialogCall(intptr_t{0}, [] { return intptr_t{1}; }), 1);
}

}  // namespace
