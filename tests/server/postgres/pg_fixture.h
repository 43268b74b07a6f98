// A database of its own on the test cluster for each test, and the
// PostgreSQL backend's connection to it in process.
#pragma once

#include <gtest/gtest.h>
#include <libpq-fe.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>
#include <unistd.h>

#include "backends/postgres/pg_backend.h"

namespace vtest {

// The cluster's connection string (tests/pg/with_cluster.sh sets it).
inline std::string ClusterConninfo() {
    const char* c = getenv("VORDO_TEST_POSTGRES");
    return c ? c : "";
}

// Creates a new database; its connection string, empty on failure.
inline std::string CreateDatabase() {
    static int counter = 0;
    std::string name = "vordo_srv_" + std::to_string(getpid()) + "_" + std::to_string(++counter);
    PGconn* conn = PQconnectdb(ClusterConninfo().c_str());
    bool ok = PQstatus(conn) == CONNECTION_OK;
    if (ok) {
        PGresult* r = PQexec(conn, ("CREATE DATABASE " + name).c_str());
        ok = PQresultStatus(r) == PGRES_COMMAND_OK;
        PQclear(r);
    }
    PQfinish(conn);
    return ok ? ClusterConninfo() + " dbname=" + name : std::string();
}

class PgBackendTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(ClusterConninfo().empty()) << "run through tests/pg/with_cluster.sh";
        conninfo_ = CreateDatabase();
        ASSERT_FALSE(conninfo_.empty());
        backend_ = std::make_unique<vordad::PostgresBackend>(vordad::PostgresSettings{conninfo_, ""});
        vordad::ServerError error;
        ASSERT_TRUE(backend_->Initialise(error)) << error.text;
        db_ = backend_->Connect(error);
        ASSERT_TRUE(db_) << error.text;
    }

    std::unique_ptr<vordad::BackendStatement> Prepare(const std::string& sql) {
        vordad::ServerError error;
        auto s = db_->Prepare(sql, error);
        EXPECT_TRUE(s) << sql << ": " << error.text;
        return s;
    }
    // Runs sql with the parameters; the error's SQLSTATE, empty on success.
    std::string Run(vordad::BackendStatement& s, const std::vector<vordad::BoundValue>& parameters = {}) {
        vordad::ServerError error;
        return s.Execute(parameters, error) ? std::string() : error.sqlstate + " " + error.text;
    }
    void Exec(const std::string& sql) {
        auto s = Prepare(sql);
        ASSERT_TRUE(s);
        ASSERT_EQ(Run(*s), "") << sql;
    }

    // The first column of each row of sql, as integers.
    std::vector<int64_t> Integers(const std::string& sql) {
        auto s = Prepare(sql);
        std::vector<int64_t> values;
        vordad::ServerError error;
        if (s && Run(*s) == "")
            while (s->Next(error) == vordad::BackendStatement::Step::Row)
                values.push_back(s->ColumnValue(0).integer);
        return values;
    }
    // Runs sql as the cluster's superuser on the test's database.
    void AsSuperuser(const std::string& sql) {
        const char* superuser = getenv("VORDO_TEST_POSTGRES_SUPERUSER");
        ASSERT_TRUE(superuser) << "run through tests/pg/with_cluster.sh";
        // The later dbname wins.
        PGconn* conn = PQconnectdb((std::string(superuser) + conninfo_.substr(conninfo_.rfind(" dbname="))).c_str());
        PGresult* r = PQexec(conn, sql.c_str());
        EXPECT_EQ(PQresultStatus(r), PGRES_COMMAND_OK) << PQerrorMessage(conn);
        PQclear(r);
        PQfinish(conn);
    }

    std::string conninfo_;
    std::unique_ptr<vordad::PostgresBackend> backend_;
    std::unique_ptr<vordad::BackendConnection> db_;
};

}  // namespace vtest
