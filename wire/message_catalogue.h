// The 32 messages of the protocol and, from code 45 on, those of the
// negotiated extensions (docs/extensions.md): code, class, and the element sequences
// of the request (header, then body) and of the reply body. The reply
// header is returnCode in every message.
#pragma once

#include <cstddef>
#include <cstdint>

#include "wire/element_ids.h"

namespace vordo {

struct ElementSequence {
    uint8_t count;
    Eid ids[9];
};

struct MessageLayout {
    uint16_t code;
    const char* className;
    bool returnsDescription;
    ElementSequence header;
    ElementSequence body;
    ElementSequence reply;
    // A catalog request: from a client that took catalog-nulls its body
    // ends in nullArguments (wire/null_marks.h).
    bool marksNulls = false;
};

// X(code, Class) for every message, in code order.
#define VORDO_MESSAGE_CLASSES(X)       \
    X(0, AllocStmtRequest)             \
    X(4, ColumnsRequest)               \
    X(5, ConnectRequest)               \
    X(8, DisconnectRequest)            \
    X(9, ErrorRequest)                 \
    X(10, ExecDirectRequest)           \
    X(11, ExecuteRequest)              \
    X(13, FetchRequest)                \
    X(15, FreeStmtRequest)             \
    X(16, GetCursorNameRequest)        \
    X(17, GetDataRequest)              \
    X(18, RowNumberRequest)            \
    X(19, TypeInfoRequest)             \
    X(23, PrepareRequest)              \
    X(25, RowCountRequest)             \
    X(26, AccessModeRequest)           \
    X(27, AutocommitRequest)           \
    X(28, ConcurrencyRequest)          \
    X(29, SetCursorNameRequest)        \
    X(30, CursorTypeRequest)           \
    X(31, MaxLengthRequest)            \
    X(32, MaxRowsRequest)              \
    X(33, NoscanRequest)               \
    X(35, RetrieveDataRequest)         \
    X(36, RowsetSizeRequest)           \
    X(38, TxnIsolationRequest)         \
    X(39, UseBookmarksRequest)         \
    X(40, SpecialColumnsRequest)       \
    X(41, StatisticsRequest)           \
    X(42, TablePrivilegesRequest)      \
    X(43, TablesRequest)               \
    X(44, TransactRequest)             \
    X(45, BlockFetchRequest)           \
    X(46, LongPrepareRequest)          \
    X(47, LongExecDirectRequest)       \
    X(48, BatchExecuteRequest)         \
    X(49, FirstBlockExecDirectRequest) \
    X(50, FirstBlockExecuteRequest)    \
    X(51, NativeSqlRequest)            \
    X(52, CancelRequest)               \
    X(53, QueryTimeoutRequest)         \
    X(54, PrimaryKeysRequest)          \
    X(55, ForeignKeysRequest)          \
    X(56, ProceduresRequest)           \
    X(57, ProcedureColumnsRequest)     \
    X(58, ColumnPrivilegesRequest)     \
    X(59, ServerFactsRequest)          \
    X(60, DescribeParamRequest)        \
    X(61, WideTypeInfoRequest)         \
    X(62, MoreResultsRequest)          \
    X(63, NoticesRequest)

// Each code by the name of its class, for the few places that name a code
// before the classes exist; elsewhere the class's own kCode says it.
namespace message_code {
#define VORDO_MESSAGE_CODE(number, Class) inline constexpr uint16_t k##Class = number;
VORDO_MESSAGE_CLASSES(VORDO_MESSAGE_CODE)
#undef VORDO_MESSAGE_CODE
}  // namespace message_code

// The layout of a message code, or null for a code the protocol does not use.
const MessageLayout* FindMessageLayout(uint16_t code);
// All layouts, in code order.
const MessageLayout* MessageLayouts(size_t& count);

}  // namespace vordo
