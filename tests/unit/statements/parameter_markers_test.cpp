// Counting the parameter markers of an SQL text: quoted text and comments
// hold none.
#include <gtest/gtest.h>

#include <cstring>

#include "statements/parameter_markers.h"

namespace {

TEST(ParameterMarkers, CountsOnlyMarkersOutsideQuotesAndComments) {
    struct Case {
        const char* sql;
        uint16_t markers;
    } cases[] = {
        {"SELECT 1", 0},
        {"INSERT INTO t VALUES (?, ?, ?)", 3},
        {"SELECT * FROM t WHERE a = ? AND b = '?'", 1},
        {"SELECT 'it''s ?' , ?", 1},
        {"SELECT \"odd?name\" FROM t WHERE x=?", 1},
        {"SELECT ? -- a comment? yes\n, ?", 2},
        {"SELECT /* ? */ ? /* ?", 1},
        {"SELECT '?", 0},
        {"?", 1},
        {"", 0},
        {"SELECT a-?, b/?", 2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(vordo::CountParameterMarkers(c.sql, strlen(c.sql)), c.markers) << c.sql;
}

// The bound on the parameters an execution sends: the '?' count where it
// is all an engine can read, every parameter where an engine may read more.
TEST(ParameterMarkers, HighestMarkedParameterIsEveryOneWhereTheCountMayFallShort) {
    const uint16_t every = vordo::kEveryParameter;
    struct Case {
        const char* sql;
        uint16_t highest;
    } cases[] = {
        {"UPDATE t SET v = 2", 0},
        {"INSERT INTO t VALUES (?, ?)", 2},
        {"SELECT * FROM t WHERE a = ? AND b = '?:x'", 1},
        {"SELECT a::int, b::text FROM t WHERE c = ?", 1},  // casts
        {"SELECT x$1, a$b FROM t", 0},                     // names with '$'
        {"SELECT 1 /* a comment? */ -- :name\n", 0},
        {"SELECT ?1", every},  // numbered by the engine
        {"SELECT :a, ?", every},
        {"SELECT @a", every},
        {"SELECT $name", every},
        {"SELECT $1", every},
        {"SELECT $$it's$$, ?", every},      // a dollar quote
        {"SELECT E'it\\'s', ?", every},     // a quote left open
        {"SELECT /* /* */ ? */ ?", every},  // comments nested in one engine
    };
    for (const Case& c : cases)
        EXPECT_EQ(vordo::HighestMarkedParameter(c.sql, strlen(c.sql)), c.highest) << c.sql;
}

TEST(ParameterMarkers, ReadsNoFurtherThanTheLength) {
    const char sql[] = "?, ?, ?";
    EXPECT_EQ(vordo::CountParameterMarkers(sql, 4), 2);
    // A comment opener or a quote at the very end.
    EXPECT_EQ(vordo::CountParameterMarkers("? -", 3), 1);
    EXPECT_EQ(vordo::CountParameterMarkers("? /", 3), 1);
    EXPECT_EQ(vordo::CountParameterMarkers("? /*", 4), 1);
}

}  // namespace
