// The 79 element ids of the protocol (62 of the base protocol, then those
// of the negotiated extensions, docs/extensions.md), their names and their kinds. The id
// never travels; it names the element in the trace and in the message table.
#pragma once

#include <cstdint>

namespace vordo {

// X(id, name, Kind). Kind is the element class without its "Element" suffix,
// or NameOnly for ids that exist only in the trace vocabulary.
#define VORDO_ELEMENT_IDS(X)                          \
    X(0, accessMode, Enumerated)                      \
    X(1, autocommitMode, Enumerated)                  \
    X(2, accuracy, Enumerated)                        \
    X(3, binaryValue, NameOnly)                       \
    X(4, bookmarkUseOption, Enumerated)               \
    X(5, columnName, String)                          \
    X(6, columnNumber, Int16)                         \
    X(7, columnNumberVector, UInt16Vector)            \
    X(8, concurrencyOption, Enumerated)               \
    X(9, connectOption, NameOnly)                     \
    X(10, cursorName, String)                         \
    X(11, cursorTypeOption, Enumerated)               \
    X(12, descriptorType, NameOnly)                   \
    X(13, errorCode, Enumerated)                      \
    X(14, errorText, String)                          \
    X(15, fetchData, FetchData)                       \
    X(16, fetchDataSet, FetchDataSet)                 \
    X(17, fetchType, NameOnly)                        \
    X(18, fileName, String)                           \
    X(19, freeOption, Enumerated)                     \
    X(20, indexType, Enumerated)                      \
    X(21, keysetOption, NameOnly)                     \
    X(22, lengthElement, UInt32)                      \
    X(23, lineNumber, Int16)                          \
    X(24, maxLength, UInt32)                          \
    X(25, maxRows, UInt32)                            \
    X(26, nativeError, NameOnly)                      \
    X(27, nativeLengthValues, NativeLengthValues)     \
    X(28, noscanOption, Enumerated)                   \
    X(29, numberOfColumns, NameOnly)                  \
    X(30, numberOfParameters, NameOnly)               \
    X(31, numberOfRows, Int32)                        \
    X(32, numberOfRowsInSet, NameOnly)                \
    X(33, nullability, Enumerated)                    \
    X(34, parameterDataElement, ParameterData)        \
    X(35, parameterDataSetElement, ParameterDataSet)  \
    X(36, parameterSetDescription, NameOnly)          \
    X(37, password, String)                           \
    X(38, precision, UInt32)                          \
    X(39, resultSetDescription, ResultSetDescription) \
    X(40, retrieveDataOption, Enumerated)             \
    X(41, returnCode, Enumerated)                     \
    X(42, rowNumber, UInt32)                          \
    X(43, rowsetSize, UInt32)                         \
    X(44, scale, Int16)                               \
    X(45, specialColumnScope, Enumerated)             \
    X(46, specialColumnType, Enumerated)              \
    X(47, sqlDataType, Enumerated)                    \
    X(48, sqlstate, String)                           \
    X(49, statement, String)                          \
    X(50, statementId, UInt32)                        \
    X(51, statusValueArray, NameOnly)                 \
    X(52, tableName, String)                          \
    X(53, tableOwner, String)                         \
    X(54, tableQualifier, String)                     \
    X(55, tableType, String)                          \
    X(56, transactionIsolationLevel, Enumerated)      \
    X(57, transactionType, Enumerated)                \
    X(58, updatableElement, Int16)                    \
    X(59, userName, String)                           \
    X(60, versionElement, String)                     \
    X(61, dataSource, String)                         \
    X(62, fetchBlock, FetchBlock)                     \
    X(63, blockRows, UInt32)                          \
    X(64, blockBytes, UInt32)                         \
    X(65, blockEnd, Enumerated)                       \
    X(66, longStatement, LongString)                  \
    X(67, parameterSets, ParameterSets)               \
    X(68, rowCounts, RowCounts)                       \
    X(69, batchEnd, Enumerated)                       \
    X(70, fkTableQualifier, String)                   \
    X(71, fkTableOwner, String)                       \
    X(72, fkTableName, String)                        \
    X(73, serverFacts, LongString)                    \
    X(74, queryTimeout, UInt32)                       \
    X(75, nativeStatement, LongString)                \
    X(76, nullArguments, Int16)                       \
    X(77, resultsLeft, UInt32)                        \
    X(78, notices, Notices)

// Element ids: Eid::statementId and so on.
enum class Eid : uint8_t {
#define VORDO_ELEMENT_ID_ENUM(id, name, kind) name = id,  // NOLINT(bugprone-macro-parentheses): the arguments are names
    VORDO_ELEMENT_IDS(VORDO_ELEMENT_ID_ENUM)
#undef VORDO_ELEMENT_ID_ENUM
};

constexpr int kElementIdCount = 79;

// The element's name as the trace shows it; "<unknown>" outside 0 to 78.
const char* ElementIdName(int id);
inline const char* ElementIdName(Eid id) { return ElementIdName(static_cast<int>(id)); }

// Whether an element class exists for the id (false for the name-only ids).
bool ElementIdHasClass(int id);

}  // namespace vordo

namespace vordo {

// VORDO_IF_CLASS_<Kind>(text) expands to text for the kinds that have an
// element class and to nothing for NameOnly, so that code generated from
// VORDO_ELEMENT_IDS can skip the name-only ids.
#define VORDO_IF_CLASS_NameOnly(...)
#define VORDO_IF_CLASS_Int16(...) __VA_ARGS__
#define VORDO_IF_CLASS_Int32(...) __VA_ARGS__
#define VORDO_IF_CLASS_UInt32(...) __VA_ARGS__
#define VORDO_IF_CLASS_UInt16Vector(...) __VA_ARGS__
#define VORDO_IF_CLASS_Enumerated(...) __VA_ARGS__
#define VORDO_IF_CLASS_String(...) __VA_ARGS__
#define VORDO_IF_CLASS_LongString(...) __VA_ARGS__
#define VORDO_IF_CLASS_FetchData(...) __VA_ARGS__
#define VORDO_IF_CLASS_FetchDataSet(...) __VA_ARGS__
#define VORDO_IF_CLASS_FetchBlock(...) __VA_ARGS__
#define VORDO_IF_CLASS_ParameterSets(...) __VA_ARGS__
#define VORDO_IF_CLASS_RowCounts(...) __VA_ARGS__
#define VORDO_IF_CLASS_Notices(...) __VA_ARGS__
#define VORDO_IF_CLASS_ParameterData(...) __VA_ARGS__
#define VORDO_IF_CLASS_ParameterDataSet(...) __VA_ARGS__
#define VORDO_IF_CLASS_ResultSetDescription(...) __VA_ARGS__
#define VORDO_IF_CLASS_NativeLengthValues(...) __VA_ARGS__

}  // namespace vordo
