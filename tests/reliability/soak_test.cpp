// Many sessions against a real vordad at once, each in a process of its own
// (the driver runs one call at a time per process): parameterised inserts,
// parameter arrays, data at execution, committed and rolled-back
// transactions, queries and reconnects, until the time is up. Afterwards every committed row is there
// exactly once with its text, and no rolled-back row is.
#include <gtest/gtest.h>

#include <sql.h>
#include <sqlext.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "peer/driver_fixture.h"
#include "support/files.h"
#include "support/vordad_process.h"

namespace {

// With 32 sessions and the default 20 seconds the clock normally ends a run. The iteration cap
// also bounds the sequence numbers: five iterations use ten, so 100000 iterations reach at most
// 200000.
constexpr int kSessions = 32;
constexpr int kMaxIterations = 100000;

// ODBC declares its input strings as non-const SQLCHAR*, so literals need the cast; pass it text
// for input arguments, not for buffers a call writes to.
SQLCHAR* S(const char* text) { return reinterpret_cast<SQLCHAR*>(const_cast<char*>(text)); }

// Unset, non-numeric, zero and negative values all fall back to 20 seconds, because atoi gives 0
// for text without a leading number.
int SoakSeconds() {
    const char* text = getenv("VORDO_SOAK_SECONDS");
    int seconds = text ? atoi(text) : 0;
    return seconds > 0 ? seconds : 20;
}

// The text follows from the key alone, so the final check can rebuild it: session 3, seq 17 gives
// "s3-q17". The longest, "s32-q200000", has 11 characters and fits the 24-byte slots of
// InsertArray.
std::string Note(int session, int seq) { return "s" + std::to_string(session) + "-q" + std::to_string(seq); }

bool Ok(SQLRETURN rc) { return rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO; }

// One session's work; every row it meant to keep or to lose goes to out,
// as "C seq" (committed) or "R seq" (rolled back); "E ..." on a failure.
class Worker {
public:
    Worker(int session, const std::string& dsn, std::ofstream& out) : session_(session), dsn_(dsn), out_(out) {}

    // Cycles through five kinds of work on one connection, then reconnects. A full cycle uses ten
    // sequence numbers and keeps eight rows: 1 + 1 + 2 + 0 + 4. The first failure ends the
    // session, and the reason is already in the log by then.
    void Run(std::chrono::steady_clock::time_point until) {
        SQLAllocEnv(&env_);
        for (int i = 0; i < kMaxIterations && std::chrono::steady_clock::now() < until; ++i) {
            if (!dbc_ && !Connect())
                return;
            bool ok = true;
            switch (i % 5) {
            case 0: ok = Insert(true); break;
            case 1: ok = InsertAtExecution(); break;
            case 2: ok = Transaction(true); break;
            case 3: ok = Transaction(false); break;
            case 4: ok = InsertArray(); break;
            }
            // The count is compared after each step, so a lost or surplus row shows up next to the
            // work that caused it.
            if (!ok || !CountMatches())
                return;
            if (i % 5 == 4)
                Disconnect();
        }
        Disconnect();
        SQLFreeEnv(env_);
    }

private:
    // Writes one E line and returns false, so callers can return its result directly. Line breaks
    // in the driver's text become spaces because the parent reads an error up to the end of its
    // line; a second line would be parsed as further entries.
    bool Fail(const char* what, SQLHSTMT stmt = SQL_NULL_HSTMT) {
        auto records = vpeer::Records(env_, stmt ? SQL_NULL_HDBC : dbc_, stmt);
        std::string text = vpeer::Describe(records);
        for (char& c : text)
            if (c == '\n')
                c = ' ';
        out_ << "E session " << session_ << ": " << what << ": " << text << "\n";
        return false;
    }

    bool Connect() {
        SQLAllocConnect(env_, &dbc_);
        if (!Ok(SQLConnect(dbc_, S(dsn_.c_str()), SQL_NTS, S("soak"), SQL_NTS, S("soak"), SQL_NTS)))
            return Fail("SQLConnect");
        return Ok(SQLAllocStmt(dbc_, &stmt_)) || Fail("SQLAllocStmt");
    }

    // The statement goes before its connection, and the connection is closed before its handle is
    // freed. The null dbc_ makes Run connect again, and makes the second call harmless when the
    // loop ended right after a reconnect point.
    void Disconnect() {
        if (!dbc_)
            return;
        SQLFreeStmt(stmt_, SQL_DROP);
        SQLDisconnect(dbc_);
        SQLFreeConnect(dbc_);
        dbc_ = SQL_NULL_HDBC;
        stmt_ = SQL_NULL_HSTMT;
    }

    // One row by bound parameters; outside a transaction it is kept at once.
    bool Insert(bool keep) {
        int seq = ++seq_;
        SQLINTEGER session = session_, number = seq;
        std::string note = Note(session_, seq);
        SQLLEN noteLength = SQL_NTS, zero = 0;
        // Bindings outlive the call that made them and point at that call's locals, so the old
        // ones are dropped before new ones are made. The locals bound here need to live only until
        // the execution returns.
        SQLFreeStmt(stmt_, SQL_RESET_PARAMS);
        SQLBindParameter(stmt_, 1, SQL_PARAM_INPUT, SQL_C_LONG, SQL_INTEGER, 10, 0, &session, 0, &zero);
        SQLBindParameter(stmt_, 2, SQL_PARAM_INPUT, SQL_C_LONG, SQL_INTEGER, 10, 0, &number, 0, &zero);
        SQLBindParameter(stmt_, 3, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, 40, 0, note.data(), 0, &noteLength);
        if (!Ok(ExecRetryingBusy("INSERT INTO soak (session, seq, note) VALUES (?, ?, ?)")))
            return Fail("insert", stmt_);
        // A row becomes pending once its insert succeeded. With keep false it stays pending until
        // Transaction knows how the transaction ended.
        pending_.push_back(seq);
        if (keep)
            Settle(true);
        return true;
    }

    // The note arrives in two pieces by SQLPutData.
    bool InsertAtExecution() {
        int seq = ++seq_;
        SQLINTEGER session = session_, number = seq;
        std::string note = Note(session_, seq);
        SQLLEN atExec = SQL_DATA_AT_EXEC, zero = 0;
        SQLFreeStmt(stmt_, SQL_RESET_PARAMS);
        SQLBindParameter(stmt_, 1, SQL_PARAM_INPUT, SQL_C_LONG, SQL_INTEGER, 10, 0, &session, 0, &zero);
        SQLBindParameter(stmt_, 2, SQL_PARAM_INPUT, SQL_C_LONG, SQL_INTEGER, 10, 0, &number, 0, &zero);
        // The address of the string object is bound as a token, not as the text. SQL_DATA_AT_EXEC
        // makes the driver hand that token back from SQLParamData, which is checked below.
        SQLBindParameter(stmt_, 3, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_LONGVARCHAR, 40, 0, &note, 0, &atExec);
        if (SQLExecDirect(stmt_, S("INSERT INTO soak (session, seq, note) VALUES (?, ?, ?)"), SQL_NTS) != SQL_NEED_DATA)
            return Fail("insert at execution", stmt_);
        SQLPOINTER token = nullptr;
        if (SQLParamData(stmt_, &token) != SQL_NEED_DATA || token != &note)
            return Fail("SQLParamData", stmt_);
        // "s1-q2" has five characters, so the pieces are "s1" and "-q2"; the explicit lengths
        // matter because the first piece has no terminator of its own.
        size_t half = note.size() / 2;
        if (!Ok(SQLPutData(stmt_, note.data(), static_cast<SQLLEN>(half))) ||
            !Ok(SQLPutData(stmt_, note.data() + half, static_cast<SQLLEN>(note.size() - half))))
            return Fail("SQLPutData", stmt_);
        // With no parameter left to supply, this second SQLParamData completes the insert, so the
        // row counts as written only after it succeeds.
        if (!Ok(SQLParamData(stmt_, &token)))
            return Fail("last SQLParamData", stmt_);
        pending_.push_back(seq);
        Settle(true);
        return true;
    }

    // Rows as one parameter array in autocommit. Each set commits on its
    // own: when the server fails one (the busy limit), the sets before it
    // are kept and the array goes again from the failing set.
    bool InsertArray() {
        constexpr SQLULEN kSets = 4;
        SQLINTEGER sessions[kSets], numbers[kSets];
        char notes[kSets][24];
        SQLLEN zeros[kSets] = {}, lengths[kSets];
        // Numbers and notes are fixed before the retry loop, so a set that is sent again keeps its
        // key and text.
        for (SQLULEN k = 0; k < kSets; ++k) {
            sessions[k] = session_;
            numbers[k] = ++seq_;
            snprintf(notes[k], sizeof notes[k], "%s", Note(session_, numbers[k]).c_str());
            lengths[k] = SQL_NTS;
        }
        SQLULEN done = 0;
        for (int attempt = 0; done < kSets; ++attempt) {
            SQLULEN processed = 0, left = kSets - done;
            SQLFreeStmt(stmt_, SQL_RESET_PARAMS);
            SQLParamOptions(stmt_, left, &processed);
            // Each attempt binds from the first set not yet kept. For the notes, the buffer length
            // of 24 is also the step from one array element to the next.
            SQLBindParameter(stmt_, 1, SQL_PARAM_INPUT, SQL_C_LONG, SQL_INTEGER, 10, 0, sessions + done, 0,
                             zeros + done);
            SQLBindParameter(stmt_, 2, SQL_PARAM_INPUT, SQL_C_LONG, SQL_INTEGER, 10, 0, numbers + done, 0,
                             zeros + done);
            SQLBindParameter(stmt_, 3, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, 40, 0, notes + done, sizeof notes[0],
                             lengths + done);
            SQLRETURN rc = SQLPrepare(stmt_, S("INSERT INTO soak (session, seq, note) VALUES (?, ?, ?)"), SQL_NTS);
            if (Ok(rc))
                rc = SQLExecute(stmt_);
            // The state is looked up only after a failure. Attempts 0 to 3 may be repeated when
            // busy; a fifth failure is reported.
            bool busy = !Ok(rc) && attempt < 4 && FirstState() == "S1T00";
            // Back to one set per execution, since the other inserts and the count share this
            // statement; it also detaches the counter, a local of this loop.
            SQLParamOptions(stmt_, 1, nullptr);
            if (Ok(rc) && processed != left)
                return Fail(("the array's counter at " + std::to_string(processed)).c_str());
            if (!Ok(rc) && !busy)
                return Fail("insert array", stmt_);
            // After a failure the counter names the failing set.
            SQLULEN kept = Ok(rc) ? left : processed > 0 ? processed - 1 : 0;
            // If four sets are sent and the counter stops at 3, two sets were kept: they are
            // logged, done becomes 2, and the next attempt sends the remaining two.
            for (SQLULEN k = 0; k < kept; ++k)
                pending_.push_back(numbers[done + k]);
            Settle(true);
            done += kept;
            if (busy)
                out_ << "B\n";
        }
        return true;
    }

    // The state of the statement's first record, "" when it has none.
    std::string FirstState() {
        SQLCHAR state[6] = "", text[256];
        SQLINTEGER native = 0;
        SQLSMALLINT length = 0;
        SQLError(env_, SQL_NULL_HDBC, stmt_, state, &native, text, sizeof text, &length);
        return reinterpret_cast<char*>(state);
    }

    // Both inserts leave their rows pending, and Settle logs them as C or R only after SQLTransact
    // succeeded. Autocommit is switched on again at the end because the other kinds of work rely
    // on it to commit their rows.
    bool Transaction(bool commit) {
        if (!Ok(SQLSetConnectOption(dbc_, SQL_AUTOCOMMIT, SQL_AUTOCOMMIT_OFF)))
            return Fail("autocommit off");
        bool ok = Insert(false) && Insert(false);
        if (!ok) {
            SQLTransact(env_, dbc_, SQL_ROLLBACK);
            return false;
        }
        if (!Ok(SQLTransact(env_, dbc_, commit ? SQL_COMMIT : SQL_ROLLBACK)))
            return Fail(commit ? "commit" : "rollback");
        Settle(commit);
        return Ok(SQLSetConnectOption(dbc_, SQL_AUTOCOMMIT, SQL_AUTOCOMMIT_ON)) || Fail("autocommit on");
    }

    // SQLite lets one writer in at a time: a statement that waited longer
    // than the server's busy limit ("S1T00") is tried again, a few times.
    SQLRETURN ExecRetryingBusy(const char* sql) {
        // Returns at once on success, when no record can be read, or on a state other than S1T00.
        // Each busy answer adds a B line, which the parent counts; after four attempts the last
        // return code goes to the caller.
        SQLRETURN rc = SQL_ERROR;
        for (int attempt = 0; attempt < 4; ++attempt) {
            rc = SQLExecDirect(stmt_, S(sql), SQL_NTS);
            SQLCHAR state[6] = "";
            SQLINTEGER native = 0;
            SQLSMALLINT length = 0;
            SQLCHAR text[256];
            if (Ok(rc) ||
                SQLError(env_, SQL_NULL_HDBC, stmt_, state, &native, text, sizeof text, &length) != SQL_SUCCESS ||
                std::string(reinterpret_cast<char*>(state)) != "S1T00")
                return rc;
            out_ << "B\n";
        }
        return rc;
    }

    // Logs the fate of the pending rows and adds the kept ones to kept_, the figure CountMatches
    // expects. Clearing the list prevents a row from being logged twice.
    void Settle(bool kept) {
        for (int seq : pending_) {
            out_ << (kept ? "C " : "R ") << seq << "\n";
            if (kept)
                ++kept_;
        }
        pending_.clear();
    }

    // The session sees exactly its own committed rows.
    bool CountMatches() {
        SQLINTEGER session = session_, count = -1;
        SQLLEN zero = 0, length = 0;
        SQLFreeStmt(stmt_, SQL_RESET_PARAMS);
        SQLBindParameter(stmt_, 1, SQL_PARAM_INPUT, SQL_C_LONG, SQL_INTEGER, 10, 0, &session, 0, &zero);
        if (!Ok(SQLExecDirect(stmt_, S("SELECT COUNT(*) FROM soak WHERE session = ?"), SQL_NTS)) ||
            !Ok(SQLFetch(stmt_)) || !Ok(SQLGetData(stmt_, 1, SQL_C_LONG, &count, 0, &length)))
            return Fail("count", stmt_);
        // The cursor must be closed before the shared statement can execute again.
        SQLFreeStmt(stmt_, SQL_CLOSE);
        if (count != kept_) {
            out_ << "E session " << session_ << ": " << count << " rows, " << kept_ << " committed\n";
            return false;
        }
        return true;
    }

    int session_;
    std::string dsn_;
    // Owned by the caller, which must keep it open for as long as the worker runs.
    std::ofstream& out_;
    SQLHENV env_ = SQL_NULL_HENV;
    SQLHDBC dbc_ = SQL_NULL_HDBC;
    SQLHSTMT stmt_ = SQL_NULL_HSTMT;
    // Runs on across reconnects and counts rolled-back rows too, so a key is not reused within a
    // session.
    int seq_ = 0;
    int kept_ = 0;
    // Rows inserted successfully whose commit or rollback is not yet logged.
    std::vector<int> pending_;
};

bool Exec(SQLHSTMT stmt, const char* sql) { return Ok(SQLExecDirect(stmt, S(sql), SQL_NTS)); }

// The parent creates the table, forks the sessions and waits for them. It then merges their log
// files into one map of expected rows and compares that with what the table holds.
TEST(Soak, ManySessionsKeepEveryCommittedRowOnce) {
#ifndef VORDO_VORDAD_PATH
    GTEST_SKIP() << "vordad is not built";
#endif
    vtest::TempDir dir;
    auto server = vtest::VordadProcess::OnDatabase(dir.File("soak.db"));
    ASSERT_TRUE(server->Started());
    std::string dsn = vpeer::FreshDataSourceName("soak");
    vpeer::AddDataSource(dsn, "127.0.0.1", server->Service());

    SQLHENV env;
    SQLHDBC dbc;
    SQLHSTMT stmt;
    ASSERT_EQ(SQLAllocEnv(&env), SQL_SUCCESS);
    ASSERT_EQ(SQLAllocConnect(env, &dbc), SQL_SUCCESS);
    ASSERT_TRUE(Ok(SQLConnect(dbc, S(dsn.c_str()), SQL_NTS, S("soak"), SQL_NTS, S("soak"), SQL_NTS)));
    ASSERT_EQ(SQLAllocStmt(dbc, &stmt), SQL_SUCCESS);
    ASSERT_TRUE(Exec(stmt, "CREATE TABLE soak (session INTEGER, seq INTEGER, note VARCHAR(40))"))
        << vpeer::Describe(vpeer::Records(env, dbc, stmt));

    int seconds = SoakSeconds();
    // One deadline is computed before the first fork, so sessions started later stop at the same
    // moment.
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    std::vector<pid_t> children;
    for (int session = 1; session <= kSessions; ++session) {
        pid_t pid = fork();
        if (pid == 0) {
            alarm(static_cast<unsigned>(seconds + 120));  // a hung session ends as a failure
            std::ofstream out(dir.File("session" + std::to_string(session)));
            Worker(session, dsn, out).Run(until);
            // _exit does not flush streams, so the log is closed first. _exit also skips
            // destructors, which keeps the child from running the cleanup of the directory and
            // server objects it inherited from the parent.
            out.close();
            _exit(0);
        }
        ASSERT_GT(pid, 0);
        children.push_back(pid);
    }
    for (pid_t pid : children) {
        int status = 0;
        waitpid(pid, &status, 0);
        // A worker that logged an error still exits with 0, so this catches crashes and the alarm;
        // logged errors surface when the files are read.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "session process status " << status;
    }

    std::map<std::pair<int, int>, bool> expected;  // (session, seq) -> committed
    size_t written = 0, committed = 0, errors = 0, busy = 0;
    for (int session = 1; session <= kSessions; ++session) {
        std::ifstream in(dir.File("session" + std::to_string(session)));
        std::string kind, line;
        while (in >> kind) {
            if (kind == "B") {
                ++busy;
                continue;
            }
            if (kind == "E") {
                std::getline(in, line);
                ADD_FAILURE() << line;
                ++errors;
                continue;
            }
            int seq = 0;
            in >> seq;
            expected[{session, seq}] = kind == "C";
            ++written;
            committed += kind == "C";
        }
    }
    // Without this, a run that committed nothing would pass the comparison with an empty table.
    EXPECT_GT(committed, 0u);

    SQLINTEGER session = 0, seq = 0;
    char note[64];
    SQLLEN l1 = 0, l2 = 0, l3 = 0;
    ASSERT_TRUE(Exec(stmt, "SELECT session, seq, note FROM soak"));
    SQLBindCol(stmt, 1, SQL_C_LONG, &session, 0, &l1);
    SQLBindCol(stmt, 2, SQL_C_LONG, &seq, 0, &l2);
    SQLBindCol(stmt, 3, SQL_C_CHAR, note, sizeof note, &l3);
    std::set<std::pair<int, int>> seen;
    size_t rows = 0;
    SQLRETURN rc;
    // A warning such as a truncated note also ends the loop, and the check for SQL_NO_DATA_FOUND
    // then fails.
    while ((rc = SQLFetch(stmt)) == SQL_SUCCESS) {
        ++rows;
        auto key = std::make_pair(int(session), int(seq));
        auto it = expected.find(key);
        if (it == expected.end())
            ADD_FAILURE() << "row of session " << session << " seq " << seq << " was never written";
        else if (!it->second)
            ADD_FAILURE() << "rolled-back row of session " << session << " seq " << seq << " is there";
        EXPECT_TRUE(seen.insert(key).second) << "session " << session << " seq " << seq << " twice";
        EXPECT_EQ(std::string(note), Note(session, seq));
    }
    EXPECT_EQ(rc, SQL_NO_DATA_FOUND);
    // Unknown, rolled-back and repeated rows were reported in the loop; when there were none,
    // equal sizes mean that no committed row is missing.
    EXPECT_EQ(seen.size(), committed) << "committed rows missing";
    printf(
        "soak: %d sessions for %d s, %zu rows written, %zu committed, %zu rolled back, %zu rows read back, "
        "%zu session errors, %zu statements retried after the busy limit\n",
        kSessions, seconds, written, committed, written - committed, rows, errors, busy);
    SQLFreeStmt(stmt, SQL_DROP);
    SQLDisconnect(dbc);
    SQLFreeConnect(dbc);
    SQLFreeEnv(env);
}

}  // namespace
