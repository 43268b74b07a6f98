/*
 * Checks how errno values and getaddrinfo results become Winsock-style numbers, and how those
 * numbers become fixed texts. Two parameterized suites feed one table each through the mapping and
 * then through SocketErrorText. A last test takes the edges: zero, numbers without a text, and a
 * resolver failure whose cause is in errno.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <netdb.h>

#include "resources/socket_errors.h"

using namespace vordo;

namespace {

// The mapping is not one to one: ECONNRESET and EPIPE both give 10054, so a number does not lead
// back to a single errno.
struct ErrnoCase {
    int error;
    int number;
    const char* text;
};

class ErrnoNumbers : public testing::TestWithParam<ErrnoCase> {};

TEST_P(ErrnoNumbers, MapToTheSocketNumbersAndTheirTexts) {
    int number = SocketErrorFromErrno(GetParam().error);
    EXPECT_EQ(number, GetParam().number);
    // The text is looked up by the number just returned, not by the expected one, which tests the
    // two functions chained.
    EXPECT_STREQ(SocketErrorText(number), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(Table, ErrnoNumbers,
                         testing::Values(ErrnoCase{EINTR, 10004, "[10004] Interrupted system call"},
                                         ErrnoCase{EBADF, 10009, "[10009] Bad file number"},
                                         ErrnoCase{EAGAIN, 10035, "[10035] Operation would block"},
                                         ErrnoCase{EAFNOSUPPORT, 10047,
                                                   "[10047] Address family not supported by protocol family"},
                                         ErrnoCase{EADDRNOTAVAIL, 10049, "[10049] Can't assign requested address"},
                                         ErrnoCase{ENETRESET, 10052, "[10052] Net dropped connection or reset"},
                                         ErrnoCase{ECONNABORTED, 10053, "[10053] Software caused connection abort"},
                                         ErrnoCase{ECONNRESET, 10054, "[10054] Connection reset by peer"},
                                         ErrnoCase{EPIPE, 10054, "[10054] Connection reset by peer"},
                                         ErrnoCase{ETOOMANYREFS, 10059, "[10059] Too many references, can't splice"},
                                         ErrnoCase{ECONNREFUSED, 10061, "[10061] Connection refused"},
                                         ErrnoCase{EHOSTUNREACH, 10065, "[10065] No Route to Host"},
                                         ErrnoCase{EDQUOT, 10069, "[10069] Disc Quota Exceeded"},
                                         ErrnoCase{EREMOTE, 10071, "[10071] Too many levels of remote in path"}));

struct ResolverCase {
    int gai;
    int number;
    const char* text;
};

class ResolverNumbers : public testing::TestWithParam<ResolverCase> {};

TEST_P(ResolverNumbers, MapToTheHostNumbers) {
    // The second argument is the errno to use for EAI_SYSTEM. These codes carry their own meaning,
    // so it is 0.
    int number = SocketErrorFromResolver(GetParam().gai, 0);
    EXPECT_EQ(number, GetParam().number);
    EXPECT_STREQ(SocketErrorText(number), GetParam().text);
}

// In glibc EAI_NODATA is declared only under _GNU_SOURCE, which g++ defines by default.
INSTANTIATE_TEST_SUITE_P(
    Table, ResolverNumbers,
    testing::Values(ResolverCase{EAI_NONAME, 11001, "[11001] Host not found"},
                    ResolverCase{EAI_AGAIN, 11002, "[11002] Non-Authoritative Host not found"},
                    ResolverCase{EAI_FAIL, 11003, "[11003] Non-Recoverable errors: FORMERR, REFUSED, NOTIMP"},
                    ResolverCase{EAI_NODATA, 11004, "[11004] Valid name, no data record of requested type"}));

TEST(SocketErrorText, ZeroReadsAsNoErrorAndUnknownNumbersHaveNoText) {
    EXPECT_STREQ(SocketErrorText(0), "[10000] No Error");
    // An unknown number gives an empty string, not a null pointer, which EXPECT_STREQ would tell
    // apart.
    EXPECT_STREQ(SocketErrorText(9999), "");
    EXPECT_STREQ(SocketErrorText(10001), "");
    EXPECT_STREQ(SocketErrorText(10093), "[10093] Successful WSASTARTUP not yet performed");
    // EAI_SYSTEM means the reason is in errno, so the result is that of the errno table:
    // ECONNREFUSED gives 10061.
    EXPECT_EQ(SocketErrorFromResolver(EAI_SYSTEM, ECONNREFUSED), 10061);
}

}  // namespace
