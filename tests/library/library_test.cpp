// The built driver library loaded with dlopen and called through its
// exported symbols, the way a driver manager does. Each case runs in a fresh
// process, because loading the library reads the profile and opens the trace.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <optional>
#include <sqlext.h>
#include <string>

#include "support/files.h"

namespace {

using AllocEnvFn = SQLRETURN (*)(SQLHENV*);
using AllocConnectFn = SQLRETURN (*)(SQLHENV, SQLHDBC*);
using FreeFn = SQLRETURN (*)(SQLHANDLE);
using ErrorFn = SQLRETURN (*)(SQLHENV, SQLHDBC, SQLHSTMT, SQLCHAR*, SQLINTEGER*, SQLCHAR*, SQLSMALLINT, SQLSMALLINT*);

// What a child process found wrong. A death test shows only the child's exit
// status and what it wrote to stderr, so each failed check is written there
// as a line saying what differed, and the child exits 1.
struct ChildChecks {
    // One line per failed check; empty means that the child passed.
    std::string failures;

    // Records a failure and hands ok back, so that a test can go on after a check or join several
    // with || and stop where later steps need the result.
    bool That(bool ok, const std::string& what) {
        if (!ok)
            failures += what + "\n";
        return ok;
    }
    // Names the call and both codes, for example "SQLFreeEnv(e1) returned -2, expected 0".
    bool Returns(const char* call, SQLRETURN got, SQLRETURN expected) {
        return That(got == expected,
                    std::string(call) + " returned " + std::to_string(got) + ", expected " + std::to_string(expected));
    }
    // Gives the child's exit status, so it belongs at each return of a test body, early ones
    // included; a return without it would lose the failures collected so far.
    int Result() const {
        if (failures.empty())
            return 0;
        fputs(failures.c_str(), stderr);
        fflush(stderr);
        return 1;
    }
};

// The library and the entry points the cases share. There is no destructor, so the library stays
// loaded until the child exits unless a test closes it.
struct Driver {
    void* lib = nullptr;
    AllocEnvFn allocEnv = nullptr;
    AllocConnectFn allocConnect = nullptr;
    FreeFn freeConnect = nullptr;
    FreeFn freeEnv = nullptr;
    ErrorFn error = nullptr;

    bool Load(ChildChecks& check) {
        // RTLD_NOW resolves the library's undefined functions at once, so a missing one fails here
        // instead of in a later call. RTLD_LOCAL keeps its symbols out of the lookup for libraries
        // loaded afterwards.
        lib = dlopen(VORDO_DRIVER_PATH, RTLD_NOW | RTLD_LOCAL);
        // dlerror is asked just after a failure: otherwise it may return null, from which no
        // std::string can be built.
        if (!check.That(lib != nullptr, std::string("dlopen: ") + (lib ? "" : dlerror())))
            return false;
        // All five lookups are made before the result is formed, so one run reports every missing
        // export.
        allocEnv = reinterpret_cast<AllocEnvFn>(Symbol(check, "SQLAllocEnv"));
        allocConnect = reinterpret_cast<AllocConnectFn>(Symbol(check, "SQLAllocConnect"));
        freeConnect = reinterpret_cast<FreeFn>(Symbol(check, "SQLFreeConnect"));
        freeEnv = reinterpret_cast<FreeFn>(Symbol(check, "SQLFreeEnv"));
        error = reinterpret_cast<ErrorFn>(Symbol(check, "SQLError"));
        return allocEnv && allocConnect && freeConnect && freeEnv && error;
    }
    // Needs lib to be loaded. A missing name is recorded here, so callers have just to test for
    // null. Tests use it as well for functions outside the shared five.
    void* Symbol(ChildChecks& check, const char* name) {
        void* symbol = dlsym(lib, name);
        check.That(symbol != nullptr, std::string(name) + " is not exported");
        return symbol;
    }
};

// Has to run before Driver::Load, because the profile is read while the library loads. The last
// argument of setenv replaces a path that is already set.
void UseProfile(const std::string& dir, const std::string& content) {
    vtest::WriteFile(dir + "/vordodbc.ini", content);
    setenv("VORDODBC_INI", (dir + "/vordodbc.ini").c_str(), 1);
}

class Library : public testing::Test {
protected:
    // In this style the child starts the test program anew and runs the test body up to its
    // EXPECT_EXIT, instead of going on from a fork. Code ahead of that statement therefore runs in
    // parent and child.
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(Library, UnknownAndNullHandlesAreRefusedUntouched) {
    auto run = [&]() -> int {
        ChildChecks check;
        Driver d;
        if (!d.Load(check))
            return check.Result();
        // Its address is valid memory that the driver did not hand out as a handle. The value 0 is
        // compared at the end to show that no call wrote there.
        int stranger = 0;
        // A recognizable value that is not null, so that clearing the output handle would be
        // noticed as well as setting it.
        SQLHDBC hdbc = reinterpret_cast<SQLHDBC>(0x1234);
        check.Returns("SQLAllocConnect(null)", d.allocConnect(nullptr, &hdbc), SQL_INVALID_HANDLE);
        check.That(hdbc == reinterpret_cast<SQLHDBC>(0x1234), "SQLAllocConnect(null) wrote the output handle");
        check.Returns("SQLAllocConnect(stranger)", d.allocConnect(&stranger, &hdbc), SQL_INVALID_HANDLE);
        check.Returns("SQLFreeConnect(null)", d.freeConnect(nullptr), SQL_INVALID_HANDLE);
        check.Returns("SQLFreeConnect(stranger)", d.freeConnect(&stranger), SQL_INVALID_HANDLE);
        check.Returns("SQLFreeEnv(null)", d.freeEnv(nullptr), SQL_INVALID_HANDLE);
        check.Returns("SQLFreeEnv(stranger)", d.freeEnv(&stranger), SQL_INVALID_HANDLE);
        // Environment and connection are null, which leaves the statement as the one handle
        // SQLError can judge.
        check.Returns("SQLError(stranger statement)",
                      d.error(nullptr, nullptr, &stranger, nullptr, nullptr, nullptr, 0, nullptr), SQL_INVALID_HANDLE);
        check.That(stranger == 0, "a call wrote into the stranger's memory");
        return check.Result();
    };
    // run is called in the child, and its result becomes the exit status: 0 when no check failed,
    // 1 otherwise.
    EXPECT_EXIT(exit(run()), testing::ExitedWithCode(0), "");
}

TEST_F(Library, EnvironmentsAndConnectionsLiveAndDieIndependently) {
    auto run = [&]() -> int {
        ChildChecks check;
        Driver d;
        if (!d.Load(check))
            return check.Result();
        SQLHENV e1 = nullptr, e2 = nullptr;
        // The calls are joined with || because later steps need both handles; the first failure
        // ends the case with its message.
        if (!check.Returns("SQLAllocEnv(e1)", d.allocEnv(&e1), SQL_SUCCESS) ||
            !check.Returns("SQLAllocEnv(e2)", d.allocEnv(&e2), SQL_SUCCESS) ||
            !check.That(e1 != e2, "two environments share one handle"))
            return check.Result();
        SQLHDBC c1 = nullptr, c2 = nullptr;
        // The connections are crossed on purpose: c1 belongs to e2 and c2 to e1. Freeing e2 must
        // then take c1 along and leave c2 usable.
        if (!check.Returns("SQLAllocConnect(e2, c1)", d.allocConnect(e2, &c1), SQL_SUCCESS) ||
            !check.Returns("SQLAllocConnect(e1, c2)", d.allocConnect(e1, &c2), SQL_SUCCESS))
            return check.Result();
        // Freeing an environment frees its connections, even those still allocated.
        check.Returns("SQLFreeEnv(e2)", d.freeEnv(e2), SQL_SUCCESS);
        // c1 went with e2, so its handle must be refused like an unknown one.
        check.Returns("SQLFreeConnect(c1) after its environment", d.freeConnect(c1), SQL_INVALID_HANDLE);
        check.Returns("SQLFreeConnect(c2)", d.freeConnect(c2), SQL_SUCCESS);
        check.Returns("SQLFreeEnv(e1)", d.freeEnv(e1), SQL_SUCCESS);
        // A freed environment must be refused the second time, not freed twice.
        check.Returns("SQLFreeEnv(e1) again", d.freeEnv(e1), SQL_INVALID_HANDLE);
        return check.Result();
    };
    EXPECT_EXIT(exit(run()), testing::ExitedWithCode(0), "");
}

// SQL_DRIVER_NAME is the file name the library was loaded from, without
// its folder, whatever the build or install calls it.
TEST_F(Library, DriverNameIsTheLoadedFileName) {
    auto run = [&]() -> int {
        ChildChecks check;
        Driver d;
        if (!d.Load(check))
            return check.Result();
        using GetInfoFn = SQLRETURN (*)(SQLHDBC, SQLUSMALLINT, SQLPOINTER, SQLSMALLINT, SQLSMALLINT*);
        // Looked up here because it is not among the functions Load requires; a missing export is
        // recorded by Symbol and ends this case alone.
        auto getInfo = reinterpret_cast<GetInfoFn>(d.Symbol(check, "SQLGetInfo"));
        SQLHENV env = nullptr;
        SQLHDBC dbc = nullptr;
        if (!getInfo || !check.Returns("SQLAllocEnv", d.allocEnv(&env), SQL_SUCCESS) ||
            !check.Returns("SQLAllocConnect", d.allocConnect(env, &dbc), SQL_SUCCESS))
            return check.Result();
        // Starts as an empty string, so the comparison below reads a terminated text even if the
        // call writes nothing.
        char name[256] = "";
        SQLSMALLINT length = 0;
        check.Returns("SQLGetInfo(SQL_DRIVER_NAME)", getInfo(dbc, SQL_DRIVER_NAME, name, sizeof name, &length),
                      SQL_SUCCESS);
        std::string path = VORDO_DRIVER_PATH;
        // "/a/b/x.so" gives "x.so". Without a slash rfind returns npos, and npos + 1 wraps to 0,
        // which keeps the whole name.
        std::string expected = path.substr(path.rfind('/') + 1);
        check.That(name == expected, "SQL_DRIVER_NAME is \"" + std::string(name) + "\", not " + expected);
        // The reported length counts the characters without the terminator.
        check.That(length == SQLSMALLINT(expected.size()), "SQL_DRIVER_NAME length " + std::to_string(length));
        d.freeConnect(dbc);
        d.freeEnv(env);
        return check.Result();
    };
    EXPECT_EXIT(exit(run()), testing::ExitedWithCode(0), "");
}

TEST_F(Library, TraceFromLoadToUnload) {
    // The death-test child runs this body again: it must use the parent's
    // folder, which only the parent makes (the child ends in exit, which
    // would leave a folder of its own behind).
    std::optional<vtest::TempDir> own;
    // The variable tells the two processes apart: the parent finds it unset, makes the folder and
    // sets it, and the child inherits it and leaves own empty.
    if (!getenv("VORDO_LIBRARY_TEST_DIR")) {
        own.emplace();
        setenv("VORDO_LIBRARY_TEST_DIR", own->path().c_str(), 1);
    }
    std::string dir = getenv("VORDO_LIBRARY_TEST_DIR");
    std::string log = dir + "/trace.log";
    auto run = [&]() -> int {
        // Stands inside run, so the profile is written and its path set in the child, ahead of the
        // load.
        UseProfile(dir, "[Debug]\nLogFile=" + log + "\nLogMode=A2P2\n");
        ChildChecks check;
        Driver d;
        if (!d.Load(check))
            return check.Result();
        SQLHENV env = nullptr;
        SQLHDBC dbc = nullptr;
        d.allocEnv(&env);
        d.allocConnect(env, &dbc);
        // A refused call on purpose: it supplies the null handle and the return code -2 that the
        // parent looks for in the log.
        d.freeConnect(nullptr);
        // An environment and a connection still allocated at unload are destroyed
        // after the footer, and write nothing more.
        dlclose(d.lib);
        return check.Result();
    };
    EXPECT_EXIT(exit(run()), testing::ExitedWithCode(0), "");
    // EXPECT_EXIT has waited for the child to end, so the log is complete when it is read here.
    std::string text = vtest::ReadFile(log);
    // Without this a repeated run in the same process would take itself for the child and use a
    // folder that own has already removed.
    unsetenv("VORDO_LIBRARY_TEST_DIR");
    EXPECT_NE(text.find("   Flags = [A2P2]\n\n"), std::string::npos) << text;
    EXPECT_NE(text.find(") A2: SQLAllocEnv:\n"), std::string::npos) << text;
    EXPECT_NE(text.find(") A2: henv=0x"), std::string::npos) << text;
    EXPECT_NE(text.find(") A2: SQLAllocConnect: henv=0x"), std::string::npos) << text;
    EXPECT_NE(text.find(") A2: Return code: SQL_SUCCESS\n\n"), std::string::npos) << text;
    EXPECT_NE(text.find(") A2: SQLFreeConnect: hdbc=0x00000000\n"), std::string::npos) << text;
    // -2 is SQL_INVALID_HANDLE, the answer to the SQLFreeConnect call with a null handle.
    EXPECT_NE(text.find(") A2: Return code: -2 (unknown)\n\n"), std::string::npos) << text;
    size_t footer = text.find("\n\nEnde: ");
    // Must stop the test, as the sum below has no meaning when the footer was not found.
    ASSERT_NE(footer, std::string::npos) << text;
    // The 8 is the length of the footer's opening as searched for above. The sizes must agree
    // exactly, so even one character written after the footer fails the test.
    EXPECT_EQ(text.size(), footer + 8 + 24 + 2) << "nothing after the footer";
}

TEST_F(Library, UnopenableLogFileLeavesTracingOffSilently) {
    auto run = [&]() -> int {
        // Lives inside run, so its destructor runs when run returns; exit would skip it for an
        // object still alive in the test body.
        vtest::TempDir dir;
        // The folders "missing/dir" are not created, so the log file cannot be opened there.
        UseProfile(dir.path(), "[Debug]\nLogFile=" + dir.path() + "/missing/dir/trace.log\nLogMode=*3\n");
        ChildChecks check;
        Driver d;
        if (!d.Load(check))
            return check.Result();
        SQLHENV env = nullptr;
        // The environment is freed just when it was allocated. Both calls must succeed as they
        // would without a log.
        if (check.Returns("SQLAllocEnv", d.allocEnv(&env), SQL_SUCCESS))
            check.Returns("SQLFreeEnv", d.freeEnv(env), SQL_SUCCESS);
        return check.Result();
    };
    EXPECT_EXIT(exit(run()), testing::ExitedWithCode(0), "");
}

}  // namespace
