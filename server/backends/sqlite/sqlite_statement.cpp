/*
 * Runs one compiled SQLite statement and hands its rows out as Values. Execute resets, binds and
 * already takes the first step, so a failure there shows at once and column types can be read from
 * a real row; pending_ marks that row until Next delivers it, and later Next calls step on.
 * Describe joins what depends on the compiled form alone, stored in kept_, with value kinds for
 * columns that have no usable declared type. The destructor passes kept_ to the cache,
 * descriptions included.
 */
#include "backends/sqlite/sqlite_statement.h"

#include "backends/sqlite/sqlite_errors.h"
#include "backends/sqlite/sqlite_types.h"

namespace vordad {

namespace {

Value::Kind KindOf(int sqliteType) {
    switch (sqliteType) {
    case SQLITE_INTEGER: return Value::Kind::Integer;
    case SQLITE_FLOAT: return Value::Kind::Real;
    case SQLITE_TEXT: return Value::Kind::Text;
    case SQLITE_BLOB: return Value::Kind::Blob;
    }
    return Value::Kind::Null;
}

}  // namespace

// The statement is not finalized here but handed over under its text, so cache_ must still exist
// when this object ends.
SqliteStatement::~SqliteStatement() { cache_.Give(sql_, std::move(kept_)); }

// This is the highest parameter number, not how many marks the text has: ?5 alone gives 5.
unsigned SqliteStatement::ParameterCount() const {
    return static_cast<unsigned>(sqlite3_bind_parameter_count(kept_.stmt));
}

unsigned SqliteStatement::ColumnCount() const { return static_cast<unsigned>(sqlite3_column_count(kept_.stmt)); }

// Looks at the first row ahead of the real run. A writing statement is not stepped, as that would
// carry out its change, and after Execute a step would move or restart the client's rows. The
// result is empty in those cases, and when there is no row or the step fails.
std::vector<int> SqliteStatement::PeekKinds() {
    std::vector<int> kinds;
    if (ran_ || !sqlite3_stmt_readonly(kept_.stmt))
        return kinds;
    if (sqlite3_step(kept_.stmt) == SQLITE_ROW) {
        for (int i = 0; i < sqlite3_column_count(kept_.stmt); ++i)
            kinds.push_back(static_cast<int>(KindOf(sqlite3_column_type(kept_.stmt, i))));
    }
    sqlite3_reset(kept_.stmt);
    return kinds;
}

void SqliteStatement::DescribeColumn(unsigned i, ColumnType& type) {
    int c = static_cast<int>(i);
    const char* name = sqlite3_column_name(kept_.stmt, c);
    type.name = name ? name : "";
    const char* table = sqlite3_column_table_name(kept_.stmt, c);
    const char* origin = sqlite3_column_origin_name(kept_.stmt, c);
    const char* database = sqlite3_column_database_name(kept_.stmt, c);
    type.table = table ? table : "";
    type.owner.clear();
    type.updatable = false;
    // Stays 2 for a column that is no table's, such as a + 1, and when the metadata lookup fails.
    type.nullability = 2;
    if (table && origin) {
        const char* declared = nullptr;
        int notNull = 0, primaryKey = 0, autoIncrement = 0;
        if (sqlite3_table_column_metadata(db_, database, table, origin, &declared, nullptr, &notNull, &primaryKey,
                                          &autoIncrement) == SQLITE_OK) {
            // An INTEGER PRIMARY KEY is the row id, which is never NULL.
            bool rowId = primaryKey && declared && sqlite3_stricmp(declared, "INTEGER") == 0;
            type.nullability = notNull || rowId ? 0 : 1;
        }
    }
}

void SqliteStatement::DescribeCompiled() {
    // Names, tables and declared types change only with the compiled form.
    int compiledAs = sqlite3_stmt_status(kept_.stmt, SQLITE_STMTSTATUS_REPREPARE, 0);
    unsigned n = ColumnCount();
    // SQLite raises its count with each recompile, so an equal count means the descriptions still
    // hold. After a schema change a SELECT * may have more columns, and the arrays are all rebuilt
    // to the new n.
    if (kept_.describedAt == compiledAs && kept_.columns.size() == n)
        return;
    kept_.describedAt = compiledAs;
    kept_.columns.assign(n, ColumnType());
    kept_.typed.assign(n, false);
    kept_.padTo.assign(n, 0);
    for (unsigned i = 0; i < n; ++i) {
        ColumnType& type = kept_.columns[i];
        DescribeColumn(i, type);
        const char* declared = sqlite3_column_decltype(kept_.stmt, static_cast<int>(i));
        kept_.typed[i] = declared && DescribeSqliteDeclared(declared, type);
        if (kept_.typed[i])
            kept_.padTo[i] = PaddedCharacters(type);
    }
}

std::vector<ColumnType> SqliteStatement::Describe() {
    DescribeCompiled();
    // A copy: kinds taken from values can differ from run to run and must not enter kept_.
    std::vector<ColumnType> columns = kept_.columns;
    std::vector<int> peeked;
    bool peekedOnce = false;
    for (unsigned i = 0; i < columns.size(); ++i) {
        if (kept_.typed[i])
            continue;
        // No declared type: the kind of the first row's value decides.
        int kind = static_cast<int>(Value::Kind::Null);
        if (pending_) {
            kind = static_cast<int>(KindOf(sqlite3_column_type(kept_.stmt, static_cast<int>(i))));
        } else {
            // peeked may rightly be empty, so a flag, not its size, keeps the statement from being
            // stepped again for each untyped column.
            if (!peekedOnce) {
                peeked = PeekKinds();
                peekedOnce = true;
            }
            if (i < peeked.size())
                kind = peeked[i];
        }
        DescribeByValueKind(kind, columns[i]);
    }
    return columns;
}

bool SqliteStatement::Bind(const std::vector<BoundValue>& parameters, ServerError& error) {
    // Without this a parameter not given now would keep its value from an earlier run; cleared, it
    // is NULL. SQLite refuses to bind a statement in mid-run, so Execute calls Close first.
    sqlite3_clear_bindings(kept_.stmt);
    unsigned count = ParameterCount();
    for (const BoundValue& p : parameters) {
        if (p.number == 0 || p.number > count) {
            error = VORDAD_ERRORF(States::kWrongNumberOfParameters, 0, "parameter %u given, the statement has %u",
                                  p.number, count);
            return false;
        }
        int i = static_cast<int>(p.number);
        const Value& v = p.value;
        int rc = SQLITE_OK;
        switch (v.kind) {
        case Value::Kind::Null: rc = sqlite3_bind_null(kept_.stmt, i); break;
        case Value::Kind::Integer: rc = sqlite3_bind_int64(kept_.stmt, i, v.integer); break;
        case Value::Kind::Real: rc = sqlite3_bind_double(kept_.stmt, i, v.real); break;
        case Value::Kind::Text:
            rc = sqlite3_bind_text64(kept_.stmt, i, v.bytes.data(), v.bytes.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
            break;
        case Value::Kind::Blob:
            rc = sqlite3_bind_blob64(kept_.stmt, i, v.bytes.data(), v.bytes.size(), SQLITE_TRANSIENT);
            break;
        }
        if (rc != SQLITE_OK) {
            error = VORDAD_SQLITE_ERROR(db_, rc);
            return false;
        }
    }
    return true;
}

bool SqliteStatement::Execute(const std::vector<BoundValue>& parameters, ServerError& error) {
    Close();
    ran_ = true;
    if (!Bind(parameters, error))
        return false;
    // The row count is a difference of running totals: 10 before and 13 after gives 3. Rows
    // changed by triggers and foreign key actions are included.
    sqlite3_int64 before = sqlite3_total_changes64(db_);
    int rc = sqlite3_step(kept_.stmt);
    // The step compiled the statement again if the schema had changed: it
    // matches the schema as last read, or a later one.
    if (rc == SQLITE_ROW || rc == SQLITE_DONE)
        kept_.schema = cache_.LastSchema();
    if (rc == SQLITE_ROW) {
        DescribeCompiled();  // which columns are padded, as compiled now
        pending_ = true;
        done_ = false;
        rowCount_ = -1;
        return true;
    }
    if (rc == SQLITE_DONE) {
        rowCount_ = ColumnCount() ? -1 : sqlite3_total_changes64(db_) - before;
        // Without done_ a call to Next would step the finished statement, which starts it over: an
        // INSERT would run twice.
        done_ = true;
        return true;
    }
    // The message is read before the reset. done_ is still true from Close, so Next answers End
    // after a failed run.
    error = VORDAD_SQLITE_ERROR(db_, rc);
    sqlite3_reset(kept_.stmt);
    return false;
}

BackendStatement::Step SqliteStatement::Next(ServerError& error) {
    if (pending_) {
        pending_ = false;
        return Step::Row;
    }
    if (done_)
        return Step::End;
    int rc = sqlite3_step(kept_.stmt);
    if (rc == SQLITE_ROW)
        return Step::Row;
    // Set for the end and for a failure alike, so a further call returns End and does not step
    // again.
    done_ = true;
    if (rc == SQLITE_DONE)
        return Step::End;
    error = VORDAD_SQLITE_ERROR(db_, rc);
    sqlite3_reset(kept_.stmt);
    return Step::Failed;
}

Value SqliteStatement::ColumnValue(unsigned index) {
    Value v;
    ReadColumn(index, v);
    return v;
}

void SqliteStatement::ReadColumn(unsigned index, Value& out) {
    int i = static_cast<int>(index);
    out.integer = 0;
    out.real = 0;
    out.bytes.clear();
    switch (sqlite3_column_type(kept_.stmt, i)) {
    case SQLITE_INTEGER:
        out.kind = Value::Kind::Integer;
        out.integer = sqlite3_column_int64(kept_.stmt, i);
        return;
    case SQLITE_FLOAT:
        out.kind = Value::Kind::Real;
        out.real = sqlite3_column_double(kept_.stmt, i);
        return;
    case SQLITE_TEXT: {
        out.kind = Value::Kind::Text;
        const unsigned char* t = sqlite3_column_text(kept_.stmt, i);
        if (t)
            out.bytes.assign(reinterpret_cast<const char*>(t),
                             static_cast<size_t>(sqlite3_column_bytes(kept_.stmt, i)));
        // SQLite keeps a CHAR value as it came; a CHAR is blank-padded.
        if (index < kept_.padTo.size() && kept_.padTo[index])
            PadToCharacters(out.bytes, kept_.padTo[index]);
        return;
    }
    case SQLITE_BLOB: {
        out.kind = Value::Kind::Blob;
        const void* b = sqlite3_column_blob(kept_.stmt, i);
        // A blob of length zero comes back as a null pointer; it stays an empty Blob, not a Null.
        if (b)
            out.bytes.assign(static_cast<const char*>(b), static_cast<size_t>(sqlite3_column_bytes(kept_.stmt, i)));
        return;
    }
    }
    out.kind = Value::Kind::Null;
}

// Bindings survive the reset, which is why Bind clears them. The reset's result is dropped, since
// it repeats a failure the last step already returned.
void SqliteStatement::Close() {
    sqlite3_reset(kept_.stmt);
    pending_ = false;
    done_ = true;
}

}  // namespace vordad
