// The built driver library loaded with dlopen and called through its
// exported symbols, the way a driver manager does. Each case runs in a fresh
// process, because loading the library reads the profile and opens the trace.
#include <gtest/gtest.h>

#include <cstdlib>
#include <dlfcn.h>
#include <sqlext.h>
#include <string>

#include "support/files.h"

namespace {

using AllocEnvFn = SQLRETURN (*)(SQLHENV*);
using AllocConnectFn = SQLRETURN (*)(SQLHENV, SQLHDBC*);
using FreeFn = SQLRETURN (*)(SQLHANDLE);
using ErrorFn = SQLRETURN (*)(SQLHENV, SQLHDBC, SQLHSTMT, SQLCHAR*, SQLINTEGER*, SQLCHAR*, SQLSMALLINT, SQLSMALLINT*);

struct Driver {
    void* lib = nullptr;
    AllocEnvFn allocEnv = nullptr;
    AllocConnectFn allocConnect = nullptr;
    FreeFn freeConnect = nullptr;
    FreeFn freeEnv = nullptr;
    ErrorFn error = nullptr;

    bool Load() {
        lib = dlopen(VORDO_DRIVER_PATH, RTLD_NOW | RTLD_LOCAL);
        if (!lib)
            return false;
        allocEnv = reinterpret_cast<AllocEnvFn>(dlsym(lib, "SQLAllocEnv"));
        allocConnect = reinterpret_cast<AllocConnectFn>(dlsym(lib, "SQLAllocConnect"));
        freeConnect = reinterpret_cast<FreeFn>(dlsym(lib, "SQLFreeConnect"));
        freeEnv = reinterpret_cast<FreeFn>(dlsym(lib, "SQLFreeEnv"));
        error = reinterpret_cast<ErrorFn>(dlsym(lib, "SQLError"));
        return allocEnv && allocConnect && freeConnect && freeEnv && error;
    }
};

void UseProfile(const vtest::TempDir& dir, const std::string& content) {
    vtest::WriteFile(dir.File("vordodbc.ini"), content);
    setenv("VORDODBC_INI", dir.File("vordodbc.ini").c_str(), 1);
}

class Library : public testing::Test {
protected:
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(Library, UnknownAndNullHandlesAreRefusedUntouched) {
    auto run = [&]() -> int {
            Driver d;
            if (!d.Load())
                return (10);
            int stranger = 0;
            SQLHDBC hdbc = reinterpret_cast<SQLHDBC>(0x1234);
            if (d.allocConnect(nullptr, &hdbc) != SQL_INVALID_HANDLE || hdbc != reinterpret_cast<SQLHDBC>(0x1234))
                return (11);
            if (d.allocConnect(&stranger, &hdbc) != SQL_INVALID_HANDLE)
                return (12);
            if (d.freeConnect(nullptr) != SQL_INVALID_HANDLE || d.freeConnect(&stranger) != SQL_INVALID_HANDLE)
                return (13);
            if (d.freeEnv(nullptr) != SQL_INVALID_HANDLE || d.freeEnv(&stranger) != SQL_INVALID_HANDLE)
                return (14);
            if (d.error(nullptr, nullptr, &stranger, nullptr, nullptr, nullptr, 0, nullptr) != SQL_INVALID_HANDLE)
                return (15);
            return (stranger == 0 ? 0 : 16);
    };
    EXPECT_EXIT(exit(run()), testing::ExitedWithCode(0), "");
}

TEST_F(Library, EnvironmentsAndConnectionsLiveAndDieIndependently) {
    auto run = [&]() -> int {
            Driver d;
            if (!d.Load())
                return (10);
            SQLHENV e1 = nullptr, e2 = nullptr;
            if (d.allocEnv(&e1) != SQL_SUCCESS || d.allocEnv(&e2) != SQL_SUCCESS || e1 == e2)
                return (11);
            SQLHDBC c1 = nullptr, c2 = nullptr;
            if (d.allocConnect(e2, &c1) != SQL_SUCCESS || d.allocConnect(e1, &c2) != SQL_SUCCESS)
                return (12);
            // Freeing an environment frees its connections, even those still allocated.
            if (d.freeEnv(e2) != SQL_SUCCESS)
                return (13);
            if (d.freeConnect(c1) != SQL_INVALID_HANDLE)
                return (14);
            if (d.freeConnect(c2) != SQL_SUCCESS || d.freeEnv(e1) != SQL_SUCCESS)
                return (15);
            if (d.freeEnv(e1) != SQL_INVALID_HANDLE)
                return (16);
            return (0);
    };
    EXPECT_EXIT(exit(run()), testing::ExitedWithCode(0), "");
}

TEST_F(Library, TraceFromLoadToUnload) {
    // The death-test child runs this body again: it must use the parent's file.
    vtest::TempDir dir;
    if (!getenv("VORDO_LIBRARY_TEST_LOG"))
        setenv("VORDO_LIBRARY_TEST_LOG", dir.File("trace.log").c_str(), 1);
    std::string log = getenv("VORDO_LIBRARY_TEST_LOG");
    auto run = [&]() -> int {
            UseProfile(dir, "[Debug]\nLogFile=" + log + "\nLogMode=A2P2\n");
            Driver d;
            if (!d.Load())
                return (10);
            SQLHENV env = nullptr;
            SQLHDBC dbc = nullptr;
            d.allocEnv(&env);
            d.allocConnect(env, &dbc);
            d.freeConnect(nullptr);
            // An environment and a connection still allocated at unload are destroyed
            // after the footer, and write nothing more.
            dlclose(d.lib);
            return (0);
    };
    EXPECT_EXIT(exit(run()), testing::ExitedWithCode(0), "");
    std::string text = vtest::ReadFile(log);
    unsetenv("VORDO_LIBRARY_TEST_LOG");
    EXPECT_NE(text.find("   Flags = [A2P2]\n\n"), std::string::npos) << text;
    EXPECT_NE(text.find(") A2: SQLAllocEnv:\n"), std::string::npos) << text;
    EXPECT_NE(text.find(") A2: henv=0x"), std::string::npos) << text;
    EXPECT_NE(text.find(") A2: SQLAllocConnect: henv=0x"), std::string::npos) << text;
    EXPECT_NE(text.find(") A2: Return code: SQL_SUCCESS\n\n"), std::string::npos) << text;
    EXPECT_NE(text.find(") A2: SQLFreeConnect: hdbc=0x00000000\n"), std::string::npos) << text;
    EXPECT_NE(text.find(") A2: Return code: -2 (unknown)\n\n"), std::string::npos) << text;
    size_t footer = text.find("\n\nEnde: ");
    ASSERT_NE(footer, std::string::npos) << text;
    EXPECT_EQ(text.size(), footer + 8 + 24 + 2) << "nothing after the footer";
}

TEST_F(Library, UnopenableLogFileLeavesTracingOffSilently) {
    auto run = [&]() -> int {
            vtest::TempDir dir;
            UseProfile(dir, "[Debug]\nLogFile=" + dir.path() + "/missing/dir/trace.log\nLogMode=*3\n");
            Driver d;
            if (!d.Load())
                return (10);
            SQLHENV env = nullptr;
            return (d.allocEnv(&env) == SQL_SUCCESS && d.freeEnv(env) == SQL_SUCCESS ? 0 : 11);
    };
    EXPECT_EXIT(exit(run()), testing::ExitedWithCode(0), "");
}

}  // namespace
