#include "info/get_info.h"

#include <cstring>
#include <dlfcn.h>

#include <sqlext.h>

#include "connect/connection.h"
#include "connect/environment.h"
#include "core/api_frame.h"
#include "core/diagnostics.h"
#include "core/text_copy.h"
#include "base/trace.h"
#include "info/info_items.h"
#include "info/info_result.h"
#include "info/server_facts_info.h"
#include "platform/module.h"

namespace vordo {

namespace {

// The item's name as the trace shows it, without "SQL_".
const char* TraceName(const InfoItem& item) { return item.name + 4; }

// The address of the Connection object is itself the handle reported for the connection. Sources
// that are not handles give null.
const void* HandleValue(const Connection& conn, InfoSource source) {
    switch (source) {
    case InfoSource::ConnectionHandle: return &conn;
    case InfoSource::EnvironmentHandle: return conn.environment;
    case InfoSource::ModuleHandle: return ModuleInstance();
    default: return nullptr;
    }
}

// A view that owns nothing: the text belongs to the connection, the item table or the loader and
// must outlive it. The length excludes any terminator, and the text need not have one.
struct TextValue {
    const char* text;
    uint32_t length;
};

// The file name (without its folder) of the library this code was loaded
// from, as the dynamic loader knows it; the row's text when it cannot
// tell (the code linked into a program).
TextValue DriverFileName(const InfoItem& item);

TextValue ItemText(const Connection& conn, const InfoItem& item) {
    switch (item.source) {
    case InfoSource::DriverFile: return DriverFileName(item);
    case InfoSource::DataSource: return {conn.dataSource.Text(), conn.dataSource.Length()};
    // The host of the Server list the connection reached, as written there.
    case InfoSource::Server:
        return {conn.reached.shown, static_cast<uint32_t>(strnlen(conn.reached.shown, sizeof conn.reached.shown))};
    case InfoSource::CurrentQualifier: return {conn.currentQualifier.Text(), conn.currentQualifier.Length()};
    case InfoSource::ServerVersion: return {conn.serverVersion.Text(), conn.serverVersion.Length()};
    case InfoSource::UserName: return {conn.userName.Text(), conn.userName.Length()};
    default: return {item.text, static_cast<uint32_t>(strlen(item.text))};
    }
}

TextValue DriverFileName(const InfoItem& item) {
    Dl_info info;
    // Passing this function's own address makes dladdr describe the file that contains this code,
    // whatever name it was installed under.
    if (dladdr(reinterpret_cast<void*>(&DriverFileName), &info) && info.dli_fname && info.dli_fname[0]) {
        // For example "/opt/lib/libvordodbc.so" gives "libvordodbc.so", while a name without a
        // slash is used whole.
        const char* slash = strrchr(info.dli_fname, '/');
        const char* name = slash ? slash + 1 : info.dli_fname;
        // A program's own code: dladdr names the program, not a library.
        if (strstr(name, ".so"))
            return {name, static_cast<uint32_t>(strlen(name))};
    }
    return {item.text, static_cast<uint32_t>(strlen(item.text))};
}

// A value into the holder, with its trace line: the keywords are too
// long a list to trace.
bool Produce16(const InfoItem& item, uint16_t value, InfoResult& result) {
    TraceLine('A', 2, "    %s=%u", TraceName(item), static_cast<unsigned>(value));
    return result.Set(&value, sizeof value);
}

bool Produce32(const InfoItem& item, uint32_t value, InfoResult& result) {
    TraceLine('A', 2, "    %s=%u", TraceName(item), static_cast<unsigned>(value));
    return result.Set(&value, sizeof value);
}

bool ProduceText(const InfoItem& item, const char* text, uint32_t length, InfoResult& result) {
    if (item.number == SQL_KEYWORDS)
        TraceLine('A', 2, "    %s", TraceName(item));
    else
        TraceLine('A', 2, "    %s=%.*s", TraceName(item), static_cast<int>(length), text);
    return result.SetText(text, length);
}

// The item stage: the driver's own value.
bool ProduceItem(const Connection& conn, const InfoItem& item, InfoResult& result) {
    switch (item.infoClass) {
    case InfoClass::Int16: return Produce16(item, static_cast<uint16_t>(item.value), result);
    case InfoClass::Int32: return Produce32(item, item.value, result);
    case InfoClass::Handle: {
        const void* value = HandleValue(conn, item.source);
        TraceLine('A', 2, "    %s=0x%08lx", TraceName(item), Hex(value));
        return result.Set(&value, sizeof value);
    }
    case InfoClass::Text: break;
    }
    TextValue value = ItemText(conn, item);
    return ProduceText(item, value.text, value.length, result);
}

// The item stage for a value the server reported.
bool ProduceFact(const InfoItem& item, const FactView& fact, InfoResult& result) {
    switch (fact.type) {
    case FactType::Int16: return Produce16(item, static_cast<uint16_t>(fact.number), result);
    case FactType::Int32: return Produce32(item, fact.number, result);
    case FactType::Text: break;
    }
    return ProduceText(item, fact.text, fact.length, result);
}

// Fixed-size classes: the whole value, or as much as the buffer says it holds.
SQLRETURN CopyFixed(const InfoResult& result, SQLPOINTER infoValue, SQLSMALLINT infoValueMax, SQLSMALLINT* infoLength) {
    // Reports the full size even when less is copied: a 4-byte item with room for 2 gives 4 here,
    // copies two bytes and still succeeds.
    if (infoLength)
        *infoLength = static_cast<SQLSMALLINT>(result.Length());
    // A negative maximum has to be ruled out first, as the cast below would turn it into a huge
    // unsigned count.
    if (infoValue && infoValueMax > 0) {
        uint32_t n = result.Length();
        if (static_cast<uint32_t>(infoValueMax) < n)
            n = static_cast<uint32_t>(infoValueMax);
        memcpy(infoValue, result.Bytes(), n);
    }
    return SQL_SUCCESS;
}

SQLRETURN CopyText(Connection& conn, const InfoResult& result, SQLPOINTER infoValue, SQLSMALLINT infoValueMax,
                   SQLSMALLINT* infoLength) {
    uint32_t length = result.Length() - 1;
    if (infoLength)
        *infoLength = static_cast<SQLSMALLINT>(length < 32767u ? length : 32767u);
    if (!CopyTextOut(reinterpret_cast<const char*>(result.Bytes()), length, infoValue, infoValueMax).truncated)
        return SQL_SUCCESS;
    return VORDO_PUSH(conn, SQL_SUCCESS_WITH_INFO, diag::kDataTruncated);
}

// The driver manager's statement handle is already the driver's own: it is
// traced and left where it is.
SQLRETURN StatementHandleItem(SQLPOINTER infoValue, SQLSMALLINT infoValueMax, SQLSMALLINT* infoLength) {
    if (TraceOn('A', 2)) {
        uintptr_t handle = 0;
        // Copies at most the size of a handle and at most what the buffer is said to hold. Bytes
        // not copied stay zero.
        if (infoValue && infoValueMax > 0)
            memcpy(
                &handle, infoValue,
                static_cast<size_t>(infoValueMax) < sizeof handle ? static_cast<size_t>(infoValueMax) : sizeof handle);
        TraceLine('A', 2, " DRIVER_HSTMT=0x%08lx", static_cast<unsigned long>(handle));
    }
    if (infoLength)
        *infoLength = static_cast<SQLSMALLINT>(sizeof(SQLHSTMT));
    return SQL_SUCCESS;
}

}  // namespace

SQLRETURN GetInfo(Connection& conn, SQLUSMALLINT infoType, SQLPOINTER infoValue, SQLSMALLINT infoValueMax,
                  SQLSMALLINT* infoLength) {
    const InfoItem* item = FindInfoItem(infoType);
    if (!item)
        return VORDO_PUSH(conn, SQL_ERROR, diag::kInternalInfo);
    if (item->source == InfoSource::StatementHandle)
        return StatementHandleItem(infoValue, infoValueMax, infoLength);
    FactView fact;
    bool reported = false;
    SQLRETURN asked = ServerFactOf(conn, *item, fact, reported);
    if (asked != SQL_SUCCESS)
        return asked;
    InfoResult result;
    if (!(reported ? ProduceFact(*item, fact, result) : ProduceItem(conn, *item, result)))
        return VORDO_PUSH(conn, SQL_ERROR, diag::kMemory);
    if (item->infoClass == InfoClass::Text)
        return CopyText(conn, result, infoValue, infoValueMax, infoLength);
    return CopyFixed(result, infoValue, infoValueMax, infoLength);
}

}  // namespace vordo
