// The wide entry points of driver information and connection options.
// SQLGetInfoW counts bytes, as its narrow form does.
#include "entry/entry.h"

#include "connect/connection.h"
#include "connect/connection_options.h"
#include "core/diagnostics.h"
#include "info/get_info.h"
#include "info/info_items.h"
#include "wide/wide_text.h"

using namespace vordo;

namespace {

// Decides whether vParam of SQLSetConnectOptionW is an address to read UTF-16 from. The vParam of
// any other option must never be dereferenced, because it is passed on as a plain number.
bool IsTextOption(SQLUSMALLINT option) {
    return option == SQL_CURRENT_QUALIFIER || option == SQL_OPT_TRACEFILE || option == SQL_TRANSLATE_DLL;
}

}  // namespace

extern "C" {

SQLRETURN SQLGetInfoW(SQLHDBC hdbc, SQLUSMALLINT fInfoType, SQLPOINTER rgbInfoValue, SQLSMALLINT cbInfoValueMax,
                      SQLSMALLINT* pcbInfoValue) {
    return ApiCall<Connection>(
        hdbc, Entry("SQLGetInfoW: hdbc=0x%08lx, fInfoType=%u", Hex(hdbc), unsigned{fInfoType}), [&](Connection& conn) {
            const InfoItem* item = FindInfoItem(fInfoType);
            // Only items the table marks as text need converting. Numbers, and items the table
            // doesn't know, go to GetInfo with the application's own buffer and length.
            if (!item || item->infoClass != InfoClass::Text)
                return GetInfo(conn, fInfoType, rgbInfoValue, cbInfoValueMax, pcbInfoValue);
            NarrowOut text;
            if (!text.Ok())
                return VORDO_PUSH(conn, SQL_ERROR, diag::kMemory);
            // GetInfo gets the large narrow buffer, not the application's size, so that
            // FinishWideText alone judges truncation, in UTF-16. With cbInfoValueMax 10 there is
            // room for five units: four and the NUL.
            SQLRETURN rc = GetInfo(conn, fInfoType, text.Buffer(), text.kSize, text.Length());
            return FinishWideText(conn, rc, text, rgbInfoValue, cbInfoValueMax, pcbInfoValue, LengthUnit::Bytes);
        });
}

// A text option's value is a pointer to its text, carried in vParam.
SQLRETURN SQLSetConnectOptionW(SQLHDBC hdbc, SQLUSMALLINT fOption, SQLULEN vParam) {
    return ApiCallWith<Connection>(
        hdbc,
        [&] { return WideArg(IsTextOption(fOption) ? reinterpret_cast<const SQLWCHAR*>(vParam) : nullptr, SQL_NTS); },
        [&](const WideArg&) {
            TraceLine('A', 2, "SQLSetConnectOptionW: hdbc=0x%08lx, fOption=%u", Hex(hdbc), fOption);
        },
        [&](Connection& conn, const WideArg& value) {
            // The conversion ran without a connection to record on, so its failure waits in value
            // until here. A numeric option built value from null, which passes.
            if (SQLRETURN rc = value.Check(conn))
                return rc;
            // The narrow pointer belongs to value and holds only as long as value lives.
            SQLULEN narrow = IsTextOption(fOption) ? reinterpret_cast<SQLULEN>(value.Text()) : vParam;
            return SetConnectOption(conn, fOption, narrow);
        });
}

// A text option's buffer holds SQL_MAX_OPTION_STRING_LENGTH characters
// and the NUL.
SQLRETURN SQLGetConnectOptionW(SQLHDBC hdbc, SQLUSMALLINT fOption, SQLPOINTER pvParam) {
    return ApiCall<Connection>(
        hdbc, Entry("SQLGetConnectOptionW: hdbc=0x%08lx, fOption=%u", Hex(hdbc), fOption), [&](Connection& conn) {
            if (fOption != SQL_CURRENT_QUALIFIER)
                return GetConnectOption(conn, fOption, pvParam);
            const String& qualifier = conn.currentQualifier;
            bool cut = StoreWideText(qualifier.Text(), qualifier.Length(), pvParam, SQL_MAX_OPTION_STRING_LENGTH + 1,
                                     nullptr, LengthUnit::Characters)
                           .truncated;
            // The cast keeps the lambda's deduced return type SQLRETURN; the bare SQL_SUCCESS is
            // an int, and mixed types would not compile.
            if (!cut)
                return static_cast<SQLRETURN>(SQL_SUCCESS);
            return VORDO_PUSH(conn, SQL_SUCCESS_WITH_INFO, diag::kDataTruncated);
        });
}

}  // extern "C"
