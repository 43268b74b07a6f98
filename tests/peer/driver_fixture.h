// A driver environment and connection for peer tests, with the exported
// functions called directly and data sources in a private odbc.ini.
#pragma once

#include <sql.h>
#include <sqlext.h>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "scripted_peer.h"

namespace vpeer {

struct DiagRecord {
    SQLRETURN rc = 0;
    std::string state;
    SQLINTEGER native = 0;
    std::string message;
};

// Every record of the handle, newest first, as SQLError returns them.
std::vector<DiagRecord> Records(SQLHENV env, SQLHDBC dbc, SQLHSTMT stmt);
std::string Describe(const std::vector<DiagRecord>& records);

// Adds a data source [name] to the private odbc.ini (set up on first use).
// extra: more "Key = value" lines of the section.
void AddDataSource(const std::string& name, const std::string& server, const std::string& service,
                   const std::string& extra = std::string());
// A data source name not used before in this process (the installer
// library caches profile values for a while).
std::string FreshDataSourceName(const char* stem);

// Bytes of a connect reply: return code 0, a version text and 13 lengths.
std::string ConnectReply(const std::string& version = "vordad 1.0");

class DriverTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // Connects to the peer through a fresh data source; the peer must answer
    // the connect request with ConnectReply().
    SQLRETURN ConnectToPeer(ScriptedPeer& peer, const char* user = "scott", const char* password = "tiger",
                            const std::string& extraKeys = std::string());

    SQLHENV env = SQL_NULL_HENV;
    SQLHDBC dbc = SQL_NULL_HDBC;
};

// Connected to a scripted peer at set-up; statements are allocated with the
// server ids the test chooses.
class ConnectedDriverTest : public DriverTest {
protected:
    void SetUp() override;
    SQLHSTMT Allocate(uint32_t id);
    Frame LastFrame() const;
    size_t FrameCount() const { return peer.Frames().size(); }

    ScriptedPeer peer;
};

}  // namespace vpeer
