/*
 * Gives peer tests their driver handles, a private odbc.ini and a ready connect reply. Data
 * sources collect in one map for the whole process, and each addition writes the file anew from
 * it. ConnectToPeer adds a fresh entry that points at the peer and calls SQLConnect; the connected
 * fixture queues the reply first, since the call waits for it. The same order holds for
 * statements: reply first, then the driver call.
 */
#include <gtest/gtest.h>

#include "driver_fixture.h"

#include <cstdlib>
#include <map>
#include <mutex>

#include "support/files.h"

namespace vpeer {

namespace {

struct PrivateIni {
    vtest::TempDir dir;
    std::map<std::string, std::string> sections;
    // Must run before the first lookup of a data source, or the user's own file would be read.
    PrivateIni() { setenv("ODBCINI", dir.File("odbc.ini").c_str(), 1); }
};

PrivateIni& Ini() {
    static PrivateIni ini;
    return ini;
}

}  // namespace

void AddDataSource(const std::string& name, const std::string& server, const std::string& service,
                   const std::string& extra) {
    std::string body = extra;
    if (!server.empty())
        body += "Server = " + server + "\n";
    if (!service.empty())
        body += "Service = " + service + "\n";
    // A name added again replaces its section; the others stay.
    Ini().sections[name] = body;
    std::string text;
    for (const auto& [section, keys] : Ini().sections)
        text += "[" + section + "]\n" + keys + "\n";
    vtest::WriteFile(Ini().dir.File("odbc.ini"), text);
}

std::string FreshDataSourceName(const char* stem) {
    static int counter = 0;
    return std::string(stem) + std::to_string(++counter);
}

std::vector<DiagRecord> Records(SQLHENV env, SQLHDBC dbc, SQLHSTMT stmt) {
    std::vector<DiagRecord> out;
    // The limit ends the loop even if SQLError never reports the end. Reading a record removes it
    // from the handle, so a second call does not return it again.
    for (int i = 0; i < 20; ++i) {
        DiagRecord r;
        SQLCHAR state[6] = "";
        SQLCHAR message[1024] = "";
        SQLSMALLINT length = 0;
        r.rc = SQLError(env, dbc, stmt, state, &r.native, message, sizeof message, &length);
        if (r.rc != SQL_SUCCESS && r.rc != SQL_SUCCESS_WITH_INFO)
            break;
        r.state = reinterpret_cast<char*>(state);
        r.message = reinterpret_cast<char*>(message);
        out.push_back(r);
    }
    return out;
}

std::string Describe(const std::vector<DiagRecord>& records) {
    std::string s;
    for (const auto& r : records)
        s += r.state + " " + std::to_string(r.native) + " " + r.message + "\n";
    return s;
}

std::string ConnectReply(const std::string& version) {
    std::string lengths;
    // Thirteen values of two bytes, 26 bytes after the version text.
    for (uint16_t n : {10, 1, 6, 12, 8, 8, 4, 12, 4, 2, 6, 16, 1})
        lengths += U16(n);
    return Reply(0, Text(version) + lengths);
}

void DriverTest::SetUp() {
    ASSERT_EQ(SQLAllocEnv(&env), SQL_SUCCESS);
    ASSERT_EQ(SQLAllocConnect(env, &dbc), SQL_SUCCESS);
}

void DriverTest::TearDown() {
    // env is still null when SQLAllocEnv failed in SetUp.
    if (env)
        SQLFreeEnv(env);
}

SQLRETURN DriverTest::ConnectToPeer(ScriptedPeer& peer, const char* user, const char* password,
                                    const std::string& extraKeys) {
    std::string dsn = FreshDataSourceName("peer");
    AddDataSource(dsn, "127.0.0.1", peer.Service(), extraKeys);
    return SQLConnect(dbc, reinterpret_cast<SQLCHAR*>(dsn.data()), SQL_NTS,
                      reinterpret_cast<SQLCHAR*>(const_cast<char*>(user)), SQL_NTS,
                      reinterpret_cast<SQLCHAR*>(const_cast<char*>(password)), SQL_NTS);
}

void ConnectedDriverTest::SetUp() {
    DriverTest::SetUp();
    peer.Then(Send(ConnectReply()));
    ASSERT_EQ(ConnectToPeer(peer), SQL_SUCCESS) << Describe(Records(env, dbc, nullptr));
}

SQLHSTMT ConnectedDriverTest::Allocate(uint32_t id) {
    // The server's answer to the allocation carries the id that later requests for this statement
    // use.
    peer.Then(Send(Reply(0, U32(id))));
    SQLHSTMT stmt = SQL_NULL_HSTMT;
    EXPECT_EQ(SQLAllocStmt(dbc, &stmt), SQL_SUCCESS) << Describe(Records(env, dbc, nullptr));
    return stmt;
}

Frame ConnectedDriverTest::LastFrame() const {
    auto frames = peer.Frames();
    // Before the first request this is an empty frame, not an access to back() of an empty list.
    return frames.empty() ? Frame{} : frames.back();
}

}  // namespace vpeer
