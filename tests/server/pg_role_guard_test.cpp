// The texts a client with a role of its own may not send on PostgreSQL:
// each way of spelling a change of role, and what only looks like one.
#include <gtest/gtest.h>

#include "backends/postgres/pg_role_guard.h"

namespace vtest {
namespace {

TEST(PgRoleGuard, RefusesEveryChangeOfRoleAndNothingElse) {
    struct Case {
        const char* sql;
        bool refused;
    } cases[] = {
        {"RESET ROLE", true},
        {"reset role;", true},
        {"SET ROLE other", true},
        {"set role to 'other'", true},
        {"SET LOCAL ROLE other", true},
        {"SET SESSION ROLE other", true},
        {"SET ROLE NONE", true},
        {"SET \"role\" TO other", true},
        {"SET \"ROLE\" = other", true},
        {"SET U&\"\\0072ole\" TO other", true},
        {"/* first */ SET -- a comment\n role other", true},
        {"SET SESSION AUTHORIZATION DEFAULT", true},
        {"RESET SESSION AUTHORIZATION", true},
        {"SET session_authorization TO other", true},
        {"DISCARD ALL", true},
        {"SELECT set_config('role', 'other', false)", true},
        {"SELECT pg_catalog.SET_CONFIG('role', 'other', false)", true},
        {"SELECT \"set_config\"('role', 'other', false)", true},
        {"SELECT * FROM t WHERE x = (SELECT set_config('role', 'other', true))", true},
        // Not a change of role.
        {"SELECT 'RESET ROLE'", false},
        {"SELECT 1 -- set_config('role', 'x', false)", false},
        {"SELECT $$SET ROLE other$$", false},
        {"SELECT current_setting('role')", false},
        {"SET search_path TO role", false},
        {"SET SESSION CHARACTERISTICS AS TRANSACTION READ ONLY", false},
        {"SET session_replication_role TO replica", false},
        {"DISCARD PLANS", false},
        {"SELECT role FROM grants", false},
        {"CREATE ROLE x", false},
        {"", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(vordad::ChangesRole(c.sql), c.refused) << c.sql;
}

}  // namespace
}  // namespace vtest
