// Replies from a hostile server as an application meets them: the
// driver's API calls (connect, execute, describe, bind, fetch, get data,
// errors, catalogs, parameters) against a server on loopback that answers
// each request with the next piece of the input. Whatever it answers, no
// call may crash, leak, hang or return without a record.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sqlext.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <mutex>
#include <string>
#include <thread>

namespace {

// The input as pieces: each a u16 length and that many element bytes,
// sent as one reply frame; when they run out the server hangs up.
class Replies {
public:
    // The lock is needed because the server's thread may still be in Next for the previous input's
    // connection.
    void Reset(const uint8_t* data, size_t size) {
        std::lock_guard<std::mutex> lock(mutex_);
        data_.assign(reinterpret_cast<const char*>(data), size);
        at_ = 0;
    }
    bool Next(std::string& frame) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (at_ + 2 > data_.size())
            return false;
        // The length is little-endian and is cut to what is left, so a damaged length still yields
        // a frame. The input 05 00 41 42 asks for five bytes, gets two, and is sent with a prefix
        // of 2.
        size_t length = uint8_t(data_[at_]) | size_t(uint8_t(data_[at_ + 1])) << 8;
        at_ += 2;
        length = std::min(length, data_.size() - at_);
        uint32_t l = static_cast<uint32_t>(length);
        frame.assign(reinterpret_cast<const char*>(&l), 4);
        frame.append(data_, at_, length);
        at_ += length;
        return true;
    }

private:
    std::mutex mutex_;
    std::string data_;
    size_t at_ = 0;
};

// A read may return fewer bytes than asked, so it repeats until n are in. End of stream and errors
// both give false; n of 0 gives true without reading.
bool ReadExactly(int fd, void* buffer, size_t n) {
    auto* p = static_cast<char*>(buffer);
    while (n > 0) {
        ssize_t got = read(fd, p, n);
        if (got <= 0)
            return false;
        p += got;
        n -= static_cast<size_t>(got);
    }
    return true;
}

bool WriteAll(int fd, const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        // MSG_NOSIGNAL makes a send to a connection the driver has closed fail with an error;
        // otherwise SIGPIPE would end the fuzzer.
        ssize_t put = send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (put <= 0)
            return false;
        done += static_cast<size_t>(put);
    }
    return true;
}

// The two bytes of v in the machine's own order, as the length prefixes are written too.
std::string U16(uint16_t v) { return std::string(reinterpret_cast<const char*>(&v), 2); }

// A connect reply naming the extensions when asked, so that both the base
// forms and the block and batch forms are reached.
std::string ConnectReply(bool extensions) {
    std::string version = "fuzz 1";
    if (extensions)
        version += "\nvordo-extensions: block-fetch/1 long-text/1 batch-execute/1";
    std::string body = U16(0) + U16(static_cast<uint16_t>(version.size())) + version;
    for (uint16_t n : {10, 1, 6, 12, 8, 8, 4, 12, 4, 2, 6, 16, 1})
        body += U16(n);
    // The prefix counts the body only, not its own four bytes.
    uint32_t l = static_cast<uint32_t>(body.size());
    return std::string(reinterpret_cast<const char*>(&l), 4) + body;
}

// A loopback server on its own detached thread, which takes one connection at a time. The thread
// uses the object without end, so the object must never be destroyed.
class Server {
public:
    Server() {
        listener_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        // The port was left 0, so the system picks a free one and getsockname tells which. A
        // failure traps, since without a listener no input would test anything.
        if (bind(listener_, reinterpret_cast<sockaddr*>(&address), size) != 0 || listen(listener_, 4) != 0 ||
            getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size) != 0)
            __builtin_trap();
        port_ = ntohs(address.sin_port);
        // The thread starts last, when the listener and port it relies on are set.
        std::thread([this] { Run(); }).detach();
    }
    int Port() const { return port_; }
    Replies replies;
    bool extensions = false;

private:
    void Run() {
        for (;;) {
            int fd = accept(listener_, nullptr, nullptr);
            if (fd < 0)
                continue;
            Serve(fd);
            close(fd);
        }
    }
    // One connection: an 80-byte block is answered with a zero u16, a prefixed connect request
    // with ConnectReply, and then each request with the next piece of the input. Any return makes
    // Run close the socket, which the driver sees as a hang-up.
    void Serve(int fd) {
        char block[80];
        if (!ReadExactly(fd, block, sizeof block) || !WriteAll(fd, U16(0)))
            return;
        uint8_t prefix[6];
        if (!ReadExactly(fd, prefix, sizeof prefix))
            return;
        std::string body(prefix[0] | prefix[1] << 8 | prefix[2] << 16 | uint32_t(prefix[3]) << 24, '\0');
        if (body.size() > 1 << 20 || !ReadExactly(fd, &body[0], body.size()) || !WriteAll(fd, ConnectReply(extensions)))
            return;
        for (;;) {
            if (!ReadExactly(fd, prefix, sizeof prefix))
                return;
            // The first four bytes of the prefix are the body's length, little-endian; the other
            // two are read but not used.
            uint32_t length = prefix[0] | prefix[1] << 8 | prefix[2] << 16 | uint32_t(prefix[3]) << 24;
            if (length > 64u << 20)
                return;
            body.resize(length);
            std::string frame;
            // The request is read whole to keep the stream in step, but its content has no effect
            // on the reply. When the pieces run out, Next ends the connection.
            if (!ReadExactly(fd, &body[0], length) || !replies.Next(frame) || !WriteAll(fd, frame))
                return;
        }
    }
    int listener_ = -1;
    int port_ = 0;
};

// The server is created on the first input and shared by all later ones. It is not deleted because
// its detached thread runs until the process ends.
Server& TheServer() {
    static Server* server = new Server;
    return *server;
}

SQLCHAR* Sql(const char* text) { return reinterpret_cast<SQLCHAR*>(const_cast<char*>(text)); }

// Every record of a handle is read, as applications do after a failure.
void DrainErrors(SQLHENV env, SQLHDBC dbc, SQLHSTMT stmt) {
    SQLCHAR state[6], text[SQL_MAX_MESSAGE_LENGTH];
    SQLINTEGER native;
    SQLSMALLINT length;
    // At most eight records are read per call, which keeps the loop finite even if SQLError were
    // to go on succeeding.
    for (int i = 0; i < 8; ++i)
        if (SQLError(env, dbc, stmt, state, &native, text, sizeof text, &length) != SQL_SUCCESS)
            return;
}

// Runs one statement from allocation to drop. The bits of shape choose the path: 1 prepares with a
// parameter instead of executing directly, 8 adds an array of three values to that, 2 fetches with
// SQLExtendedFetch, and 4 adds a catalog call. Shape 9, for example, prepares and executes the
// array.
void Statement(SQLHENV env, SQLHDBC dbc, uint8_t shape) {
    SQLHSTMT stmt = SQL_NULL_HSTMT;
    if (!SQL_SUCCEEDED(SQLAllocStmt(dbc, &stmt))) {
        DrainErrors(env, dbc, SQL_NULL_HSTMT);
        return;
    }
    SQLINTEGER number = 7;
    SQLLEN numberLength = 0;
    SQLRETURN rc;
    if (shape & 1) {
        // Binding stores addresses that are read only at SQLExecute, so number and numberLength
        // are declared outside this block.
        SQLBindParameter(stmt, 1, SQL_PARAM_INPUT, SQL_C_LONG, SQL_INTEGER, 0, 0, &number, 0, &numberLength);
        rc = SQLPrepare(stmt, Sql("SELECT ? FROM t"), SQL_NTS);
        if (SQL_SUCCEEDED(rc)) {
            SQLINTEGER many[3] = {1, 2, 3};
            SQLULEN done = 0;
            if (shape & 8) {
                SQLParamOptions(stmt, 3, &done);
                SQLBindParameter(stmt, 1, SQL_PARAM_INPUT, SQL_C_LONG, SQL_INTEGER, 0, 0, many, 0, nullptr);
            }
            rc = SQLExecute(stmt);
        }
    } else {
        rc = SQLExecDirect(stmt, Sql("SELECT a, b, c FROM t"), SQL_NTS);
    }
    DrainErrors(env, dbc, stmt);
    SQLSMALLINT columns = 0;
    SQLNumResultCols(stmt, &columns);
    char texts[4][24];
    SQLLEN lengths[4];
    // The column count comes from the server's reply, so it is capped at six. Columns 1 and 2 are
    // bound into texts[1] and texts[2]; column 3 stays unbound for SQLGetData below.
    for (SQLUSMALLINT c = 1; c <= columns && c <= 6; ++c) {
        SQLCHAR name[32];
        SQLSMALLINT nameLength, type, scale, nullable;
        SQLULEN precision;
        SQLDescribeCol(stmt, c, name, sizeof name, &nameLength, &type, &precision, &scale, &nullable);
        SQLLEN size = 0;
        SQLColAttributes(stmt, c, SQL_COLUMN_DISPLAY_SIZE, nullptr, 0, nullptr, &size);
        if (c <= 2)
            SQLBindCol(stmt, c, c == 1 ? SQL_C_CHAR : SQL_C_DEFAULT, texts[c], sizeof texts[c], &lengths[c]);
    }
    if (shape & 2) {
        SQLUSMALLINT status[4];
        SQLULEN fetched = 0;
        SQLSetStmtOption(stmt, SQL_ROWSET_SIZE, 1);
        // The work is all in the condition. Six rounds at most, so a server that keeps sending
        // rows cannot hold the loop.
        for (int i = 0; i < 6 && SQL_SUCCEEDED(SQLExtendedFetch(stmt, SQL_FETCH_NEXT, 0, &fetched, status)); ++i) {
        }
    } else {
        for (int i = 0; i < 6 && SQL_SUCCEEDED(rc = SQLFetch(stmt)); ++i) {
            char piece[5];
            SQLLEN length = 0;
            // piece takes four characters and the NUL, so a longer value comes in parts: ten
            // characters arrive as 4, 4 and 2. Stopping after three parts also leaves some values
            // half read.
            for (int p = 0; p < 3 && SQL_SUCCEEDED(SQLGetData(stmt, 3, SQL_C_CHAR, piece, sizeof piece, &length));
                 ++p) {
            }
            TIMESTAMP_STRUCT ts;
            SQLGetData(stmt, 3, SQL_C_TIMESTAMP, &ts, sizeof ts, &length);
        }
    }
    DrainErrors(env, dbc, stmt);
    SQLLEN rows = 0;
    SQLRowCount(stmt, &rows);
    SQLFreeStmt(stmt, SQL_CLOSE);
    // The catalog call reuses the same statement after SQL_CLOSE, with the bindings of the first
    // result still in place.
    if (shape & 4) {
        SQLTables(stmt, nullptr, 0, nullptr, 0, Sql("%"), SQL_NTS, nullptr, 0);
        SQLFetch(stmt);
        SQLFreeStmt(stmt, SQL_CLOSE);
    }
    DrainErrors(env, dbc, stmt);
    SQLFreeStmt(stmt, SQL_DROP);
}

}  // namespace

// The first byte steers the run: its top bit turns the extensions on, and its low four bits are
// the shape of Statement. The rest is the server's replies.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > 1u << 16)
        return 0;
    Server& server = TheServer();
    server.extensions = data[0] & 0x80;
    // The replies must be in place before the connect below, and replacing them drops whatever the
    // previous input left unread.
    server.replies.Reset(data + 1, size - 1);
    SQLHENV env = SQL_NULL_HENV;
    SQLHDBC dbc = SQL_NULL_HDBC;
    if (SQLAllocEnv(&env) != SQL_SUCCESS)
        return 0;
    SQLAllocConnect(env, &dbc);
    std::string in =
        "DRIVER=vordodbc;ServerDSN=fuzz;Server=127.0.0.1;Service=" + std::to_string(server.Port()) + ";UID=fuzz;PWD=x";
    SQLCHAR out[256];
    SQLSMALLINT outLength = 0;
    // SQL_DRIVER_NOPROMPT keeps the driver from asking for missing values, as nobody is there to
    // answer. Only a successful connect is followed by statements and a disconnect; the handles
    // are freed either way.
    if (SQL_SUCCEEDED(SQLDriverConnect(dbc, nullptr, Sql(in.c_str()), SQL_NTS, out, sizeof out, &outLength,
                                       SQL_DRIVER_NOPROMPT))) {
        Statement(env, dbc, data[0]);
        SQLTransact(env, dbc, SQL_COMMIT);
        // Records of the commit are read before SQLDisconnect; those of a failed connect or of the
        // disconnect are read after this block.
        DrainErrors(env, dbc, SQL_NULL_HSTMT);
        SQLDisconnect(dbc);
    }
    DrainErrors(env, dbc, SQL_NULL_HSTMT);
    SQLFreeConnect(dbc);
    SQLFreeEnv(env);
    return 0;
}
