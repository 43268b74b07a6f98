/* End-to-end figures through unixODBC's driver manager: against a vordad this
 * program starts on 127.0.0.1 (a port the kernel picks), on SQLite or on
 * PostgreSQL, or against any data source given as a connection string (the
 * peers bench/run compares with), and the loopback ping-pong they are
 * compared with. One line per figure: "name value unit", then the ratio to
 * the floor. Every loop is bounded and the server is stopped before the
 * program ends. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <malloc.h>
#include <math.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <pthread.h>
#include <signal.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <sql.h>
#include <sqlext.h>

/* The frames of one fetch of a row of the four-column table (INTEGER,
 * VARCHAR(40), NUMERIC(12,2), TIMESTAMP), as they pass on the socket. */
enum { kFetchRequestBytes = 20, kFetchReplyBytes = 102 };

/* The options from the command line together with the run's shared state. main fills the options,
   StartServer fills server, port and conn, and PingPong fills the two floor values that later
   figures divide by. There is no lock: the worker threads only read conn, and on a failure server,
   so whatever they use has to be set before they start. */
static struct {
    const char* vordad;
    const char* driver;
    const char* wrap;     /* a command the server runs under (valgrind), or NULL */
    const char* only;     /* comma-separated figure names, or NULL for all */
    const char* connect;  /* a connection string to measure instead of a vordad */
    const char* postgres; /* vordad runs on this PostgreSQL (libpq conninfo) */
    const char* database; /* vordad's SQLite file, or NULL for one in dir */
    const char* extra;    /* keywords added to vordad's connection string */
    /* Set by --engine postgres, or implied by --postgres. It selects the INSERT text in MakeTable. */
    int pg;               /* the tables are made in PostgreSQL's dialect */
    int reuse;            /* the tables are there already: read, never made */
    long rows;
    long inserts;
    int threads;
    /* The temporary directory from mkdtemp. It holds the ODBC configuration, the server's log and
       error output, and the SQLite file when --database is not given. main removes it at the end
       of a complete run. */
    char dir[256];
    /* What ConnectWith passes to SQLDriverConnect: a copy of connect, or the string StartServer
       builds around the port it read. */
    char conn[512];
    /* The process StartServer forked, or -1 when none is running. Fail and StopServer test it for
       being above 0 because kill with 0 or -1 would signal a whole group of processes. */
    pid_t server;
    int port;
    double floorRate; /* round trips per second */
    /* Microseconds per round trip, the inverse view of floorRate: 40000 round trips a second are
       25 us each. Latency figures divide by this one, rates by the other. */
    double floorUs;
} g = {NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, 0, 0, 100000, 10000, 16, "", "", -1, 0, 0, 0};

/* Seconds from the monotonic clock, so setting the system's time during a run cannot bend a
   figure. Only differences between two calls mean anything. */
static double Now(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (double)t.tv_sec + (double)t.tv_nsec / 1e9;
}

/* Prints the message, stops the server if one is running and exits with 1. It can be called from a
   worker thread, where it ends the whole process too. The temporary directory is not removed, so
   the server's log and error output can still be read afterwards. */
static void Fail(const char* format, ...) {
    va_list args;
    va_start(args, format);
    fprintf(stderr, "e2e_bench: ");
    vfprintf(stderr, format, args);
    fprintf(stderr, "\n");
    va_end(args);
    if (g.server > 0) {
        kill(g.server, SIGTERM);
        waitpid(g.server, NULL, 0);
    }
    exit(1);
}

/* Tells whether a figure was asked for, by looking for its name as a whole entry of the
   comma-separated list. With --only connect_disconnect_driver, a search for connect_disconnect
   does find the text, but the character after it is '_' and not ',' or the end, so it does not
   count. The list is matched literally: a space after a comma hides the name behind it. */
static int Wanted(const char* name) {
    if (!g.only)
        return 1;
    size_t n = strlen(name);
    for (const char* p = g.only; (p = strstr(p, name)) != NULL; p += n)
        if ((p == g.only || p[-1] == ',') && (p[n] == ',' || p[n] == 0))
            return 1;
    return 0;
}

static void Figure(const char* name, double value, const char* unit, const char* against, double ratio) {
    if (against && isfinite(ratio)) /* not when its floor was never measured */
        printf("%-28s %12.1f %-8s  %6.3f %s\n", name, value, unit, ratio, against);
    else
        printf("%-28s %12.1f %s\n", name, value, unit);
    fflush(stdout);
}

/* ---- the floor: blocking ping-pong of fetch-sized frames on loopback ---- */

static int ReadAll(int fd, char* p, size_t n) {
    /* TCP is a stream, so a frame may arrive in pieces: a 102-byte reply can come as 60 and then
       42 bytes. The loop goes on until n bytes are there. End of stream and errors both return 0,
       even with part of the frame read. */
    while (n > 0) {
        ssize_t r = recv(fd, p, n, 0);
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0)
            return 0;
        p += r;
        n -= (size_t)r;
    }
    return 1;
}

static void NoDelay(int fd) {
    /* With Nagle's algorithm on, a small frame can be held back until earlier data is
       acknowledged, and the ping-pong would then measure that delay instead of the round trip. */
    int on = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

/* The answering side of the ping-pong: it accepts one connection and sends a fetch-sized reply for
   each complete request. It ends when ReadAll reports that PingPong closed its end. The argument
   points at a local variable of PingPong, which stays valid because PingPong joins this thread
   before it returns. */
static void* Echo(void* arg) {
    int listener = *(int*)arg;
    int fd = accept(listener, NULL, NULL);
    if (fd < 0)
        return NULL;
    NoDelay(fd);
    char request[kFetchRequestBytes], reply[kFetchReplyBytes];
    memset(reply, 7, sizeof reply);
    while (ReadAll(fd, request, sizeof request))
        if (send(fd, reply, sizeof reply, MSG_NOSIGNAL) != (ssize_t)sizeof reply)
            break;
    close(fd);
    return NULL;
}

/* Times count round trips against the Echo thread and stores the result in floorUs and floorRate.
   It has to run before the figures that are divided by them. */
static void PingPong(long count) {
    int listener = socket(AF_INET, SOCK_STREAM, 0);
    struct sockaddr_in a = {0};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof a;
    /* The port is left at 0 in the bind, so the kernel picks a free one. getsockname then writes
       the chosen port back into a, which the connect below uses. */
    if (listener < 0 || bind(listener, (struct sockaddr*)&a, sizeof a) != 0 || listen(listener, 1) != 0 ||
        getsockname(listener, (struct sockaddr*)&a, &size) != 0)
        Fail("ping-pong listener: %s", strerror(errno));
    pthread_t thread;
    pthread_create(&thread, NULL, Echo, &listener);
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (connect(fd, (struct sockaddr*)&a, sizeof a) != 0)
        Fail("ping-pong connect: %s", strerror(errno));
    NoDelay(fd);
    char request[kFetchRequestBytes], reply[kFetchReplyBytes];
    memset(request, 3, sizeof request);
    double start = 0;
    /* For a count of 50000 the index runs from -5000 to 49999. The clock starts when it reaches 0,
       so the first 5000 trips are made but not counted. */
    for (long i = -count / 10; i < count; ++i) { /* a tenth to warm up */
        if (i == 0)
            start = Now();
        if (send(fd, request, sizeof request, MSG_NOSIGNAL) != (ssize_t)sizeof request ||
            !ReadAll(fd, reply, sizeof reply))
            Fail("ping-pong broke off");
    }
    double seconds = Now() - start;
    /* Closing this end makes Echo's read fail and its loop finish. Were the join to come first,
       both sides would wait for each other forever. */
    close(fd);
    pthread_join(thread, NULL);
    close(listener);
    g.floorRate = (double)count / seconds;
    g.floorUs = seconds * 1e6 / (double)count;
    Figure("pingpong_round_trip", g.floorUs, "us", NULL, 0);
    Figure("pingpong_rate", g.floorRate, "rt/s", NULL, 0);
}

/* ---- the server ---- */

/* more: options added to vordad's command line (NULL-terminated), or NULL. */
static void StartServerWith(const char* const* more) {
    char database[300], log[300];
    if (g.database)
        snprintf(database, sizeof database, "%s", g.database);
    else
        snprintf(database, sizeof database, "%s/bench.db", g.dir);
    snprintf(log, sizeof log, "%s/vordad.log", g.dir);
    int out[2];
    if (pipe(out) != 0)
        Fail("pipe: %s", strerror(errno));
    char errors[300];
    snprintf(errors, sizeof errors, "%s/vordad.err", g.dir);
    g.server = fork();
    if (g.server == 0) {
        /* PostgreSQL's notices (DROP TABLE IF EXISTS) land there, not among the figures. */
        int err = open(errors, O_WRONLY | O_CREAT | O_APPEND, 0600);
        if (err >= 0) {
            dup2(err, STDERR_FILENO);
            close(err);
        }
        dup2(out[1], STDOUT_FILENO);
        close(out[0]);
        close(out[1]);
        char* args[40];
        int n = 0;
        char wrap[512] = "";
        if (g.wrap) {
            snprintf(wrap, sizeof wrap, "%s", g.wrap);
            for (char* w = strtok(wrap, " "); w && n < 30; w = strtok(NULL, " "))
                args[n++] = w;
        }
        const char* rest[] = {g.vordad, "--listen", "127.0.0.1", "--port", "0", "--log", log};
        for (size_t i = 0; i < sizeof rest / sizeof rest[0]; ++i)
            args[n++] = (char*)rest[i];
        args[n++] = g.postgres ? "--postgres" : "--database";
        args[n++] = g.postgres ? (char*)g.postgres : database;
        if (g.postgres)
            args[n++] = (char*)"--vordad-logins"; /* the bench's logins are trusted loopback ones */
        for (; more && *more && n < 39; ++more)
            args[n++] = (char*)*more;
        args[n] = NULL;
        execvp(args[0], args);
        _exit(127);
    }
    close(out[1]);
    FILE* f = fdopen(out[0], "r");
    char line[256];
    while (f && fgets(line, sizeof line, f)) {
        const char* at = strstr(line, "listening on ");
        const char* colon = at ? strrchr(at, ':') : NULL;
        if (colon) {
            g.port = atoi(colon + 1);
            break;
        }
    }
    if (g.port <= 0) {
        char command[400];
        snprintf(command, sizeof command, "tail -n 5 '%s' >&2", errors);
        if (system(command) != 0)
            fprintf(stderr, "e2e_bench: no output from vordad\n");
        Fail("vordad did not start");
    }
    snprintf(g.conn, sizeof g.conn,
             "DRIVER={VORDOBENCH};ServerDSN=bench;Server=127.0.0.1;Service=%d;UID=bench;PWD=bench%s%s", g.port,
             g.extra ? ";" : "", g.extra ? g.extra : "");
}

static void StartServer(void) { StartServerWith(NULL); }

static void StopServer(void) {
    /* Does nothing when no server runs, so main can call it after a --connect run too. Setting
       server back to -1 keeps a later Fail from signalling a process id that has been reaped. */
    if (g.server <= 0)
        return;
    kill(g.server, SIGTERM);
    waitpid(g.server, NULL, 0);
    g.server = -1;
}

/* A field of a /proc status file in KiB, or -1. */
static long StatusField(const char* path, const char* field) {
    char line[256];
    FILE* f = fopen(path, "r");
    long kib = -1;
    while (f && fgets(line, sizeof line, f))
        if (strncmp(line, field, strlen(field)) == 0)
            kib = atol(line + strlen(field) + 1);
    if (f)
        fclose(f);
    return kib;
}

/* Reads the status of the process that was forked. It must be called while the server is alive,
   since the /proc entry goes away with the process. Under a wrapper that starts vordad as a child
   instead of becoming it, the numbers are the wrapper's. */
static long ServerMemory(const char* field) {
    char path[64];
    snprintf(path, sizeof path, "/proc/%d/status", (int)g.server);
    return StatusField(path, field);
}

/* ---- ODBC helpers ---- */

static SQLHENV env;

/* The ODBC calls the figures make: the driver manager's, or the driver's own
 * entry points, loaded beside the driver manager's use of the same library,
 * for the figures taken without the driver manager. */
struct Calls {
    SQLRETURN (*allocEnv)(SQLHENV*);
    SQLRETURN (*allocConnect)(SQLHENV, SQLHDBC*);
    SQLRETURN(*driverConnect)
    (SQLHDBC, SQLHWND, SQLCHAR*, SQLSMALLINT, SQLCHAR*, SQLSMALLINT, SQLSMALLINT*, SQLUSMALLINT);
    SQLRETURN (*disconnect)(SQLHDBC);
    SQLRETURN (*freeConnect)(SQLHDBC);
    SQLRETURN (*freeEnv)(SQLHENV);
    SQLRETURN (*allocStmt)(SQLHDBC, SQLHSTMT*);
    SQLRETURN (*execDirect)(SQLHSTMT, SQLCHAR*, SQLINTEGER);
    SQLRETURN (*bindCol)(SQLHSTMT, SQLUSMALLINT, SQLSMALLINT, SQLPOINTER, SQLLEN, SQLLEN*);
    SQLRETURN (*fetch)(SQLHSTMT);
    SQLRETURN (*getData)(SQLHSTMT, SQLUSMALLINT, SQLSMALLINT, SQLPOINTER, SQLLEN, SQLLEN*);
    SQLRETURN (*freeStmt)(SQLHSTMT, SQLUSMALLINT);
    SQLRETURN (*error)(SQLHENV, SQLHDBC, SQLHSTMT, SQLCHAR*, SQLINTEGER*, SQLCHAR*, SQLSMALLINT, SQLSMALLINT*);
};
static const struct Calls dm = {
    SQLAllocEnv,   SQLAllocConnect, SQLDriverConnect, SQLDisconnect, SQLFreeConnect, SQLFreeEnv, SQLAllocStmt,
    SQLExecDirect, SQLBindCol,      SQLFetch,         SQLGetData,    SQLFreeStmt,    SQLError,
};
static struct Calls direct;
static void* directLib;

static void LoadDriver(void) {
    if (directLib)
        return;
    directLib = dlopen(g.driver, RTLD_NOW | RTLD_LOCAL);
    if (!directLib)
        Fail("cannot load %s: %s", g.driver, dlerror());
    /* POSIX lets a function pointer be stored through a void* this way. */
    struct {
        const char* name;
        void* slot;
    } names[] = {
        {"SQLAllocEnv", &direct.allocEnv},
        {"SQLAllocConnect", &direct.allocConnect},
        {"SQLDriverConnect", &direct.driverConnect},
        {"SQLDisconnect", &direct.disconnect},
        {"SQLFreeConnect", &direct.freeConnect},
        {"SQLFreeEnv", &direct.freeEnv},
        {"SQLAllocStmt", &direct.allocStmt},
        {"SQLExecDirect", &direct.execDirect},
        {"SQLBindCol", &direct.bindCol},
        {"SQLFetch", &direct.fetch},
        {"SQLGetData", &direct.getData},
        {"SQLFreeStmt", &direct.freeStmt},
        {"SQLError", &direct.error},
    };
    for (size_t k = 0; k < sizeof names / sizeof names[0]; ++k) {
        void* f = dlsym(directLib, names[k].name);
        if (!f)
            Fail("the driver lacks %s", names[k].name);
        memcpy(names[k].slot, &f, sizeof f);
    }
}

/* Returns on success, with or without information, and ends the program on anything else. That
   includes SQL_NO_DATA_FOUND, so a fetch that may legitimately reach the end has to be tested by
   its caller first. The handle must come from the same table c that made the failed call. */
static void CheckWith(const struct Calls* c, SQLRETURN rc, SQLSMALLINT type, SQLHANDLE h, const char* what) {
    if (rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO)
        return;
    SQLCHAR state[6] = "", text[512] = "";
    SQLINTEGER native = 0;
    SQLSMALLINT length = 0;
    /* SQLError reports on the one handle that is given, so type decides which of the three places
       h goes into and the other two stay null. */
    c->error(type == SQL_HANDLE_ENV ? h : SQL_NULL_HENV, type == SQL_HANDLE_DBC ? h : SQL_NULL_HDBC,
             type == SQL_HANDLE_STMT ? h : SQL_NULL_HSTMT, state, &native, text, sizeof text, &length);
    Fail("%s failed (%d): %s %s", what, (int)rc, state, text);
}

static void Check(SQLRETURN rc, SQLSMALLINT type, SQLHANDLE h, const char* what) { CheckWith(&dm, rc, type, h, what); }

static SQLHDBC ConnectTo(const struct Calls* c, SQLHENV henv, const char* text) {
    SQLHDBC dbc;
    CheckWith(c, c->allocConnect(henv, &dbc), SQL_HANDLE_ENV, henv, "SQLAllocConnect");
    SQLCHAR out[512];
    SQLSMALLINT outLength;
    CheckWith(c, c->driverConnect(dbc, NULL, (SQLCHAR*)text, SQL_NTS, out, sizeof out, &outLength, SQL_DRIVER_NOPROMPT),
              SQL_HANDLE_DBC, dbc, "SQLDriverConnect");
    return dbc;
}

static SQLHDBC ConnectWith(const struct Calls* c, SQLHENV henv) { return ConnectTo(c, henv, g.conn); }

static void DisconnectWith(const struct Calls* c, SQLHDBC dbc) {
    /* The order is ODBC's: a connection handle can be freed only after it has been disconnected. */
    CheckWith(c, c->disconnect(dbc), SQL_HANDLE_DBC, dbc, "SQLDisconnect");
    c->freeConnect(dbc);
}

static SQLHDBC Connect(void) { return ConnectWith(&dm, env); }

static void Disconnect(SQLHDBC dbc) { DisconnectWith(&dm, dbc); }

/* Runs one statement on a handle of its own and discards any result. The SQL text doubles as the
   description in the error message. It is passed as an argument and not as the format, so percent
   signs in it do no harm. */
static void Exec(SQLHDBC dbc, const char* sql) {
    SQLHSTMT stmt;
    Check(SQLAllocStmt(dbc, &stmt), SQL_HANDLE_DBC, dbc, "SQLAllocStmt");
    Check(SQLExecDirect(stmt, (SQLCHAR*)sql, SQL_NTS), SQL_HANDLE_STMT, stmt, sql);
    SQLFreeStmt(stmt, SQL_DROP);
}

/* A table of the four-column rows, filled on the server in one statement. */
static void MakeTable(SQLHDBC dbc, const char* name, long rows) {
    char sql[600];
    snprintf(sql, sizeof sql, "DROP TABLE IF EXISTS %s", name);
    Exec(dbc, sql);
    snprintf(sql, sizeof sql, "CREATE TABLE %s (i INTEGER, v VARCHAR(40), n NUMERIC(12,2), t TIMESTAMP)", name);
    Exec(dbc, sql);
    if (g.pg)
        snprintf(sql, sizeof sql,
                 "INSERT INTO %s SELECT x, 'row ' || lpad(x::text, 8, '0') || ' of the benchmark table', "
                 "x * 1.25 + 0.01, TIMESTAMP '2024-05-06 07:08:09' FROM generate_series(1, %ld) AS c(x)",
                 name, rows);
    else
        snprintf(sql, sizeof sql,
                 "INSERT INTO %s WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < %ld) "
                 "SELECT x, printf('row %%08d of the benchmark table', x), x * 1.25 + 0.01, "
                 "'2024-05-06 07:08:09' FROM c",
                 name, rows);
    Exec(dbc, sql);
}

/* Buffers for one row of the four-column table. v holds the 40 characters of the column and a
   terminating zero. n has room for a sign, ten digits, the point and two decimals, 14 characters
   in all, and the zero. The last line holds the length or null indicators. */
struct Row {
    SQLINTEGER i;
    SQLCHAR v[41];
    SQLCHAR n[20];
    TIMESTAMP_STRUCT t;
    SQLLEN li, lv, ln, lt;
};

/* Fetches every row of the table, through the driver manager or straight
 * into the driver; returns the row count. */
static long FetchAllWith(const struct Calls* c, SQLHDBC dbc, const char* table, int bound) {
    SQLHSTMT stmt;
    char sql[128];
    snprintf(sql, sizeof sql, "SELECT i, v, n, t FROM %s", table);
    CheckWith(c, c->allocStmt(dbc, &stmt), SQL_HANDLE_DBC, dbc, "SQLAllocStmt");
    CheckWith(c, c->execDirect(stmt, (SQLCHAR*)sql, SQL_NTS), SQL_HANDLE_STMT, stmt, "SELECT");
    struct Row r;
    if (bound) {
        c->bindCol(stmt, 1, SQL_C_LONG, &r.i, 0, &r.li);
        c->bindCol(stmt, 2, SQL_C_CHAR, r.v, sizeof r.v, &r.lv);
        c->bindCol(stmt, 3, SQL_C_CHAR, r.n, sizeof r.n, &r.ln);
        c->bindCol(stmt, 4, SQL_C_TIMESTAMP, &r.t, sizeof r.t, &r.lt);
    }
    long count = 0;
    SQLRETURN rc;
    while ((rc = c->fetch(stmt)) == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO) {
        if (!bound) {
            c->getData(stmt, 1, SQL_C_LONG, &r.i, 0, &r.li);
            c->getData(stmt, 2, SQL_C_CHAR, r.v, sizeof r.v, &r.lv);
            c->getData(stmt, 3, SQL_C_CHAR, r.n, sizeof r.n, &r.ln);
            c->getData(stmt, 4, SQL_C_TIMESTAMP, &r.t, sizeof r.t, &r.lt);
        }
        if (r.i != count + 1)
            Fail("row %ld came back as %d", count + 1, (int)r.i);
        ++count;
    }
    if (rc != SQL_NO_DATA_FOUND)
        CheckWith(c, rc, SQL_HANDLE_STMT, stmt, "SQLFetch");
    c->freeStmt(stmt, SQL_DROP);
    return count;
}

static long FetchAll(SQLHDBC dbc, const char* table, int bound) { return FetchAllWith(&dm, dbc, table, bound); }

/* ---- the figures ---- */

/* Connect and disconnect, through the driver manager or straight into the
 * driver. Through the driver manager the figure includes its share: at every
 * connect it looks up each ODBC function by name in the library, ODBC 3 and
 * wide names included, and the misses are costly. */
static void ConnectFigure(const struct Calls* c, SQLHENV henv, const char* name) {
    const int n = 200;
    double start = 0;
    /* The index runs from -20 to 199, so 20 connects are made before the clock starts and 200 are
       averaged. */
    for (int k = -n / 10; k < n; ++k) { /* the first ones load the driver */
        if (k == 0)
            start = Now();
        DisconnectWith(c, ConnectWith(c, henv));
    }
    double us = (Now() - start) * 1e6 / n;
    /* With a round trip of 25 us the yardstick is 4 * 25 + 300 = 400 us, and a connect that takes
       600 us is shown as 1.500. */
    Figure(name, us, "us", "of 4 rt + 300us", us / (4 * g.floorUs + 300));
}

/* A one-row query run again and again on one statement: execute, bind,
 * fetch the row, see the end, close. */
static void OneRowFigure(SQLHDBC dbc, const char* name, const char* sql, SQLINTEGER expected, int floorTrips) {
    const int n = 2000;
    SQLHSTMT stmt;
    Check(SQLAllocStmt(dbc, &stmt), SQL_HANDLE_DBC, dbc, "SQLAllocStmt");
    double start = 0;
    for (int k = -n / 10; k < n; ++k) {
        if (k == 0)
            start = Now();
        /* Cleared in every round, so a fetch that stores nothing cannot pass on the value left by
           the round before. */
        SQLINTEGER value = 0;
        SQLLEN length;
        Check(SQLExecDirect(stmt, (SQLCHAR*)sql, SQL_NTS), SQL_HANDLE_STMT, stmt, sql);
        SQLBindCol(stmt, 1, SQL_C_LONG, &value, 0, &length);
        /* The second fetch is part of the measured work: it has to report the end of the result,
           which also proves that there was exactly one row. */
        if (SQLFetch(stmt) != SQL_SUCCESS || value != expected || SQLFetch(stmt) != SQL_NO_DATA_FOUND)
            Fail("%s did not give its row", sql);
        /* SQL_CLOSE ends the cursor but keeps the statement, which the next SQLExecDirect uses
           again. Without it that call would find a cursor still open. */
        SQLFreeStmt(stmt, SQL_CLOSE);
    }
    double us = (Now() - start) * 1e6 / n;
    SQLFreeStmt(stmt, SQL_DROP);
    char against[32];
    snprintf(against, sizeof against, "of %d rt", floorTrips);
    /* The time is set against floorTrips round trips. With a floor of 25 us and 5 trips that is
       125 us, so 250 us gives 2.000. */
    Figure(name, us, "us", against, us / (floorTrips * g.floorUs));
}

/* From the execute of the whole table's query to its first row, the best of
 * a few: a driver that reads the whole result at execute pays for it here. */
static void FirstRowFigure(SQLHDBC dbc) {
    double best = 1e30;
    for (int k = 0; k < 5; ++k) {
        SQLHSTMT stmt;
        Check(SQLAllocStmt(dbc, &stmt), SQL_HANDLE_DBC, dbc, "SQLAllocStmt");
        SQLINTEGER value = 0;
        SQLLEN length;
        double start = Now();
        Check(SQLExecDirect(stmt, (SQLCHAR*)"SELECT i, v, n, t FROM bench4", SQL_NTS), SQL_HANDLE_STMT, stmt, "SELECT");
        SQLBindCol(stmt, 1, SQL_C_LONG, &value, 0, &length);
        Check(SQLFetch(stmt), SQL_HANDLE_STMT, stmt, "SQLFetch");
        /* The time is taken before the statement is dropped, so whatever the driver does to
           abandon the unread rows is not part of the figure. */
        double us = (Now() - start) * 1e6;
        if (value != 1)
            Fail("the first row came back as %d", (int)value);
        SQLFreeStmt(stmt, SQL_DROP);
        if (us < best)
            best = us;
    }
    Figure("first_row", best, "us", "of 1 rt", best / g.floorUs);
}

static long SelfStatus(const char* field) { return StatusField("/proc/self/status", field); }

/* This process's peak resident memory above what it held before one bound
 * fetch of the whole table: the driver's buffers (and the driver manager's)
 * for the result. Runs before any other figure has grown the heap. */
static void FetchMemoryFigure(SQLHDBC dbc) {
    FILE* f = fopen("/proc/self/clear_refs", "w"); /* "5" resets the peak to now */
    int reset = f && fputs("5", f) >= 0;
    /* fputs only fills stdio's buffer and the write itself happens in fclose, so a refusal by the
       kernel shows up there. */
    if (f && fclose(f) != 0)
        reset = 0;
    if (!reset) {
        Figure("fetch_peak_memory", 0, "unavailable (no /proc/self/clear_refs)", NULL, 0);
        return;
    }
    /* Read after the reset, when peak and current size are about equal. If this gives 9000 and the
       peak after the fetch is 9600, the figure is 600 KiB. */
    long before = SelfStatus("VmRSS:");
    FetchAll(dbc, "bench4", 1);
    long peak = SelfStatus("VmHWM:");
    Figure("fetch_peak_memory", (double)(peak - before), "KiB", NULL, 0);
}

/* Rows per second over the whole of FetchAll, from allocating the statement to dropping it. The
   ratio compares rows with round trips: at 400000 rows/s and a floor of 40000 it is 10, so ten
   rows came in the time of one trip. */
static void FetchFigure(SQLHDBC dbc, const char* name, int bound) {
    double start = Now();
    long rows = FetchAll(dbc, "bench4", bound);
    double rate = (double)rows / (Now() - start);
    /* The table must hold exactly g.rows rows. With --reuse this means that --rows has to repeat
       the number the table was made with. */
    if (rows != g.rows)
        Fail("%s fetched %ld of %ld rows", name, rows, g.rows);
    Figure(name, rate, "rows/s", "of floor", rate / g.floorRate);
}

/* The prepared inserts' rate; 0 when the server does not serve transactions. */
static double InsertRate(SQLHDBC dbc, int inTransaction) {
    Exec(dbc, "DROP TABLE IF EXISTS target4");
    Exec(dbc, "CREATE TABLE target4 (i INTEGER, v VARCHAR(40), n NUMERIC(12,2), t TIMESTAMP)");
    if (inTransaction && SQLSetConnectOption(dbc, SQL_AUTOCOMMIT, SQL_AUTOCOMMIT_OFF) != SQL_SUCCESS)
        return 0;
    SQLHSTMT stmt;
    Check(SQLAllocStmt(dbc, &stmt), SQL_HANDLE_DBC, dbc, "SQLAllocStmt");
    Check(SQLPrepare(stmt, (SQLCHAR*)"INSERT INTO target4 VALUES (?, ?, ?, ?)", SQL_NTS), SQL_HANDLE_STMT, stmt,
          "SQLPrepare");
    struct Row r;
    SQLLEN textLength = SQL_NTS;
    r.li = r.lt = 0;
    r.ln = SQL_NTS;
    SQLBindParameter(stmt, 1, SQL_PARAM_INPUT, SQL_C_LONG, SQL_INTEGER, 0, 0, &r.i, 0, NULL);
    SQLBindParameter(stmt, 2, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, 40, 0, r.v, sizeof r.v, &textLength);
    SQLBindParameter(stmt, 3, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_NUMERIC, 12, 2, r.n, sizeof r.n, &r.ln);
    SQLBindParameter(stmt, 4, SQL_PARAM_INPUT, SQL_C_TIMESTAMP, SQL_TIMESTAMP, 19, 0, &r.t, 0, NULL);
    memset(&r.t, 0, sizeof r.t);
    r.t.year = 2024;
    r.t.month = 5;
    r.t.day = 6;
    double start = Now();
    for (long k = 0; k < g.inserts; ++k) {
        r.i = (SQLINTEGER)k;
        snprintf((char*)r.v, sizeof r.v, "row %08d of the benchmark table", (int)(k % 100000000));
        snprintf((char*)r.n, sizeof r.n, "%d.25", (int)(k % 100000000));
        Check(SQLExecute(stmt), SQL_HANDLE_STMT, stmt, "SQLExecute");
    }
    if (inTransaction)
        Check(SQLTransact(SQL_NULL_HENV, dbc, SQL_COMMIT), SQL_HANDLE_DBC, dbc, "SQLTransact");
    double rate = (double)g.inserts / (Now() - start);
    SQLFreeStmt(stmt, SQL_DROP);
    if (inTransaction)
        SQLSetConnectOption(dbc, SQL_AUTOCOMMIT, SQL_AUTOCOMMIT_ON);
    return rate;
}

/* Returns 0 when the server does not serve transactions. */
static int InsertFigure(SQLHDBC dbc, const char* name, int inTransaction) {
    double rate = InsertRate(dbc, inTransaction);
    if (rate == 0) {
        Figure(name, 0, "pending (SQL_AUTOCOMMIT off refused)", NULL, 0);
        return 0;
    }
    Figure(name, rate, "rows/s", "of floor", rate / g.floorRate);
    return 1;
}

/* The inserts in one transaction with the savepoint of each statement
 * (vordad's default on PostgreSQL) and without it (a second vordad on the
 * same database with --statement-rollback off), best of five rounds each,
 * alternating which goes first: the savepoint's cost is the first's ratio
 * to the second. */
static void StatementRollbackFigure(SQLHDBC dbc) {
    pid_t first = g.server;
    int firstPort = g.port;
    char firstConn[sizeof g.conn];
    memcpy(firstConn, g.conn, sizeof firstConn);
    const char* off[] = {"--statement-rollback", "off", NULL};
    StartServerWith(off);
    pid_t second = g.server;
    SQLHDBC without = Connect();
    g.server = first;
    g.port = firstPort;
    memcpy(g.conn, firstConn, sizeof g.conn);
    double bestWith = 0, bestWithout = 0;
    for (int round = 0; round < 10; ++round) {
        int with = (round & 1) == 0;
        double r = InsertRate(with ? dbc : without, 1);
        if (with)
            bestWith = r > bestWith ? r : bestWith;
        else
            bestWithout = r > bestWithout ? r : bestWithout;
    }
    Disconnect(without);
    kill(second, SIGTERM);
    waitpid(second, NULL, 0);
    Figure("insert_transaction_no_savepoint", bestWithout, "rows/s", "of floor", bestWithout / g.floorRate);
    Figure("insert_transaction_savepoint", bestWith, "rows/s", "of floor", bestWith / g.floorRate);
}

/* The inserts as one execute of a parameter array (SQLParamOptions), the
 * arrays bound column by column, in autocommit. */
static void InsertArrayFigure(SQLHDBC dbc) {
    Exec(dbc, "DROP TABLE IF EXISTS target4");
    Exec(dbc, "CREATE TABLE target4 (i INTEGER, v VARCHAR(40), n NUMERIC(12,2), t TIMESTAMP)");
    size_t n = (size_t)g.inserts;
    SQLINTEGER* is = calloc(n, sizeof *is);
    /* One block of n rows with 41 bytes each, so parameter set k has its text at byte 41 * k. The
       driver learns this stride from the buffer length given when binding. The amounts work the
       same way with 20 bytes. */
    SQLCHAR(*vs)[41] = calloc(n, sizeof *vs);
    SQLCHAR(*ns)[20] = calloc(n, sizeof *ns);
    TIMESTAMP_STRUCT* ts = calloc(n, sizeof *ts);
    SQLLEN* lengths = calloc(n, sizeof *lengths);
    if (!is || !vs || !ns || !ts || !lengths)
        Fail("out of memory for %ld parameter sets", g.inserts);
    for (size_t k = 0; k < n; ++k) {
        is[k] = (SQLINTEGER)k;
        snprintf((char*)vs[k], sizeof vs[k], "row %08d of the benchmark table", (int)(k % 100000000));
        snprintf((char*)ns[k], sizeof ns[k], "%d.25", (int)(k % 100000000));
        ts[k].year = 2024;
        ts[k].month = 5;
        ts[k].day = 6;
        /* One indicator array serves both text columns, since every string in them is
           zero-terminated. */
        lengths[k] = SQL_NTS;
    }
    SQLHSTMT stmt;
    Check(SQLAllocStmt(dbc, &stmt), SQL_HANDLE_DBC, dbc, "SQLAllocStmt");
    Check(SQLPrepare(stmt, (SQLCHAR*)"INSERT INTO target4 VALUES (?, ?, ?, ?)", SQL_NTS), SQL_HANDLE_STMT, stmt,
          "SQLPrepare");
    SQLULEN done = 0;
    /* Sets how many parameter sets the next execute takes. The driver keeps the address of done,
       so the variable must live as long as the statement does. */
    SQLRETURN rc = SQLParamOptions(stmt, n, &done);
    if (rc != SQL_SUCCESS && rc != SQL_SUCCESS_WITH_INFO) {
        Figure("insert_array", 0, "pending (SQLParamOptions refused)", NULL, 0);
    } else {
        SQLBindParameter(stmt, 1, SQL_PARAM_INPUT, SQL_C_LONG, SQL_INTEGER, 0, 0, is, 0, NULL);
        SQLBindParameter(stmt, 2, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, 40, 0, vs, sizeof vs[0], lengths);
        SQLBindParameter(stmt, 3, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_NUMERIC, 12, 2, ns, sizeof ns[0], lengths);
        SQLBindParameter(stmt, 4, SQL_PARAM_INPUT, SQL_C_TIMESTAMP, SQL_TIMESTAMP, 19, 0, ts, 0, NULL);
        /* Only the execute is timed. The values were formatted beforehand, while InsertFigure
           formats each row inside its loop, which matters when the two rates are compared. */
        double start = Now();
        Check(SQLExecute(stmt), SQL_HANDLE_STMT, stmt, "SQLExecute of the array");
        double rate = (double)g.inserts / (Now() - start);
        /* A new statement is used for the count because the old one still carries the array size
           and the bound arrays. */
        SQLFreeStmt(stmt, SQL_DROP);
        Check(SQLAllocStmt(dbc, &stmt), SQL_HANDLE_DBC, dbc, "SQLAllocStmt");
        SQLINTEGER count = 0;
        SQLLEN length;
        Check(SQLExecDirect(stmt, (SQLCHAR*)"SELECT COUNT(*) FROM target4", SQL_NTS), SQL_HANDLE_STMT, stmt, "COUNT");
        SQLBindCol(stmt, 1, SQL_C_LONG, &count, 0, &length);
        Check(SQLFetch(stmt), SQL_HANDLE_STMT, stmt, "SQLFetch COUNT");
        /* Checked against the table itself, so an execute that reports success but stores only
           some of the sets does not yield a rate. */
        if (count != (SQLINTEGER)g.inserts)
            Fail("the array inserted %d of %ld rows", (int)count, g.inserts);
        Figure("insert_array", rate, "rows/s", "of floor", rate / g.floorRate);
    }
    /* Drops the count's statement, or the prepared one if the array was refused. It comes before
       the frees because a statement may still be bound to those arrays. */
    SQLFreeStmt(stmt, SQL_DROP);
    free(is);
    free(vs);
    free(ns);
    free(ts);
    free(lengths);
}

struct Worker {
    pthread_t thread;
    const struct Calls* calls;
    SQLHENV henv;
    const char* conn;  /* NULL: g.conn */
    const char* table; /* NULL: bench4c */
    long rows;
};

static void* FetchWorker(void* arg) {
    struct Worker* w = arg;
    SQLHDBC dbc = ConnectTo(w->calls, w->henv, w->conn ? w->conn : g.conn);
    w->rows = FetchAllWith(w->calls, dbc, w->table ? w->table : "bench4c", 1);
    DisconnectWith(w->calls, dbc);
    return NULL;
}

/* The CPU seconds process pid ("self" for this one) has used so far, from
 * utime and stime of /proc/PID/stat; 0 when unreadable. */
static double CpuSeconds(const char* pid) {
    char path[64], line[1024];
    snprintf(path, sizeof path, "/proc/%s/stat", pid);
    FILE* f = fopen(path, "r");
    if (!f)
        return 0;
    size_t n = fread(line, 1, sizeof line - 1, f);
    fclose(f);
    line[n] = 0;
    const char* p = strrchr(line, ')'); /* the name may hold blanks */
    unsigned long utime = 0, stime = 0;
    if (!p || sscanf(p + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %lu %lu", &utime, &stime) != 2)
        return 0;
    return (double)(utime + stime) / (double)sysconf(_SC_CLK_TCK);
}

/* One connection's bound fetch of its table, then g.threads connections'
 * at once, through the driver manager or (suffix "_driver") straight into
 * the driver, which shows what the driver manager's own locks cost. */
static void ConcurrentFigure(const struct Calls* c, SQLHENV henv, const char* suffix) {
    long perThread = g.rows / 4;
    struct Worker single = {.calls = c, .henv = henv};
    double start = Now();
    FetchWorker(&single);
    double one = (double)single.rows / (Now() - start);
    struct Worker* workers = calloc((size_t)g.threads, sizeof *workers);
    char server[32];
    snprintf(server, sizeof server, "%d", (int)g.server);
    double client0 = CpuSeconds("self"), server0 = g.connect ? 0 : CpuSeconds(server);
    start = Now();
    for (int k = 0; k < g.threads; ++k) {
        workers[k].calls = c;
        workers[k].henv = henv;
        pthread_create(&workers[k].thread, NULL, FetchWorker, &workers[k]);
    }
    long total = 0;
    for (int k = 0; k < g.threads; ++k) {
        pthread_join(workers[k].thread, NULL);
        total += workers[k].rows;
    }
    double seconds = Now() - start;
    double rate = (double)total / seconds;
    double clientCores = (CpuSeconds("self") - client0) / seconds;
    double serverCores = g.connect ? 0 : (CpuSeconds(server) - server0) / seconds;
    free(workers);
    if (total != perThread * g.threads)
        Fail("the concurrent fetch read %ld rows", total);
    char name[64];
    snprintf(name, sizeof name, "fetch_one_connection%s", suffix);
    Figure(name, one, "rows/s", "of floor", one / g.floorRate);
    snprintf(name, sizeof name, "fetch_concurrent_%d%s", g.threads, suffix);
    Figure(name, rate, "rows/s", "of floor", rate / g.floorRate);
    snprintf(name, sizeof name, "concurrent_speedup%s", suffix);
    printf("%-28s %12.2f x (on %ld cores)\n", name, rate / one, sysconf(_SC_NPROCESSORS_ONLN));
    /* What the concurrent fetch kept busy: the speedup is bounded by the
     * cores the client and vordad need together. */
    snprintf(name, sizeof name, "concurrent_cpu_client%s", suffix);
    Figure(name, clientCores, "cores", NULL, 0);
    if (!g.connect) {
        snprintf(name, sizeof name, "concurrent_cpu_vordad%s", suffix);
        Figure(name, serverCores, "cores", NULL, 0);
    }
}

/* The rows per second of n connections reading their cursors of bench4 at
 * once, connection k through conns[k % 2]. */
static double SpreadRate(int n, const char* conns[2]) {
    struct Worker* workers = calloc((size_t)n, sizeof *workers);
    double start = Now();
    for (int k = 0; k < n; ++k) {
        workers[k].calls = &dm;
        workers[k].henv = env;
        workers[k].conn = conns[k % 2];
        workers[k].table = "bench4";
        pthread_create(&workers[k].thread, NULL, FetchWorker, &workers[k]);
    }
    long total = 0;
    for (int k = 0; k < n; ++k) {
        pthread_join(workers[k].thread, NULL);
        total += workers[k].rows;
    }
    double seconds = Now() - start;
    free(workers);
    if (total != g.rows * n)
        Fail("the spread fetch read %ld rows", total);
    return (double)total / seconds;
}

/* 64 connections through one vordad, then split 32/32 between it and a
 * second vordad on the same PostgreSQL: what a second server adds when
 * the first is the bound. Best of two rounds each, alternating. */
static void TwoServerFigure(void) {
    enum { kConnections = 64 };
    pid_t first = g.server;
    int firstPort = g.port;
    char firstConn[sizeof g.conn], secondConn[sizeof g.conn];
    memcpy(firstConn, g.conn, sizeof firstConn);
    StartServer();
    pid_t second = g.server;
    memcpy(secondConn, g.conn, sizeof secondConn);
    g.server = first;
    g.port = firstPort;
    memcpy(g.conn, firstConn, sizeof g.conn);
    const char* one[2] = {firstConn, firstConn};
    const char* two[2] = {firstConn, secondConn};
    double bestOne = 0, bestTwo = 0;
    for (int round = 0; round < 2; ++round) {
        double r = SpreadRate(kConnections, one);
        bestOne = r > bestOne ? r : bestOne;
        r = SpreadRate(kConnections, two);
        bestTwo = r > bestTwo ? r : bestTwo;
    }
    kill(second, SIGTERM);
    waitpid(second, NULL, 0);
    Figure("fetch_64_one_vordad", bestOne, "rows/s", "of floor", bestOne / g.floorRate);
    Figure("fetch_64_two_vordad", bestTwo, "rows/s", "of floor", bestTwo / g.floorRate);
}

/* Heap per statement that holds a ten-column result, bound and fetched:
 * the whole process's through the driver manager, or the driver's own with
 * the statements made straight through its entry points. */
static void StatementHeapFigure(const struct Calls* c, SQLHDBC dbc, const char* name) {
    enum { kCount = 50 };
    SQLHSTMT stmts[kCount];
    SQLCHAR text[10][24];
    SQLLEN lengths[10];
    /* uordblks is the number of bytes malloc has handed out and not had back, so the difference
       between two readings is what was allocated in between and kept. */
    size_t before = mallinfo2().uordblks;
    for (int k = 0; k < kCount; ++k) {
        CheckWith(c, c->allocStmt(dbc, &stmts[k]), SQL_HANDLE_DBC, dbc, "SQLAllocStmt");
        CheckWith(c, c->execDirect(stmts[k], (SQLCHAR*)"SELECT * FROM ten", SQL_NTS), SQL_HANDLE_STMT, stmts[k], "ten");
        /* The statements all bind the same text buffers. That is harmless here because the values
           are never looked at, and it keeps the program's own memory out of the figure. */
        for (int col = 0; col < 10; ++col)
            c->bindCol(stmts[k], (SQLUSMALLINT)(col + 1), SQL_C_CHAR, text[col], sizeof text[col], &lengths[col]);
        CheckWith(c, c->fetch(stmts[k]), SQL_HANDLE_STMT, stmts[k], "SQLFetch ten");
    }
    size_t after = mallinfo2().uordblks;
    double perStatement = (double)(after - before) / kCount;
    Figure(name, perStatement, "bytes", "of 8 KiB", perStatement / 8192);
    /* The statements are released after the second reading. Dropping each one inside the loop
       would leave nothing to measure. */
    for (int k = 0; k < kCount; ++k)
        c->freeStmt(stmts[k], SQL_DROP);
}

/* Heap of the whole process (driver manager included) per connection, and
 * per statement both ways. */
static void HeapFigures(SQLHDBC dbc) {
    enum { kCount = 50 };
    Exec(dbc, "DROP TABLE IF EXISTS ten");
    Exec(dbc,
         "CREATE TABLE ten (c1 INTEGER, c2 VARCHAR(20), c3 NUMERIC(10,2), c4 TIMESTAMP, c5 DOUBLE PRECISION, "
         "c6 SMALLINT, c7 VARCHAR(20), c8 DATE, c9 INTEGER, c10 VARCHAR(20))");
    Exec(dbc, "INSERT INTO ten VALUES (1, 'a', 1.5, '2024-01-01 00:00:00', 2.5, 3, 'b', '2024-01-01', 4, 'c')");
    SQLHDBC conns[kCount];
    size_t before = mallinfo2().uordblks;
    for (int k = 0; k < kCount; ++k)
        conns[k] = Connect();
    size_t after = mallinfo2().uordblks;
    Figure("heap_per_connection", (double)(after - before) / kCount, "bytes", NULL, 0);
    StatementHeapFigure(&dm, conns[0], "heap_per_statement_10_cols");
    for (int k = 0; k < kCount; ++k)
        Disconnect(conns[k]);

    /* The driver's own path needs its own environment and connection, since env and the handles in
       conns belong to the driver manager. */
    LoadDriver();
    SQLHENV henv;
    direct.allocEnv(&henv);
    SQLHDBC hdbc = ConnectWith(&direct, henv);
    StatementHeapFigure(&direct, hdbc, "heap_per_statement_driver");
    DisconnectWith(&direct, hdbc);
    direct.freeEnv(henv);
}

/* Growth of the server's resident memory over 32 idle connections, divided by 32. One more
   connection is opened before the first reading, so it is already part of the starting value. A
   growth of 8192 KiB gives 256 per session and a ratio of 0.500. */
static void ServerSessionFigure(void) {
    enum { kCount = 32 };
    SQLHDBC conns[kCount];
    SQLHDBC first = Connect();
    long before = ServerMemory("VmRSS:");
    for (int k = 0; k < kCount; ++k)
        conns[k] = Connect();
    usleep(200000); /* let every session thread settle; only a figure depends on it */
    long after = ServerMemory("VmRSS:");
    double perSession = (double)(after - before) / kCount;
    Figure("vordad_rss_per_idle_session", perSession, "KiB", "of 512 KiB", perSession / 512);
    for (int k = 0; k < kCount; ++k)
        Disconnect(conns[k]);
    Disconnect(first);
}

/* The server's peak resident memory after one session read the table,
 * against the peak of another figure (0: none). */
static double ServerPeakFigure(const char* table, const char* name, double against) {
    /* Each table gets a fresh server because VmHWM is a high-water mark for the whole life of a
       process: a second table read under the same server could not show a smaller peak than the
       first. */
    StartServer();
    SQLHDBC dbc = Connect();
    FetchAll(dbc, table, 1);
    /* Must be read before StopServer, while the process still has its /proc entry. */
    double peak = (double)ServerMemory("VmHWM:");
    if (against > 0)
        Figure(name, peak, "KiB", "of the 10,000-row peak", peak / against);
    else
        Figure(name, peak, "KiB", NULL, 0);
    Disconnect(dbc);
    StopServer();
    return peak;
}

/* Prints the accepted forms and exits with 2, whereas Fail exits with 1. main calls it only before
   the directory and the server exist, so there is nothing to clean up. */
static void Usage(void) {
    fprintf(stderr,
            "usage: e2e_bench --vordad PATH --driver PATH [--postgres CONNINFO | --database FILE]\n"
            "                 [--extra 'KEYWORD=VALUE;...'] [--rows N] [--inserts N] [--threads N]\n"
            "                 [--only NAME,...] [--server-wrap 'COMMAND ARGS'] [--memory] [--reuse]\n"
            "       e2e_bench --connect 'CONNECTION STRING' [--engine sqlite|postgres] [--reuse]\n"
            "                 [--rows N] [--inserts N] [--threads N] [--only NAME,...]\n");
    exit(2);
}

/* Writes a private ODBC configuration into g.dir and points the environment at it, so the
   machine's own data sources do not take part. It has to run before the first ODBC call reads
   these variables and before the server is forked. */
static void WriteConfig(void) {
    char path[300];
    snprintf(path, sizeof path, "%s/odbcinst.ini", g.dir);
    FILE* f = fopen(path, "w");
    if (!f)
        Fail("cannot write %s", path);
    if (g.driver)
        fprintf(f, "[VORDOBENCH]\nDriver = %s\nThreading = 2\n", g.driver);
    fclose(f);
    snprintf(path, sizeof path, "%s/odbc.ini", g.dir);
    f = fopen(path, "w");
    fclose(f);
    snprintf(path, sizeof path, "%s/vordodbc.ini", g.dir);
    f = fopen(path, "w"); /* no trace */
    fclose(f);
    setenv("ODBCSYSINI", g.dir, 1);
    setenv("ODBCINSTINI", "odbcinst.ini", 1);
    snprintf(path, sizeof path, "%s/odbc.ini", g.dir);
    setenv("ODBCINI", path, 1);
    snprintf(path, sizeof path, "%s/vordodbc.ini", g.dir);
    setenv("VORDODBC_INI", path, 1);
}

int main(int argc, char** argv) {
    int memory = 0;
    for (int k = 1; k < argc; ++k) {
        const char* a = argv[k];
        const char* v = k + 1 < argc ? argv[k + 1] : NULL;
        if (!strcmp(a, "--memory") || !strcmp(a, "--reuse")) {
            if (a[2] == 'm')
                memory = 1;
            else
                g.reuse = 1;
            continue;
        }
        if (!v)
            Usage();
        ++k;
        if (!strcmp(a, "--vordad"))
            g.vordad = v;
        else if (!strcmp(a, "--driver"))
            g.driver = v;
        else if (!strcmp(a, "--rows"))
            g.rows = atol(v);
        else if (!strcmp(a, "--inserts"))
            g.inserts = atol(v);
        else if (!strcmp(a, "--threads"))
            g.threads = atoi(v);
        else if (!strcmp(a, "--only"))
            g.only = v;
        else if (!strcmp(a, "--server-wrap"))
            g.wrap = v;
        else if (!strcmp(a, "--connect"))
            g.connect = v;
        else if (!strcmp(a, "--postgres"))
            g.postgres = v;
        else if (!strcmp(a, "--database"))
            g.database = v;
        else if (!strcmp(a, "--extra"))
            g.extra = v;
        else if (!strcmp(a, "--engine") && (!strcmp(v, "sqlite") || !strcmp(v, "postgres")))
            g.pg = v[0] == 'p';
        else
            Usage();
    }
    if (g.postgres)
        g.pg = 1;
    if (g.connect ? g.vordad || g.postgres || g.database || g.extra || memory
                  : !g.vordad || !g.driver || (g.postgres && g.database))
        Usage();
    if (g.rows <= 0 || g.inserts <= 0 || g.threads <= 0 || g.threads > 256 ||
        strlen(g.connect ? g.connect : "") >= sizeof g.conn)
        Usage();
    snprintf(g.dir, sizeof g.dir, "/tmp/vordo-bench-XXXXXX");
    if (!mkdtemp(g.dir))
        Fail("mkdtemp: %s", strerror(errno));
    WriteConfig();
    signal(SIGPIPE, SIG_IGN);

    if (Wanted("pingpong") || !g.only)
        PingPong(50000);
    if (g.connect)
        snprintf(g.conn, sizeof g.conn, "%s", g.connect);
    else
        StartServer();
    Check(SQLAllocEnv(&env), SQL_HANDLE_ENV, NULL, "SQLAllocEnv");
    SQLHDBC dbc = Connect();
    int twoServers = Wanted("fetch_two_vordad") && g.postgres && !g.connect;
    if (!g.reuse && (Wanted("fetch_bind") || Wanted("fetch_getdata") || Wanted("make_table") ||
                     Wanted("fetch_peak_memory") || Wanted("first_row") || twoServers))
        MakeTable(dbc, "bench4", g.rows);
    if (!g.reuse && Wanted("one_row_query")) {
        Exec(dbc, "DROP TABLE IF EXISTS one");
        Exec(dbc, "CREATE TABLE one (i INTEGER)");
        Exec(dbc, "INSERT INTO one VALUES (42)");
    }
    if (!g.reuse && (Wanted("fetch_concurrent") || Wanted("fetch_concurrent_driver")))
        MakeTable(dbc, "bench4c", g.rows / 4); /* each connection reads its own cursor */
    if (Wanted("fetch_peak_memory"))           /* first, while the heap is still small */
        FetchMemoryFigure(dbc);
    if (Wanted("first_row"))
        FirstRowFigure(dbc);
    if (Wanted("connect_disconnect"))
        ConnectFigure(&dm, env, "connect_disconnect");
    if (Wanted("connect_disconnect_driver") && !g.connect) {
        LoadDriver();
        SQLHENV henv;
        direct.allocEnv(&henv);
        ConnectFigure(&direct, henv, "connect_disconnect_driver");
        direct.freeEnv(henv);
    }
    if (Wanted("select_1"))
        OneRowFigure(dbc, "select_1", "SELECT 1", 1, 1);
    if (Wanted("one_row_query"))
        OneRowFigure(dbc, "one_row_query", "SELECT i FROM one", 42, 5);
    if (Wanted("fetch_bind"))
        FetchFigure(dbc, "fetch_bind", 1);
    if (Wanted("fetch_getdata"))
        FetchFigure(dbc, "fetch_getdata", 0);
    if (Wanted("insert_autocommit"))
        InsertFigure(dbc, "insert_autocommit", 0);
    if (Wanted("insert_transaction"))
        InsertFigure(dbc, "insert_transaction", 1);
    if (Wanted("insert_transaction_savepoint") && g.postgres && !g.connect)
        StatementRollbackFigure(dbc);
    if (Wanted("insert_array"))
        InsertArrayFigure(dbc);
    if (Wanted("fetch_concurrent"))
        ConcurrentFigure(&dm, env, "");
    if (Wanted("fetch_concurrent_driver") && !g.connect) {
        LoadDriver();
        SQLHENV henv;
        direct.allocEnv(&henv);
        ConcurrentFigure(&direct, henv, "_driver");
        direct.freeEnv(henv);
    }
    if (twoServers)
        TwoServerFigure();
    if (memory) {
        HeapFigures(dbc);
        ServerSessionFigure();
        MakeTable(dbc, "small", 10000);
        MakeTable(dbc, "large", 1000000);
    }
    Disconnect(dbc);
    StopServer();
    if (memory) {
        double small = ServerPeakFigure("small", "vordad_peak_10000_rows", 0);
        ServerPeakFigure("large", "vordad_peak_1000000_rows", small);
    }
    SQLFreeEnv(env);
    if (directLib)
        dlclose(directLib);
    char command[400];
    snprintf(command, sizeof command, "rm -rf '%s'", g.dir);
    if (system(command) != 0)
        fprintf(stderr, "e2e_bench: %s left behind\n", g.dir);
    return 0;
}
