#include "session.h"

#include <algorithm>

#include "peer/driver_fixture.h"

namespace vrel {

Session::Session(const std::string& dataSource, const Expectation& expectation)
    : dataSource_(dataSource), expectation_(expectation) {}

Session::~Session() { Free(); }

bool Session::Call(const char* what, SQLRETURN rc, std::initializer_list<SQLRETURN> clean) {
    return Call(what, rc, SQL_NULL_HSTMT, clean);
}

bool Session::Call(const char* what, SQLRETURN rc, SQLHSTMT stmt, std::initializer_list<SQLRETURN> clean) {
    return Check(what, rc, stmt, clean, false);
}

bool Session::Error(const char* what, SQLRETURN rc, SQLHSTMT stmt, std::initializer_list<SQLRETURN> clean) {
    return Check(what, rc, stmt, clean, rc == SQL_NO_DATA_FOUND);
}

bool Session::Check(const char* what, SQLRETURN rc, SQLHSTMT stmt, std::initializer_list<SQLRETURN> clean,
                    bool lostRecord) {
    if (std::find(clean.begin(), clean.end(), rc) != clean.end())
        return true;
    bool first = failures_++ == 0;
    const std::vector<std::string>& allowed = first ? expectation_.firstStates : expectation_.laterStates;
    auto records = vpeer::Records(env, stmt ? SQL_NULL_HDBC : dbc, stmt);
    std::string line = std::string(what) + " returned " + std::to_string(rc);
    // The first call to differ from a clean run must report its failure; a
    // warning whose record could not be made may be lost with it. Later
    // calls may see anything the first failure changed.
    bool lostWarning = rc == SQL_SUCCESS && records.empty() &&
                       std::find(clean.begin(), clean.end(), SQL_SUCCESS_WITH_INFO) != clean.end();
    // A release that the break did not stop (SQLDisconnect) reports it as a
    // warning with its record.
    bool warned = rc == SQL_SUCCESS_WITH_INFO && !records.empty();
    bool bad = first && rc != SQL_ERROR && !lostWarning && !lostRecord && !warned;
    for (const auto& r : records) {
        std::string numbered = r.state + "/" + std::to_string(r.native);
        if (std::find(allowed.begin(), allowed.end(), r.state) == allowed.end() &&
            std::find(allowed.begin(), allowed.end(), numbered) == allowed.end())
            bad = true;
    }
    if (bad)
        problems_.push_back(line + " with\n" + vpeer::Describe(records));
    return false;
}

void Session::Require(const std::string& what, bool holds) {
    if (!holds)
        problems_.push_back(what + " does not hold");
}

bool Session::Connect() {
    if (!Call("SQLAllocEnv", SQLAllocEnv(&env)))
        return false;
    if (!Call("SQLAllocConnect", SQLAllocConnect(env, &dbc)))
        return false;
    SQLCHAR user[] = "scott", password[] = "tiger";
    connected = Call("SQLConnect", SQLConnect(dbc, reinterpret_cast<SQLCHAR*>(dataSource_.data()), SQL_NTS, user,
                                              SQL_NTS, password, SQL_NTS));
    return connected;
}

bool Session::ConnectWithExtensions() {
    if (!Call("SQLAllocEnv", SQLAllocEnv(&env)) || !Call("SQLAllocConnect", SQLAllocConnect(env, &dbc)))
        return false;
    std::string in = "DSN=" + dataSource_ + ";UID=scott;PWD=tiger;Extensions=Yes";
    SQLCHAR out[512];
    SQLSMALLINT length = 0;
    connected = Call("SQLDriverConnect", SQLDriverConnect(dbc, nullptr, reinterpret_cast<SQLCHAR*>(in.data()), SQL_NTS,
                                                          out, sizeof out, &length, SQL_DRIVER_NOPROMPT));
    return connected;
}

bool Session::Disconnect() {
    SQLRETURN rc = SQLDisconnect(dbc);
    Call("SQLDisconnect", rc);
    connected = !SQL_SUCCEEDED(rc);
    return !connected;
}

bool Session::AllocStmt(SQLHSTMT* stmt) {
    *stmt = SQL_NULL_HSTMT;
    if (!Call("SQLAllocStmt", SQLAllocStmt(dbc, stmt)))
        return false;
    statements.push_back(*stmt);
    return true;
}

// The application's way out after any failure: drop what it can, then free
// the connection and the environment, which take the rest with them.
void Session::Free() {
    for (SQLHSTMT stmt : statements)
        Call("SQLFreeStmt drop", SQLFreeStmt(stmt, SQL_DROP), stmt);
    statements.clear();
    if (dbc) {
        if (connected)
            Disconnect();
        Call("SQLFreeConnect", SQLFreeConnect(dbc));
        dbc = SQL_NULL_HDBC;
    }
    if (env) {
        Call("SQLFreeEnv", SQLFreeEnv(env));
        env = SQL_NULL_HENV;
    }
}

}  // namespace vrel
