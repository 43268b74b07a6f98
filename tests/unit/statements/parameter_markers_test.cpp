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

TEST(ParameterMarkers, ReadsNoFurtherThanTheLength) {
    const char sql[] = "?, ?, ?";
    EXPECT_EQ(vordo::CountParameterMarkers(sql, 4), 2);
    // A comment opener or a quote at the very end.
    EXPECT_EQ(vordo::CountParameterMarkers("? -", 3), 1);
    EXPECT_EQ(vordo::CountParameterMarkers("? /", 3), 1);
    EXPECT_EQ(vordo::CountParameterMarkers("? /*", 4), 1);
}

}  // namespace
