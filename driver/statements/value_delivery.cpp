#include "statements/value_delivery.h"

#include <cstring>

#include <sqlext.h>

#include "core/diagnostics.h"
#include "base/memory.h"
#include "base/trace.h"
#include "wire/data_elements.h"
#include "statements/statement.h"
#include "types/conversion_report.h"
#include "types/type_names.h"
#include "types/typed_value.h"

namespace vordo {

namespace {

bool DefaultTarget(int32_t sqlType, ConversionTarget* target) {
    switch (sqlType) {
    case SQL_BIT: *target = kToBit; return true;
    case SQL_TINYINT: *target = kToTinyInt; return true;
    case SQL_SMALLINT: *target = kToShort; return true;
    case SQL_INTEGER: *target = kToLong; return true;
    case SQL_REAL: *target = kToFloat; return true;
    case SQL_FLOAT:
    case SQL_DOUBLE: *target = kToDouble; return true;
    case SQL_DATE: *target = kToDate; return true;
    case SQL_TIME: *target = kToTime; return true;
    case SQL_TIMESTAMP: *target = kToTimestamp; return true;
    case SQL_BINARY:
    case SQL_VARBINARY:
    case SQL_LONGVARBINARY: *target = kToBinary; return true;
    default: *target = kToChar; return true;  // text, BIGINT, NUMERIC, DECIMAL
    }
}

// Bytes of buffer that a delivery of length bytes in target filled.
long StoredBytes(ConversionTarget target, SQLLEN bufferLength, SQLLEN length) {
    if (length < 0)
        return 0;
    long stored = TargetSize(target);
    if (target == kToChar)
        stored = static_cast<long>(length < bufferLength ? length + 1 : bufferLength);
    else if (target == kToWChar)
        stored = static_cast<long>(length + 2 <= bufferLength ? length + 2 : bufferLength);
    else if (target == kToBinary)
        stored = static_cast<long>(length < bufferLength ? length : bufferLength);
    if (stored < 0)
        stored = 0;
    return stored < kTraceDumpLimit ? stored : kTraceDumpLimit;
}

void TraceDelivered(ConversionTarget target, const void* buffer, SQLLEN bufferLength, SQLLEN length) {
    if (buffer && TraceOn('X', 3))
        TraceDump("GetDataFinal", buffer, StoredBytes(target, bufferLength, length));
}

}  // namespace

bool TargetOf(SQLSMALLINT cType, int32_t sqlType, ConversionTarget* target) {
    if (cType == SQL_C_DEFAULT)
        return DefaultTarget(sqlType, target);
    // Not in the grid's C types, which are those of ODBC 2 applications.
    if (cType == SQL_C_WCHAR) {
        *target = kToWChar;
        return true;
    }
    return SelectConversion(cType, target);
}

SQLRETURN Deliver(Statement& stmt, TypedValue& column, const FetchDataElement& value, ConversionTarget target,
                  SQLPOINTER buffer, SQLLEN bufferLength, SQLLEN* length) {
    if (value.IsNull()) {
        if (length)
            *length = SQL_NULL_DATA;
        return SQL_SUCCESS;
    }
    if (!column.Load(value.Data(), value.Length()))
        return VORDO_PUSH(stmt, SQL_ERROR, diag::kMemory);
    // A refusal leaves the buffer and the length as the application had them.
    int result = column.ConvertDetailed(target, buffer, bufferLength, length);
    if (length)
        TraceDelivered(target, buffer, bufferLength, *length);
    return ReportConversion(stmt, result);
}

bool DeliversInPieces(const TypedValue& column, ConversionTarget target) {
    if (target != kToChar && target != kToBinary && target != kToWChar)
        return false;
    return IsCharacterType(column.description.sqlType) || IsBinaryType(column.description.sqlType);
}

SQLRETURN DeliverPiece(Statement& stmt, TypedValue& column, SQLPOINTER buffer, SQLLEN bufferLength, SQLLEN* length) {
    GetDataPieces& pieces = stmt.pieces;
    ConversionTarget target = static_cast<ConversionTarget>(pieces.target);
    // The terminator's bytes: a wide text ends in a NUL unit.
    unsigned nul = target == kToChar ? 1 : target == kToWChar ? 2 : 0;
    // The whole converted value, once; each piece is the part not yet given.
    if (!pieces.whole) {
        pieces.whole = static_cast<uint8_t*>(AllocateMemory(size_t(pieces.total) + nul + 1));
        if (!pieces.whole)
            return VORDO_PUSH(stmt, SQL_ERROR, diag::kMemory);
        SQLLEN wholeLength = 0;
        if (column.Convert(target, pieces.whole, SQLLEN(pieces.total) + nul, &wholeLength) != CONV_OK ||
            wholeLength != SQLLEN(pieces.total)) {
            pieces.Reset();
            return VORDO_PUSH(stmt, SQL_ERROR, diag::kInternal);
        }
    }
    uint32_t remaining = pieces.total - pieces.offset;
    SQLLEN room = bufferLength < SQLLEN(nul) ? 0 : bufferLength - nul;
    if (target == kToWChar)
        room -= room % 2;
    // Every piece but the last fills the buffer to its terminator, a wide
    // one too where that splits a surrogate pair: applications take such a
    // piece as full and join the units.
    uint32_t n = SQLLEN(remaining) <= room ? remaining : static_cast<uint32_t>(room);
    uint8_t* out = static_cast<uint8_t*>(buffer);
    if (out && bufferLength >= SQLLEN(nul)) {
        if (n > 0)
            memcpy(out, pieces.whole + pieces.offset, n);
        if (nul)
            memset(out + n, 0, nul);
    }
    if (length) {
        *length = remaining;
        TraceDelivered(target, buffer, bufferLength, remaining);
    }
    if (n < remaining) {
        if (out)
            pieces.offset += n;
        return VORDO_PUSH(stmt, SQL_SUCCESS_WITH_INFO, diag::kDataTruncated);
    }
    pieces.finished = true;
    FreeMemory(pieces.whole);
    pieces.whole = nullptr;
    return SQL_SUCCESS;
}

}  // namespace vordo
