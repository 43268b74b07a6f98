// The database engine behind a session. The session logic speaks only
// these interfaces, so that SQLite and other engines are interchangeable.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "backends/notice_queue.h"
#include "backends/sql_lexemes.h"
#include "values/column_type.h"
#include "errors/error_record.h"
#include "values/value.h"

namespace vordad {

struct BoundValue {
    unsigned number;  // counting from 1
    Value value;
};

// One prepared statement and, after Execute, its cursor.
class BackendStatement {
public:
    virtual ~BackendStatement() = default;

    virtual unsigned ParameterCount() const = 0;
    // 0 for a statement that returns no rows.
    virtual unsigned ColumnCount() const = 0;
    // The description of the result columns; after Execute it may use the
    // first row to describe columns the engine gives no type for.
    virtual std::vector<ColumnType> Describe() = 0;

    // Closes any open cursor, replaces every parameter value (parameters
    // not named are NULL) and runs the statement up to its first row or to
    // its end.
    virtual bool Execute(const std::vector<BoundValue>& parameters, ServerError& error) = 0;
    // Runs the statement once for each set, in order, up to the first set
    // that fails: rowCounts gets the row count of each set that ran; false
    // with the failing set's record (its index is rowCounts.size()). The
    // sets before a failing one are done (committed outside a
    // transaction), the sets after it never run, and the statement is as
    // after its last run. By default each set is one Execute.
    virtual bool ExecuteBatch(const std::vector<std::vector<BoundValue>>& sets, std::vector<int64_t>& rowCounts,
                              ServerError& error);

    enum class Step { Row, End, Failed };
    // Moves to the next row of the cursor: the first call after Execute
    // gives the first row.
    virtual Step Next(ServerError& error) = 0;
    // A column of the current row, counting from 0.
    virtual Value ColumnValue(unsigned index) = 0;
    // The same into a value the caller keeps from row to row, so that an
    // engine can reuse its text buffer instead of allocating per value.
    virtual void ReadColumn(unsigned index, Value& out) { out = ColumnValue(index); }

    // Rows changed by the last execution; -1 for a query.
    virtual int64_t RowCount() const = 0;
    // True when running the statement changes nothing in the database;
    // an engine that cannot tell says false, and a read-only session then
    // runs nothing.
    virtual bool ReadsOnly() const { return false; }
    // Ends the cursor; the statement stays prepared.
    virtual void Close() = 0;
    // The type the engine gives parameter number (from 1) of the prepared
    // statement: SQL type, precision and scale into type; false when the
    // engine does not tell.
    virtual bool ParameterType(unsigned number, ColumnType& type) {
        (void)number;
        (void)type;
        return false;
    }
};

// What the catalog requests read of the schema. Patterns are ODBC search
// patterns (% any text, _ any character, \ escapes the next character),
// compared without regard to case as the engine compares names.
//
// An engine with schemas (PostgreSQL's) names each object's schema, the
// ODBC owner; an engine without them leaves it empty.
struct SchemaTable {
    std::string name;
    std::string type;  // "TABLE", "VIEW" or "SYSTEM TABLE"
    bool hasRowId = false;
    std::string schema;
    bool onSearchPath = true;  // what an unqualified name in a statement finds
};

// Which schemas a catalog request reads.
struct SchemaFilter {
    enum class Kind {
        Any,       // every schema the session may use, the engine's own system schemas left out
        Unnamed,   // only objects without a schema: an engine with schemas has none
        Matching,  // the schemas whose names match pattern, system ones included
    };
    Kind kind = Kind::Any;
    std::string pattern;

    static SchemaFilter Matching(std::string p) { return {Kind::Matching, std::move(p)}; }
};

struct SchemaColumn {
    std::string schema;
    std::string table;
    std::string name;
    std::string declared;  // the declared type text, maybe empty
    bool notNull = false;
    unsigned keyPosition = 0;  // position in the primary key from 1; 0: not a key column
};

struct SchemaIndex {
    std::string name;
    bool unique = false;
    bool partial = false;
    bool primary = false;              // the primary key's, when the engine names it
    std::vector<std::string> columns;  // in key order; empty text for an expression
    std::vector<bool> descending;
};

// One foreign key: the columns of the referencing table and those of the
// referenced one, pair by pair in key order. A referenced column may be
// empty: the referenced table's primary key column at that position.
struct SchemaForeignKey {
    std::string name;    // the constraint's name; empty when it has none
    std::string schema;  // the referencing table's
    std::string table;   // the referencing table
    std::string referencedSchema;
    std::string referenced;  // the referenced table, as the key names it
    std::vector<std::string> columns;
    std::vector<std::string> referencedColumns;
    std::string onUpdate;  // "CASCADE", "RESTRICT", "SET NULL", "SET DEFAULT", "NO ACTION"
    std::string onDelete;
    std::string referencedKey;  // the name of the referenced key; empty when unknown
};

// One procedure (a function of the engine) and its arguments.
struct SchemaProcedureColumn {
    std::string name;      // empty for the return value or an unnamed argument
    int16_t columnType;    // ODBC: 1 input, 2 input/output, 4 output, 5 return value, 3 result column
    std::string declared;  // the declared type text
};

struct SchemaProcedure {
    std::string schema;
    std::string name;
    bool returnsValue = false;
    std::vector<SchemaProcedureColumn> columns;  // the return value first, then the arguments in order
};

// The fraction digits a TIMESTAMP column keeps: the fewest and the most a
// declaration can ask for; the most is also a column's without one.
struct TimestampScales {
    int16_t minimum;
    int16_t maximum;
};

// What an engine reports of itself for the information items
// (server-facts). A limit of 0 is none, or unknown.
struct EngineFacts {
    std::string name;               // the product, "SQLite"
    std::string version;            // "##.##.####"
    int32_t defaultIsolation = 8;   // an ODBC isolation level
    uint32_t isolations = 15;       // the ODBC isolation levels SetIsolation serves
    uint16_t identifierLength = 0;  // of a table, column or procedure name
    bool procedures = false;        // the engine has procedures
    uint32_t statementLength = 0;
    uint16_t columnsInTable = 0;
    uint16_t columnsInSelect = 0;
    uint16_t columnsInIndex = 0;
    uint16_t columnsInGroupBy = 0;
    uint16_t columnsInOrderBy = 0;
    uint16_t tablesInSelect = 0;
    uint32_t rowSize = 0;
    std::vector<std::string> keywords;  // the engine's reserved words, upper case
    bool describesParameters = false;   // ParameterType tells the types
};

// One session's connection to the database.
class BackendConnection {
public:
    virtual ~BackendConnection() = default;
    // Nanoseconds by default: vordad's own date and time texts keep every
    // digit the wire carries.
    virtual TimestampScales TimestampScale() const { return {9, 9}; }
    virtual std::unique_ptr<BackendStatement> Prepare(const std::string& sql, ServerError& error) = 0;
    // The same for a statement executed at once and described only after
    // Execute, which lets an engine bring a kept compiled form up to date
    // in the execution itself.
    virtual std::unique_ptr<BackendStatement> PrepareToRun(const std::string& sql, ServerError& error) {
        return Prepare(sql, error);
    }

    // The description of a column of this declared type as the engine
    // keeps its values; false when the text names no type it knows (the
    // values then describe the column).
    virtual bool DescribeDeclared(const std::string& declared, ColumnType& type) const {
        return DescribeDeclaredType(declared, type);
    }

    // The schema and transaction operations below are refused with
    // States::kNotCapable by an engine that does not provide them.

    // Tables and views of the schemas whose names match the pattern, by
    // schema and then name.
    virtual bool Tables(const SchemaFilter& schemas, const std::string& pattern, std::vector<SchemaTable>& out,
                        ServerError& error);
    // Columns of the matching tables, by schema, table and then position.
    virtual bool Columns(const SchemaFilter& schemas, const std::string& tablePattern, const std::string& columnPattern,
                         std::vector<SchemaColumn>& out, ServerError& error);
    // Indexes of the table of exactly this name, in the schema of exactly
    // this name (empty: the table an unqualified name finds).
    virtual bool Indexes(const std::string& schema, const std::string& table, std::vector<SchemaIndex>& out,
                         ServerError& error);
    // Foreign keys whose referenced table is exactly referenced and whose
    // referencing table is exactly table, an empty text matching any table
    // (of any schema); names compared without regard to case. A table named
    // is the one of its schema (empty: the one an unqualified name finds).
    virtual bool ForeignKeys(const std::string& referencedSchema, const std::string& referenced,
                             const std::string& schema, const std::string& table, std::vector<SchemaForeignKey>& out,
                             ServerError& error);
    // Procedures of the schemas whose names match the pattern, by schema
    // and then name; an engine without procedures finds none.
    virtual bool Procedures(const SchemaFilter& schemas, const std::string& pattern, std::vector<SchemaProcedure>& out,
                            ServerError& error);
    // The schemas a filter of Any reads, by name: the owners SQLTables
    // enumerates. None for an engine without schemas.
    virtual bool Schemas(std::vector<std::string>& out, ServerError& error) {
        (void)out;
        (void)error;
        return true;
    }

    // What the engine reports of itself; false with the record when it
    // cannot be read.
    virtual bool Facts(EngineFacts& out, ServerError& error) {
        (void)out;
        (void)error;
        return true;
    }

    // Transactions: outside one, every statement commits on its own.
    virtual bool Begin(ServerError& error);
    virtual bool Commit(ServerError& error);
    virtual bool Rollback(ServerError& error);
    virtual bool InTransaction() { return false; }
    // Refuses every change to the database while on.
    virtual bool SetReadOnly(bool on, ServerError& error);
    // An ODBC isolation level (1, 2, 4, 8, 16); false with the record when
    // the engine cannot serve it.
    virtual bool SetIsolation(int32_t level, ServerError& error);

    // Called from another thread while the session's thread runs a
    // request: the engine's work ends as soon as it can, failing with
    // States::kOperationCanceled. An engine that cannot stop runs on.
    virtual void Interrupt() {}
    // Before each request, so that an interrupt that came too late for the
    // last one stops nothing after it.
    virtual void ClearInterrupt() {}

    // Once, at the login, before any request of the client: the session
    // runs with the engine's rights of the role from then on, and the
    // client's own texts may not change it. False with the record when the
    // role cannot be taken. Only engines with RolesApply are asked.
    virtual bool AssumeRole(const std::string& role, ServerError& error);

    // Where the engine's notices go from now on (null: nowhere); an engine
    // that raises none ignores it. The queue outlives the connection.
    virtual void SendNoticesTo(NoticeQueue* queue) { (void)queue; }

    // How the engine reads a plain '...' of the session's texts now, for
    // the scanners that split them.
    virtual PlainStrings StringsReading() const { return PlainStrings::Standard; }

    // After a request: true with the record when the engine's server is
    // gone for good (it shut down or failed over), so that the session
    // ends instead of failing each request alike.
    virtual bool Lost(ServerError& record) const {
        (void)record;
        return false;
    }
};

// A client's own name and password, for an engine that checks each login
// itself; the password is wiped when the login goes.
struct EngineLogin {
    EngineLogin(std::string user, std::string password) : user(std::move(user)), password(std::move(password)) {}
    ~EngineLogin();
    EngineLogin(const EngineLogin&) = delete;
    EngineLogin& operator=(const EngineLogin&) = delete;

    const std::string user;
    std::string password;
};

// The engine: opens connections, one per session.
class Backend {
public:
    virtual ~Backend() = default;
    // Checks that the database can be opened (and creates it); run once at
    // start-up.
    virtual bool Initialise(ServerError& error) = 0;
    // A connection with vordad's own rights (the engine's, or the role of
    // --postgres).
    virtual std::unique_ptr<BackendConnection> Connect(ServerError& error) = 0;
    // Whether the engine checks each client's login itself: then the
    // session's connection is made with ConnectAs and nothing else.
    virtual bool ChecksLogins() const { return false; }
    // A connection as the client's own login, which the engine checks;
    // null with error, whose state is States::kInvalidAuthorization when
    // the engine refused the login (and the text the engine's reason, for
    // the log only).
    virtual std::unique_ptr<BackendConnection> ConnectAs(const EngineLogin& login, ServerError& error);
    // Product name and version for the connect reply.
    virtual std::string Version() const = 0;
    // Whose SQL the engine speaks, for the escape clauses' spellings.
    virtual SqlDialect Dialect() const { return SqlDialect::Sqlite; }
    // Whether the users' roles mean anything to the engine.
    virtual bool RolesApply() const { return false; }
};

}  // namespace vordad
