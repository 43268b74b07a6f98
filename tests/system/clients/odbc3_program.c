/* An ODBC 3 application in plain C, built once against unixODBC and once
 * against iODBC: odbc3_program CONNECTION-STRING PART...
 * It connects with SQLDriverConnect, makes a table of 150 rows with a
 * prepared INSERT and a bound parameter, then runs each PART named:
 *   rows         a prepared SELECT with a bound parameter, SQLBindCol and SQLGetData
 *   catalogs     SQLTables and SQLColumns of the table
 *   diagnostics  SQLGetDiagRec after a statement that fails
 *   scroll       SQLFetchScroll with SQL_ATTR_ROW_ARRAY_SIZE 1 and 100
 * It prints one line for each thing it got; a failing call prints
 * "FAILED call: STATE message" and the program goes on with the next part.
 * The exit code is the number of failed calls (0: every call did what ODBC
 * says it does). */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <sql.h>
#include <sqlext.h>

#define ROWS 150

static SQLHENV env;
static SQLHDBC dbc;
static int failures;

static void PrintDiag(SQLSMALLINT type, SQLHANDLE handle) {
    SQLCHAR state[6] = "", message[512] = "";
    SQLINTEGER native = 0;
    SQLSMALLINT length = 0;
    if (SQL_SUCCEEDED(SQLGetDiagRec(type, handle, 1, state, &native, message, sizeof message, &length)))
        printf(" %s %s", (char*)state, (char*)message);
}

/* Whether rc is a success; prints the failure with the handle's first record. */
static int Ok(SQLRETURN rc, const char* what, SQLSMALLINT type, SQLHANDLE handle) {
    if (SQL_SUCCEEDED(rc))
        return 1;
    failures++;
    printf("FAILED %s: rc=%d", what, (int)rc);
    PrintDiag(type, handle);
    printf("\n");
    return 0;
}

#define STMT_OK(rc, what) Ok((rc), (what), SQL_HANDLE_STMT, stmt)

static SQLHSTMT NewStatement(void) {
    SQLHSTMT stmt = SQL_NULL_HSTMT;
    Ok(SQLAllocHandle(SQL_HANDLE_STMT, dbc, &stmt), "SQLAllocHandle(STMT)", SQL_HANDLE_DBC, dbc);
    return stmt;
}

static int ExecDirect(SQLHSTMT stmt, const char* sql) {
    return STMT_OK(SQLExecDirect(stmt, (SQLCHAR*)sql, SQL_NTS), sql);
}

static int Setup(const char* connection) {
    SQLCHAR out[1024];
    SQLSMALLINT outLength = 0;
    SQLHSTMT stmt;
    SQLINTEGER id = 0;
    SQLCHAR name[21];
    SQLLEN idIndicator = 0, nameIndicator = SQL_NTS, count = 0, total = 0;
    int i;

    SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env);
    SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, (SQLPOINTER)SQL_OV_ODBC3, 0);
    SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc);
    if (!Ok(SQLDriverConnect(dbc, NULL, (SQLCHAR*)connection, SQL_NTS, out, sizeof out, &outLength,
                             SQL_DRIVER_NOPROMPT),
            "SQLDriverConnect", SQL_HANDLE_DBC, dbc))
        return 0;
    printf("connected\n");

    stmt = NewStatement();
    if (!ExecDirect(stmt, "CREATE TABLE odbc3_items (id INTEGER, name VARCHAR(20))"))
        return 0;
    /* One transaction for the 150 rows rather than a commit each. */
    Ok(SQLSetConnectAttr(dbc, SQL_ATTR_AUTOCOMMIT, (SQLPOINTER)SQL_AUTOCOMMIT_OFF, 0), "autocommit off", SQL_HANDLE_DBC,
       dbc);
    if (!STMT_OK(SQLPrepare(stmt, (SQLCHAR*)"INSERT INTO odbc3_items (id, name) VALUES (?, ?)", SQL_NTS), "SQLPrepare"))
        return 0;
    STMT_OK(SQLBindParameter(stmt, 1, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, &id, 0, &idIndicator),
            "SQLBindParameter 1");
    STMT_OK(
        SQLBindParameter(stmt, 2, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, 20, 0, name, sizeof name, &nameIndicator),
        "SQLBindParameter 2");
    for (i = 1; i <= ROWS; i++) {
        id = i;
        snprintf((char*)name, sizeof name, "item %d", i);
        if (!STMT_OK(SQLExecute(stmt), "SQLExecute of the INSERT"))
            return 0;
        count = -1;
        STMT_OK(SQLRowCount(stmt, &count), "SQLRowCount");
        total += count;
    }
    Ok(SQLEndTran(SQL_HANDLE_DBC, dbc, SQL_COMMIT), "SQLEndTran", SQL_HANDLE_DBC, dbc);
    Ok(SQLSetConnectAttr(dbc, SQL_ATTR_AUTOCOMMIT, (SQLPOINTER)SQL_AUTOCOMMIT_ON, 0), "autocommit on", SQL_HANDLE_DBC,
       dbc);
    printf("inserted %ld rows\n", (long)total);
    SQLFreeHandle(SQL_HANDLE_STMT, stmt);
    return 1;
}

static void Rows(void) {
    SQLHSTMT stmt = NewStatement();
    SQLINTEGER low = 147, id = 0;
    SQLLEN lowIndicator = 0, idIndicator = 0, nameIndicator = 0;
    SQLCHAR name[21];
    SQLSMALLINT columns = 0;
    SQLRETURN rc;

    if (!STMT_OK(SQLPrepare(stmt, (SQLCHAR*)"SELECT id, name FROM odbc3_items WHERE id >= ? ORDER BY id", SQL_NTS),
                 "SQLPrepare"))
        goto done;
    STMT_OK(SQLBindParameter(stmt, 1, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, &low, 0, &lowIndicator),
            "SQLBindParameter");
    if (!STMT_OK(SQLExecute(stmt), "SQLExecute"))
        goto done;
    STMT_OK(SQLNumResultCols(stmt, &columns), "SQLNumResultCols");
    printf("rows: %d columns\n", (int)columns);
    /* id bound, name read with SQLGetData. */
    STMT_OK(SQLBindCol(stmt, 1, SQL_C_SLONG, &id, 0, &idIndicator), "SQLBindCol");
    while ((rc = SQLFetch(stmt)) != SQL_NO_DATA) {
        if (!STMT_OK(rc, "SQLFetch"))
            goto done;
        if (!STMT_OK(SQLGetData(stmt, 2, SQL_C_CHAR, name, sizeof name, &nameIndicator), "SQLGetData"))
            goto done;
        printf("rows: %ld|%s\n", (long)id, (char*)name);
    }
    printf("rows: end\n");
    /* The same statement again with another value. */
    SQLFreeStmt(stmt, SQL_CLOSE);
    low = 150;
    if (STMT_OK(SQLExecute(stmt), "SQLExecute again") && STMT_OK(SQLFetch(stmt), "SQLFetch again"))
        printf("rows again: %ld\n", (long)id);
done:
    SQLFreeHandle(SQL_HANDLE_STMT, stmt);
}

/* Prints one text column of every row of a catalog result. */
static void PrintColumn(SQLHSTMT stmt, const char* label, SQLUSMALLINT column, SQLUSMALLINT typeColumn) {
    SQLCHAR text[129];
    SQLLEN indicator = 0, type = 0;
    SQLRETURN rc;
    while ((rc = SQLFetch(stmt)) != SQL_NO_DATA) {
        if (!STMT_OK(rc, "SQLFetch of a catalog"))
            return;
        STMT_OK(SQLGetData(stmt, column, SQL_C_CHAR, text, sizeof text, &indicator), "SQLGetData of a catalog");
        if (typeColumn) {
            SQLSMALLINT dataType = 0;
            STMT_OK(SQLGetData(stmt, typeColumn, SQL_C_SSHORT, &dataType, 0, &type), "SQLGetData DATA_TYPE");
            printf("%s: %s %d\n", label, (char*)text, (int)dataType);
        } else {
            printf("%s: %s\n", label, (char*)text);
        }
    }
}

static void Catalogs(void) {
    SQLHSTMT stmt = NewStatement();
    if (STMT_OK(SQLTables(stmt, NULL, 0, NULL, 0, (SQLCHAR*)"odbc3_items", SQL_NTS, (SQLCHAR*)"TABLE", SQL_NTS),
                "SQLTables"))
        PrintColumn(stmt, "table", 3, 0);
    SQLFreeStmt(stmt, SQL_CLOSE);
    if (STMT_OK(SQLColumns(stmt, NULL, 0, NULL, 0, (SQLCHAR*)"odbc3_items", SQL_NTS, NULL, 0), "SQLColumns"))
        PrintColumn(stmt, "column", 4, 5);
    SQLFreeHandle(SQL_HANDLE_STMT, stmt);
}

static void Diagnostics(void) {
    SQLHSTMT stmt = NewStatement();
    SQLCHAR state[6] = "", message[512] = "";
    SQLINTEGER native = 0;
    SQLSMALLINT length = 0, records = 0;
    SQLRETURN rc = SQLExecDirect(stmt, (SQLCHAR*)"SELECT * FROM no_such_table", SQL_NTS);
    printf("diagnostics: rc=%d\n", (int)rc);
    while (SQLGetDiagRec(SQL_HANDLE_STMT, stmt, (SQLSMALLINT)(records + 1), state, &native, message, sizeof message,
                         &length) == SQL_SUCCESS) {
        records++;
        printf("diagnostics: %s %s\n", (char*)state, (char*)message);
    }
    printf("diagnostics: %d record(s)\n", (int)records);
    /* The statement stays usable after its error (no fetch: iODBC sends
     * every fetch of an ODBC 3 application to SQLExtendedFetch). */
    if (ExecDirect(stmt, "UPDATE odbc3_items SET name = 'first' WHERE id = 1")) {
        SQLLEN count = -1;
        STMT_OK(SQLRowCount(stmt, &count), "SQLRowCount of the update");
        printf("diagnostics: then updated %ld\n", (long)count);
    }
    SQLFreeHandle(SQL_HANDLE_STMT, stmt);
}

/* Fetches the whole table in rowsets of size rows: column-wise bound arrays,
 * the rows-fetched count and the row status array. */
static void Scroll(SQLULEN size) {
    SQLHSTMT stmt = NewStatement();
    SQLINTEGER ids[100];
    SQLLEN indicators[100];
    SQLUSMALLINT status[100];
    SQLULEN fetched = 0, i;
    long calls = 0, rows = 0, expected = 1, success = 0, noRow = 0, other = 0;
    int inOrder = 1;
    SQLRETURN rc;

    STMT_OK(SQLSetStmtAttr(stmt, SQL_ATTR_ROW_ARRAY_SIZE, (SQLPOINTER)size, 0), "SQL_ATTR_ROW_ARRAY_SIZE");
    STMT_OK(SQLSetStmtAttr(stmt, SQL_ATTR_ROWS_FETCHED_PTR, &fetched, 0), "SQL_ATTR_ROWS_FETCHED_PTR");
    STMT_OK(SQLSetStmtAttr(stmt, SQL_ATTR_ROW_STATUS_PTR, status, 0), "SQL_ATTR_ROW_STATUS_PTR");
    if (!ExecDirect(stmt, "SELECT id FROM odbc3_items ORDER BY id"))
        goto done;
    STMT_OK(SQLBindCol(stmt, 1, SQL_C_SLONG, ids, 0, indicators), "SQLBindCol");
    for (;;) {
        for (i = 0; i < 100; i++)
            status[i] = 0xEEEE; /* what the fetch does not write stays visible */
        fetched = 9999;
        rc = SQLFetchScroll(stmt, SQL_FETCH_NEXT, 0);
        if (rc == SQL_NO_DATA)
            break;
        if (!STMT_OK(rc, "SQLFetchScroll"))
            goto done;
        calls++;
        if (fetched > size) {
            printf("scroll %lu: rows fetched %lu\n", (unsigned long)size, (unsigned long)fetched);
            failures++;
            break;
        }
        rows += (long)fetched;
        for (i = 0; i < fetched; i++)
            if (ids[i] != expected++)
                inOrder = 0;
        for (i = 0; i < size; i++) {
            if (status[i] == SQL_ROW_SUCCESS)
                success++;
            else if (status[i] == SQL_ROW_NOROW)
                noRow++;
            else
                other++;
        }
    }
    printf("scroll %lu: %ld calls, %ld rows, %s, status %ld success %ld norow %ld other\n", (unsigned long)size, calls,
           rows, inOrder ? "in order" : "OUT OF ORDER", success, noRow, other);
done:
    SQLFreeHandle(SQL_HANDLE_STMT, stmt);
}

int main(int argc, char** argv) {
    int i;
    if (argc < 2) {
        fprintf(stderr, "usage: %s CONNECTION-STRING [rows|catalogs|diagnostics|scroll]...\n", argv[0]);
        return 2;
    }
    if (Setup(argv[1])) {
        for (i = 2; i < argc; i++) {
            if (!strcmp(argv[i], "rows"))
                Rows();
            else if (!strcmp(argv[i], "catalogs"))
                Catalogs();
            else if (!strcmp(argv[i], "diagnostics"))
                Diagnostics();
            else if (!strcmp(argv[i], "scroll")) {
                Scroll(1);
                Scroll(100);
            } else {
                fprintf(stderr, "unknown part %s\n", argv[i]);
                return 2;
            }
        }
        SQLDisconnect(dbc);
    }
    SQLFreeHandle(SQL_HANDLE_DBC, dbc);
    SQLFreeHandle(SQL_HANDLE_ENV, env);
    printf("failed calls: %d\n", failures);
    return failures > 125 ? 125 : failures;
}
