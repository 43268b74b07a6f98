// Every condition the driver reports, with its SQLSTATE, native number and
// text, in one table. Raise sites name a row; a mistyped state cannot compile.
#pragma once

#include <cstdint>

namespace vordo {

// One reportable condition. VORDO_PUSH hands its fields to PushError, which queues them and
// returns the code the raise site passed. The row itself holds no return code, so a state of the
// warning class 01 does not make a call SQL_SUCCESS_WITH_INFO: the raise site must pass a matching
// code.
struct Diag {
    const char* state;
    int32_t native;
    const char* text;
};

namespace diag {
// 1006
inline constexpr Diag kNoResultSet{"24000", 1006, "result set does not exist"};
// 1027: parameter conversion and SQLGetData
inline constexpr Diag kFractionLost{"01004", 1027, "fraction information lost"};
// The rows from kFractionLost to kValueOutOfRangeInfo share 01004 and 1027, so an application can
// tell them apart by text alone.
inline constexpr Diag kFractionalDigitsLost{"01004", 1027, "fractional digits lost"};
inline constexpr Diag kFractionalBit{"01004", 1027, "fractional value for BIT column"};
inline constexpr Diag kInvalidBitValue{"01004", 1027, "invalid BIT value"};
inline constexpr Diag kTimeLost{"01004", 1027, "time information lost"};
// Text and native number equal those of kValueOutOfRange. Only the state separates this warning
// from that error, so swapping the two rows changes what the application concludes about its data.
inline constexpr Diag kValueOutOfRangeInfo{"01004", 1027, "value out of range"};
inline constexpr Diag kFractionalTruncation{"01S07", 1027, "fractional truncation"};
// Concerns the pair of types asked for, whatever the value, unlike the 22xxx rows, which concern
// the data.
inline constexpr Diag kConversionNotSupported{"07006", 1027, "requested conversion not supported"};
inline constexpr Diag kDataOutOfRange{"22003", 1027, "data out of range"};
inline constexpr Diag kTooStupid{"22003", 1027, "machine too stupid to convert this to character"};
inline constexpr Diag kBitOutOfRange{"22003", 1027, "out of range for BIT column"};
inline constexpr Diag kValueOutOfRange{"22003", 1027, "value out of range"};
inline constexpr Diag kWholeDigitsLost{"22003", 1027, "whole digits lost"};
inline constexpr Diag kNonNumeric{"22005", 1027, "character data is non-numeric"};
// Its own state keeps malformed UTF-16 distinguishable from well-formed text that fails to
// convert, which the neighbouring rows report as 22005.
inline constexpr Diag kInvalidWideText{"22018", 1027, "invalid character value: the wide text is not UTF-16"};
inline constexpr Diag kCantConvertNumeric{"22005", 1027, "could not convert character to numeric"};
inline constexpr Diag kInvalidConversion{"22005", 1027, "invalid conversion requested"};
// This row and the next two say the text is not such a value and use 22005, while kCantConvertDate
// and kCantConvertTime use 22008. An application that branches on the state sees two different
// failures, so the rows are not interchangeable.
inline constexpr Diag kNotADate{"22005", 1027, "invalid character value: not a date"};
inline constexpr Diag kNotATime{"22005", 1027, "invalid character value: not a time"};
inline constexpr Diag kNotATimestamp{"22005", 1027, "invalid character value: not a date, time or timestamp"};
// S1 states are the ODBC 2 form of what ODBC 3 calls HY: S1003 corresponds to HY003.
inline constexpr Diag kProgramTypeOutOfRange{"S1003", 1027, "program type out of range"};
inline constexpr Diag kCantConvertDate{"22008", 1027, "could not convert character to date"};
inline constexpr Diag kCantConvertTime{"22008", 1027, "could not convert character to time"};
// 1041
inline constexpr Diag kDataTruncated{"01004", 1041, "data truncated"};
// 1044, 1045
inline constexpr Diag kColumnOutOfRange{"S1002", 1044, "column number out of range"};
// Shares 22003 with the range errors of conversion; the native number 1045 instead of 1027 tells
// it apart.
inline constexpr Diag kLossOfSignificance{"22003", 1045, "loss of significance"};
// 1054 to 1062: options
inline constexpr Diag kConnectionNotOpen{"08003", 1054, "connection not open"};
// Native number 1054 also appears with 08003, 01S02 and S1092, so it identifies a condition only
// together with the state.
inline constexpr Diag kDriverNotCapable{"S1C00", 1054, "driver not capable"};
// From here to kBookmarks the state is the same S1C00, and the native number tells which feature
// was refused.
inline constexpr Diag kPacketSize{"S1C00", 1056, "can't change network packet size"};
inline constexpr Diag kTranslateDll{"S1C00", 1057, "translation DLL not supported"};
inline constexpr Diag kKeysetCursors{"S1C00", 1059, "keyset-driven cursors not supported"};
inline constexpr Diag kSimulatedCursors{"S1C00", 1060, "simulated cursors not used"};
inline constexpr Diag kBookmarks{"S1C00", 1061, "bookmarks not supported yet"};
// A warning: the option was accepted, but with another value than the one asked for.
inline constexpr Diag kOptionValueChanged{"01S02", 1054, "option value changed"};
inline constexpr Diag kOptionOutOfRange{"S1092", 1054, "option type out of range"};
// A warning about a fetch in which some row failed. The two rows below share its native number
// 1062 but are errors, which the state shows.
inline constexpr Diag kErrorInRow{"01S01", 1062, "error in row"};
inline constexpr Diag kFetchTypeOutOfRange{"S1106", 1062, "fetch type out of range"};
inline constexpr Diag kGetDataInRowset{"S1C00", 1062, "SQLGetData on a rowset of more than one row not supported"};
// 1063, 1064, 1070 to 1072
inline constexpr Diag kBinaryLength{"22003", 1063, "binary length doesn't match size of object on data source"};
inline constexpr Diag kSequenceError{"S1010", 1064, "function sequence error"};
// Same state and number as kSequenceError; the text alone says that SQLPutData was the call out of
// order.
inline constexpr Diag kPutDataContext{"S1010", 1064, "SQLPutData called in wrong context"};
inline constexpr Diag kDescribeParamNumber{"S1093", 1070, "invalid parameter number for SQLDescribeParam"};
inline constexpr Diag kProcedures{"S1C00", 1071, "SQL procedures are not supported"};
// The general state S1000, with the argument named in the text, where kInvalidArgument has the
// specific S1009 and names none.
inline constexpr Diag kNullPccol{"S1000", 1072, "NULL pointer in argument pccol"};
inline constexpr Diag kNullPcrow{"S1000", 1072, "NULL pointer in argument pcrow"};
inline constexpr Diag kInvalidArgument{"S1009", 1072, "function called with invalid argument value"};
// Texts the wire cannot carry whole (a string element counts 16 bits): refused, never cut.
inline constexpr Diag kStatementTooLong{"S1090", 1072, "statement text too long (more than 65535 bytes)"};
// 65535 is the largest count 16 bits can hold. A text of exactly that length still fits, while
// 65536 would be counted as 0.
inline constexpr Diag kCatalogArgumentTooLong{"S1090", 1072, "catalog argument too long (more than 65535 bytes)"};
inline constexpr Diag kCursorNameTooLong{"S1090", 1072, "cursor name too long (more than 65535 bytes)"};
inline constexpr Diag kLoginTextTooLong{"S1090", 1072, "user name or password too long (more than 65535 bytes)"};
// 3008: memory
inline constexpr Diag kHdbcAllocation{"S1000", 3008, "HDBC: Allocation failed"};
// The allocation rows for handles use the general S1000, and the text's prefix names the handle.
// The rows below use S1001, the state ODBC reserves for memory.
inline constexpr Diag kHstmtAllocation{"S1000", 3008, "HSTMT: Allocation failed"};
// ThrownDiag picks this row when a call's work throws std::bad_alloc; anything else it catches
// becomes kInternal.
inline constexpr Diag kMemory{"S1001", 3008, "memory allocation failure"};
inline constexpr Diag kMemoryAllcoation{"S1001", 3008, "memory allcoation failure"};
inline constexpr Diag kMemoryAllocationn{"S1001", 3008, "memory allocationn failure"};
inline constexpr Diag kMemoryFailiure{"S1001", 3008, "memory allocation failiure"};
// 3028: internal and not implemented
inline constexpr Diag kInternal{"S1000", 3028, "internal error"};
// Differs from kInternal only in its capital letter, so a comparison of texts has to respect case.
inline constexpr Diag kInternalInfo{"S1000", 3028, "Internal error"};
// Replies no sound server sends, each named for what was wrong with it.
// kUnknownReplyCode's text is followed by ": ", the number, its value and
// the request answered ("block end 7 to BlockFetchRequest").
inline constexpr Diag kUnknownReplyCode{"S1000", 3028, "the server answered a number it may not send"};
// 32767 is the largest SQLSMALLINT, the type in which ODBC returns a result's column count.
inline constexpr Diag kTooManyColumns{"S1000", 3028, "server described more than 32767 result columns"};
inline constexpr Diag kUnknownColumnType{"S1000", 3028, "server described a column of an unknown SQL type"};
inline constexpr Diag kUnknownFetchedColumn{"S1000", 3028, "server sent a value for a column the result lacks"};
// These unimplemented functions share 3028 with the internal and server reply errors. S1C00 is
// what tells an application that the feature is absent, not that something broke.
inline constexpr Diag kColumnPrivilegesNotImplemented{"S1C00", 3028, "SQLColumnPrivileges not implemented"};
inline constexpr Diag kForeignKeysNotImplemented{"S1C00", 3028, "SQLForeignKeys not implemented"};
inline constexpr Diag kNativeSqlNotImplemented{"S1C00", 3028, "SQLNativeSql not implemented"};
inline constexpr Diag kPrimaryKeysNotImplemented{"S1C00", 3028, "SQLPrimaryKeys not implemented"};
inline constexpr Diag kProcedureColumnsNotImplemented{"S1C00", 3028, "SQLProcedureColumns not implemented"};
inline constexpr Diag kProceduresNotImplemented{"S1C00", 3028, "SQLProcedures not implemented"};
inline constexpr Diag kSetPosNotImplemented{"S1C00", 3028, "SQLSetPos not implemented"};
inline constexpr Diag kSetScrollOptionsNotImplemented{"S1C00", 3028, "SQLSetScrollOptions not implemented"};
// 3047: connecting and communication
inline constexpr Diag kConnectionFailure{"08001", 3047, "connection failure"};
inline constexpr Diag kMissingDataSource{"08001", 3047, "missing data source name"};
// 08S01 reports a link that failed in use, where 08001 reports one that could not be established.
inline constexpr Diag kCommunication{"08S01", 3047, "communication failure"};
// Beyond the ODBC 2.0 tables: the login timeout and the ReadTimeout key.
inline constexpr Diag kLoginTimeout{"S1T00", 3047,
                                    "timeout expired: the server did not answer within the login timeout"};
// Keeps kCommunication's state and number, so an application that handles a lost link handles this
// too. The login timeout has S1T00 instead.
inline constexpr Diag kReadTimeout{"08S01", 3047, "communication failure: no reply within the read timeout"};
// Beyond the ODBC 2.0 tables: the Encrypt key. kTlsFailure's text is
// followed by ": " and the reason (OpenSSL's, or the handshake's timeout).
inline constexpr Diag kInvalidEncrypt{"08001", 3047, "invalid Encrypt value: use No, Yes or Verify"};
inline constexpr Diag kTlsFailure{"08001", 3047, "TLS connection failed"};
// Same text and number as kMissingDataSource, but with IM007, the state shared by all the missing
// connection items listed here.
inline constexpr Diag kImMissingDataSource{"IM007", 3047, "missing data source name"};
inline constexpr Diag kImMissingServer{"IM007", 3047, "missing server name"};
inline constexpr Diag kImMissingService{"IM007", 3047, "missing protocol service name"};
inline constexpr Diag kImMissingUser{"IM007", 3047, "missing user name"};
inline constexpr Diag kImMissingPassword{"IM007", 3047, "missing password"};
// 32 characters is ODBC's own limit, SQL_MAX_DSN_LENGTH.
inline constexpr Diag kDataSourceNameTooLong{"S1090", 3047, "data source name too long (more than 32 characters)"};
// A second, lower limit on the same login texts as kLoginTextTooLong: 300 bytes exceed this one
// but not that one. The native number differs too, 3047 against 1072.
inline constexpr Diag kLoginTextTooLongForString{"S1090", 3047, "user name or password too long (more than 255 bytes)"};
// A warning, since by ODBC's definition of 01002 the disconnect itself succeeded.
inline constexpr Diag kDisconnectError{"01002", 3047, "disconnect error: the server could not be told"};
// Beyond the ODBC 2.0 tables: a connect on a connection that is open.
inline constexpr Diag kAlreadyConnected{"08002", 3047, "connection in use"};
// Beyond the ODBC 2.0 tables: the Server list and ServerOrder, refused
// before any host is tried.
inline constexpr Diag kServerListTooLong{"08001", 3047, "the Server list is longer than 512 characters"};
inline constexpr Diag kServerListEmptyEntry{"08001", 3047, "the Server list has an entry without a host"};
// The text covers both ends of the range: 31 characters are accepted, none or 32 are refused.
inline constexpr Diag kServerListBadService{
    "08001", 3047, "the Server list has an entry whose port or service is empty or longer than 31 characters"};
inline constexpr Diag kServerOrderInvalid{"08001", 3047, "ServerOrder must be InOrder or Random"};
// Beyond the ODBC 2.0 tables: arrays of parameter sets (SQLParamOptions).
inline constexpr Diag kRowValueOutOfRange{"S1107", 1072, "row value out of range"};
// Shares S1C00 and 1054 with kDriverNotCapable, so only the text says that the combination is
// refused.
inline constexpr Diag kArrayDataAtExec{"S1C00", 1054, "data at execution is not supported with arrays of parameters"};
}  // namespace diag

// Native number of the formatted login refusal ("08S01").
constexpr int32_t kNativeCommunication = 3047;

}  // namespace vordo
