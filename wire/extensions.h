// The negotiated extensions of the protocol (docs/extensions.md). vordad
// names the ones it speaks at the end of the connect reply's version text;
// the driver uses only those, and none when the data source says
// Extensions=No. A server that names none sees the base protocol alone.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace vordo {

// What precedes the list in the version text: a line of its own, so that
// no version text a server would show an application holds it.
inline constexpr char kExtensionsMarker[] = "\nvordo-extensions:";

// The one table of the extensions this build speaks: the name vordad
// offers and the driver reads, the member of Extensions that holds the
// version in use, the highest version this build speaks, and the message
// codes it adds (first to last; 0 and 0 for one that adds none). The
// offer, the reading, the trace line and docs/extensions.md (a unit test
// compares them) all come from here.
#define VORDO_EXTENSIONS(X)                                                                                    \
    X("block-fetch", blockFetch, 1, 45, 45)       /* BlockFetchRequest */                                      \
    X("long-text", longText, 1, 46, 47)           /* LongPrepareRequest, LongExecDirectRequest */              \
    X("batch-execute", batchExecute, 1, 48, 48)   /* BatchExecuteRequest */                                    \
    X("first-block", firstBlock, 1, 49, 50)       /* FirstBlockExecDirectRequest, FirstBlockExecuteRequest */  \
    X("native-sql", nativeSql, 1, 51, 51)         /* NativeSqlRequest */                                       \
    X("cancel", cancel, 1, 52, 52)                /* CancelRequest, with the session's cancel key */           \
    X("query-timeout", queryTimeout, 1, 53, 53)   /* QueryTimeoutRequest */                                    \
    X("catalogs", catalogs, 1, 54, 58)            /* the catalog requests */                                   \
    X("catalog-nulls", catalogNulls, 1, 0, 0)     /* no message: the null mark of every catalog request */     \
    X("server-facts", serverFacts, 1, 59, 59)     /* ServerFactsRequest */                                     \
    X("describe-param", describeParam, 1, 60, 60) /* DescribeParamRequest */                                   \
    X("wide-types", wideTypes, 1, 61, 61)         /* WideTypeInfoRequest */                                    \
    X("more-results", moreResults, 1, 62, 62)     /* MoreResultsRequest, and the results left of executions */ \
    X("notices", notices, 1, 63, 63)              /* NoticesRequest, and the notices of every reply */

// The version of each extension in use on a connection; 0 when not.
struct Extensions {
#define VORDO_EXTENSION_MEMBER(name, member, version, first, last) uint16_t member = 0;
    VORDO_EXTENSIONS(VORDO_EXTENSION_MEMBER)
#undef VORDO_EXTENSION_MEMBER

    bool Any() const;
};

// One row of the table, for code that walks it.
struct ExtensionRow {
    const char* name;
    uint16_t Extensions::*member;
    uint16_t version;    // the highest this build speaks
    uint16_t firstCode;  // 0, and lastCode 0: no message of its own
    uint16_t lastCode;
};

inline constexpr ExtensionRow kExtensionTable[] = {
#define VORDO_EXTENSION_ROW(name, member, version, first, last) {name, &Extensions::member, version, first, last},
    VORDO_EXTENSIONS(VORDO_EXTENSION_ROW)
#undef VORDO_EXTENSION_ROW
};

// Room for every name of the table at its highest version, each after a
// space, and the terminating NUL: what ExtensionsText may write.
constexpr size_t ExtensionsTextRoom() {
    size_t room = 1;
    for (const ExtensionRow& row : kExtensionTable)
        room += std::char_traits<char>::length(row.name) + sizeof " /65535" - 1;
    return room;
}
inline constexpr size_t kExtensionsTextSize = ExtensionsTextRoom();

// The session's cancel key follows the extensions line on a line of its
// own: the marker, then kCancelKeyDigits lowercase hexadecimal digits (128
// bits from the server's random source). It is a secret: never shown as
// the version, traced or logged.
inline constexpr char kCancelKeyMarker[] = "\nvordo-cancel-key: ";
inline constexpr uint32_t kCancelKeyDigits = 32;
inline constexpr uint32_t kCancelKeyBytes = kCancelKeyDigits / 2;

// The most bytes of parameter sets the driver puts in one batch request
// (one set beyond it goes alone), and the least request frame limit with
// which vordad offers batches, so that a batch never outgrows its frame.
inline constexpr uint32_t kBatchBytes = 256u * 1024;
inline constexpr uint32_t kBatchFrameNeeded = 1024u * 1024;

// The list vordad appends to its version text: kExtensionsMarker, then
// " name/version" for each row of the table; batch-execute only when
// batchExecute.
const char* OfferedExtensionsText(bool batchExecute = true);

// Reads the version text of a connect reply: returns the length of the
// version an application is shown (the text before the marker) and fills
// named with what the server offers and this build speaks, each at the
// lower of the two versions. Unknown names and malformed entries are
// skipped. The list ends at a line feed or the end of the text. With key,
// a well-formed cancel key line is copied into it (terminated; empty when
// there is none), and cancel counts as offered only with a key.
uint32_t ReadServerVersion(const char* text, uint32_t length, Extensions& named,
                           char (*key)[kCancelKeyDigits + 1] = nullptr);

// Overwrites with '*' the digits of a cancel key line in the first length
// bytes of bytes, for the trace.
void MaskCancelKey(char* bytes, uint32_t length);

// "block-fetch/1" and so on, or "none", into out (cut to size - 1;
// kExtensionsTextSize holds any).
void ExtensionsText(const Extensions& e, char* out, uint32_t size);

}  // namespace vordo
