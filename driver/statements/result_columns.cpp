/*
 * Turns a result set description into the statement's list of typed values and finds entries in it
 * by number. BuildResultColumns drops the old cursor state and columns, then appends one value per
 * described column with its binding attached; DescribeResult runs it only for successful outcomes.
 * ResultColumn walks the list from a position remembered in the statement.
 */
#include "statements/result_columns.h"

#include <cstdint>

#include "core/diagnostics.h"
#include "wire/data_elements.h"
#include "statements/bound_column.h"
#include "statements/statement.h"
#include "types/typed_value.h"

namespace vordo {

SQLRETURN BuildResultColumns(Statement& stmt, ResultSetDescriptionElement& description) {
    stmt.ForgetCursor();
    stmt.resultColumns.DeleteAll();
    ColumnDescriptionList& columns = description.List();
    // SQLNumResultCols counts in a signed 16 bits.
    if (columns.Count() > uint32_t(INT16_MAX))
        return VORDO_PUSH(stmt, SQL_ERROR, diag::kTooManyColumns);
    uint32_t number = 1;
    for (ColumnDescription* column = columns.Head(); column; column = ColumnDescriptionList::NextOf(column), ++number) {
        if (!KnownSqlType(column->sqlType))
            return VORDO_PUSH(stmt, SQL_ERROR, diag::kUnknownColumnType);
        TypedValue* value = CreateTypedValue(*column);
        if (!value)
            return VORDO_PUSH(stmt, SQL_ERROR, diag::kMemory);
        // The bindings are not cleared with the old columns, so one made before this result
        // arrived takes effect here. Null leaves the column unbound.
        value->binding = FindBinding(stmt, number);
        stmt.resultColumns.Append(value);
    }
    return SQL_SUCCESS;
}

SQLRETURN DescribeResult(Statement& stmt, SQLRETURN outcome, ResultSetDescriptionElement* description) {
    if (outcome != SQL_SUCCESS && outcome != SQL_SUCCESS_WITH_INFO)
        return outcome;
    if (!description) {
        stmt.resultColumns.DeleteAll();
        return VORDO_PUSH(stmt, SQL_ERROR, diag::kMemory);
    }
    SQLRETURN built = BuildResultColumns(stmt, *description);
    return built == SQL_SUCCESS ? outcome : built;
}

TypedValue* ResultColumn(Statement& stmt, uint32_t number) {
    if (number == 0)
        return nullptr;
    // The remembered column is used only while the list's change count is the same, as its pointer
    // could otherwise dangle. After column 5 was found, asking for 7 takes two steps, while asking
    // for 3 starts again at the head.
    auto& last = stmt.lastColumn;
    uint64_t changes = stmt.resultColumns.Changes();
    TypedValue* column = stmt.resultColumns.Head();
    uint32_t n = 1;
    if (last.column && last.changes == changes && last.number <= number) {
        column = last.column;
        n = last.number;
    }
    for (; column && n < number; ++n)
        column = ResultColumnList::NextOf(column);
    // A number past the end leaves the remembered position as it was.
    if (column)
        last = {changes, number, column};
    return column;
}

BoundColumn* FindBinding(Statement& stmt, uint32_t number) {
    for (BoundColumn* bound = stmt.boundColumns.Head(); bound; bound = BoundColumnList::NextOf(bound))
        if (bound->ColumnNumber() == number)
            return bound;
    return nullptr;
}

}  // namespace vordo
