// Every SQLSTATE vordad reports, named once. The error macros take only
// these names: a ServerState cannot be made outside this table, so a
// mistyped or invented state does not compile. The texts of the records
// stay where they are formatted.
#pragma once

namespace vordad {

class ServerState {
public:
    const char* Text() const { return text_; }

private:
    friend struct States;
    constexpr explicit ServerState(const char* text) : text_(text) {}
    const char* text_;
};

struct States {
    static constexpr ServerState kSuccess{"00000"};                     // success (no record)
    static constexpr ServerState kOptionValueChanged{"01S02"};          // option value changed
    static constexpr ServerState kNoData{"02000"};                      // no data found
    static constexpr ServerState kWrongNumberOfParameters{"07001"};     // wrong number of parameters
    static constexpr ServerState kRestrictedDataType{"07006"};          // restricted data type attribute violation
    static constexpr ServerState kUnableToConnect{"08001"};             // unable to connect to data source
    static constexpr ServerState kConnectionInUse{"08002"};             // connection in use
    static constexpr ServerState kConnectionNotOpen{"08003"};           // connection not open
    static constexpr ServerState kCommunicationLinkFailure{"08S01"};    // communication link failure
    static constexpr ServerState kStringTruncated{"22001"};             // string data right truncation
    static constexpr ServerState kNumericOutOfRange{"22003"};           // numeric value out of range
    static constexpr ServerState kErrorInAssignment{"22005"};           // error in assignment
    static constexpr ServerState kDatetimeOverflow{"22008"};            // datetime field overflow
    static constexpr ServerState kDivisionByZero{"22012"};              // division by zero
    static constexpr ServerState kIntegrityViolation{"23000"};          // integrity constraint violation
    static constexpr ServerState kInvalidCursorState{"24000"};          // invalid cursor state
    static constexpr ServerState kInvalidTransactionState{"25000"};     // invalid transaction state
    static constexpr ServerState kInvalidAuthorization{"28000"};        // login refused: no such user or wrong password
    static constexpr ServerState kInvalidCursorName{"34000"};           // invalid cursor name
    static constexpr ServerState kSyntaxError{"37000"};                 // syntax error or access violation
    static constexpr ServerState kDuplicateCursorName{"3C000"};         // duplicate cursor name
    static constexpr ServerState kSerializationFailure{"40001"};        // serialization failure
    static constexpr ServerState kTableExists{"S0001"};                 // base table or view already exists
    static constexpr ServerState kTableNotFound{"S0002"};               // base table not found
    static constexpr ServerState kIndexExists{"S0011"};                 // index already exists
    static constexpr ServerState kIndexNotFound{"S0012"};               // index not found
    static constexpr ServerState kColumnExists{"S0021"};                // column already exists
    static constexpr ServerState kColumnNotFound{"S0022"};              // column not found
    static constexpr ServerState kGeneralError{"S1000"};                // general error
    static constexpr ServerState kMemoryAllocationFailure{"S1001"};     // memory allocation failure
    static constexpr ServerState kInvalidColumnNumber{"S1002"};         // invalid column number
    static constexpr ServerState kSqlTypeOutOfRange{"S1004"};           // SQL data type out of range
    static constexpr ServerState kOperationCanceled{"S1008"};           // operation canceled
    static constexpr ServerState kInvalidArgumentValue{"S1009"};        // invalid argument value
    static constexpr ServerState kSequenceError{"S1010"};               // function sequence error
    static constexpr ServerState kOperationInvalidNow{"S1011"};         // operation invalid at this time
    static constexpr ServerState kInvalidTransactionCode{"S1012"};      // invalid transaction operation code
    static constexpr ServerState kNoMoreHandles{"S1014"};               // no more handles
    static constexpr ServerState kOptionTypeOutOfRange{"S1092"};        // option type out of range
    static constexpr ServerState kColumnTypeOutOfRange{"S1097"};        // column type out of range
    static constexpr ServerState kScopeTypeOutOfRange{"S1098"};         // scope type out of range
    static constexpr ServerState kNullableTypeOutOfRange{"S1099"};      // nullable type out of range
    static constexpr ServerState kUniquenessOptionOutOfRange{"S1100"};  // uniqueness option type out of range
    static constexpr ServerState kAccuracyOptionOutOfRange{"S1101"};    // accuracy option type out of range
    static constexpr ServerState kNotCapable{"S1C00"};                  // driver not capable
    static constexpr ServerState kTimeoutExpired{"S1T00"};              // timeout expired
};

}  // namespace vordad
