// The negotiated extensions of the protocol (docs/extensions.md). vordad
// names the ones it speaks at the end of the connect reply's version text;
// the driver uses only those, and none when the data source says
// Extensions=No. A server that names none sees the base protocol alone.
#pragma once

#include <cstdint>

namespace vordo {

// What precedes the list in the version text: a line of its own, so that
// no version text a server would show an application holds it.
inline constexpr char kExtensionsMarker[] = "\nvordo-extensions:";

// The version of each extension this build speaks; 0 when not in use.
struct Extensions {
    uint16_t blockFetch = 0;     // "block-fetch": BlockFetchRequest (45)
    uint16_t longText = 0;       // "long-text": LongPrepareRequest (46), LongExecDirectRequest (47)
    uint16_t batchExecute = 0;   // "batch-execute": BatchExecuteRequest (48)
    uint16_t firstBlock = 0;     // "first-block": FirstBlockExecDirectRequest (49), FirstBlockExecuteRequest (50)
    uint16_t nativeSql = 0;      // "native-sql": NativeSqlRequest (51)
    uint16_t cancel = 0;         // "cancel": CancelRequest (52), with the session's cancel key
    uint16_t queryTimeout = 0;   // "query-timeout": QueryTimeoutRequest (53)
    uint16_t catalogs = 0;       // "catalogs": the catalog requests 54 to 58
    uint16_t serverFacts = 0;    // "server-facts": ServerFactsRequest (59)
    uint16_t describeParam = 0;  // "describe-param": DescribeParamRequest (60)
    uint16_t wideTypes = 0;      // "wide-types": WideTypeInfoRequest (61)

    bool Any() const {
        return blockFetch != 0 || longText != 0 || batchExecute != 0 || firstBlock != 0 || nativeSql != 0 ||
               cancel != 0 || queryTimeout != 0 || catalogs != 0 || serverFacts != 0 || describeParam != 0 ||
               wideTypes != 0;
    }
};

// What this build speaks, at its highest versions.
inline constexpr uint16_t kBlockFetchVersion = 1;
inline constexpr uint16_t kLongTextVersion = 1;
inline constexpr uint16_t kBatchExecuteVersion = 1;
inline constexpr uint16_t kFirstBlockVersion = 1;
inline constexpr uint16_t kNativeSqlVersion = 1;
inline constexpr uint16_t kCancelVersion = 1;
inline constexpr uint16_t kQueryTimeoutVersion = 1;
inline constexpr uint16_t kCatalogsVersion = 1;
inline constexpr uint16_t kServerFactsVersion = 1;
inline constexpr uint16_t kDescribeParamVersion = 1;
inline constexpr uint16_t kWideTypesVersion = 1;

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
// " name/version" for each; batch-execute only when batchExecute.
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

// "block-fetch/1" and so on, or "none", into out (cut to size - 1).
void ExtensionsText(const Extensions& e, char* out, uint32_t size);

}  // namespace vordo
