// One run of a scenario: the handles it allocates, every call it makes with
// the outcomes a clean run gives, and what went wrong when the outcome
// differs. A run always ends by freeing every handle it holds.
#pragma once

#include <sql.h>
#include <sqlext.h>

#include <initializer_list>
#include <string>
#include <vector>

namespace vrel {

// The records a failing call may leave: the first failure of a run must
// carry one of firstStates (an empty state stands for a record whose values
// never arrived, "S1000/3008" for a state with its native code); any later call, which may see the damage done by the
// first, one of laterStates.
struct Expectation {
    std::vector<std::string> firstStates;
    std::vector<std::string> laterStates;
};

class Session {
public:
    Session(const std::string& dataSource, const Expectation& expectation);
    ~Session();  // frees whatever is still allocated
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // Records a call: rc is compared with the outcomes of a clean run.
    bool Call(const char* what, SQLRETURN rc, std::initializer_list<SQLRETURN> clean = {SQL_SUCCESS});
    bool Call(const char* what, SQLRETURN rc, SQLHSTMT stmt, std::initializer_list<SQLRETURN> clean = {SQL_SUCCESS});
    // An SQLError call: finding no record is how a record that could not be
    // made shows.
    bool Error(const char* what, SQLRETURN rc, SQLHSTMT stmt, std::initializer_list<SQLRETURN> clean);

    // What holds in every run, damaged or not; a problem when it does not.
    void Require(const std::string& what, bool holds);

    // Steps most scenarios share; false when the step failed.
    bool Connect();
    // SQLDriverConnect with the extensions the server offers in use (the
    // sweeps' data source turns them off).
    bool ConnectWithExtensions();
    bool AllocStmt(SQLHSTMT* stmt);
    bool Disconnect();
    // Drops the statements, disconnects when connected, frees the rest.
    void Free();

    const std::string& dataSource() const { return dataSource_; }
    bool failed() const { return failures_ > 0; }
    bool connected = false;
    // Calls whose failure did not match the expectation, one line each.
    const std::vector<std::string>& problems() const { return problems_; }

    SQLHENV env = SQL_NULL_HENV;
    SQLHDBC dbc = SQL_NULL_HDBC;
    std::vector<SQLHSTMT> statements;

private:
    std::string dataSource_;
    Expectation expectation_;
    bool Check(const char* what, SQLRETURN rc, SQLHSTMT stmt, std::initializer_list<SQLRETURN> clean, bool lostRecord);

    int failures_ = 0;
    std::vector<std::string> problems_;
};

using Scenario = void (*)(Session&);

struct NamedScenario {
    const char* name;
    Scenario run;
    bool tls = false;  // over TLS, with Encrypt=Verify
};

// Every scenario of the reliability tests, in the order they run.
const std::vector<NamedScenario>& Scenarios();

}  // namespace vrel
