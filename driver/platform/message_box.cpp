/*
 * Routes each message box to one of two ways. A hook, if set, gets the box alone; otherwise the
 * text goes out as one syslog datagram and then perhaps to stderr. Failures on the syslog way are
 * ignored.
 */
#include "platform/message_box.h"

#include <cstdio>
#include <ctime>
#include <mutex>
#include <sys/socket.h>
#include <sys/un.h>
#include <syslog.h>
#include <unistd.h>

namespace vordo {

namespace {

std::mutex g_hookMutex;
MessageBoxHook g_hook = nullptr;
void* g_hookContext = nullptr;

// Writes one record to the local syslog socket without waiting and without
// touching the application's own openlog() settings.
void ToSyslog(const char* caption, const char* text) {
    int fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return;
    sockaddr_un addr = {};
    addr.sun_family = AF_UNIX;
    snprintf(addr.sun_path, sizeof addr.sun_path, "%s", "/dev/log");
    char stamp[32];
    time_t now = time(nullptr);
    struct tm t;
    localtime_r(&now, &t);
    strftime(stamp, sizeof stamp, "%b %e %H:%M:%S", &t);
    char record[1024];
    int n = snprintf(record, sizeof record, "<%d>%s vordodbc[%d]: %s: %s", LOG_USER | LOG_ERR, stamp,
                     static_cast<int>(getpid()), caption, text);
    if (n > 0) {
        // snprintf returns the length it wanted: a record of 1500 characters is sent as the 1023
        // that fit.
        size_t size = static_cast<size_t>(n) < sizeof record ? static_cast<size_t>(n) : sizeof record - 1;
        // A full syslog queue drops the record instead of holding up the application.
        sendto(fd, record, size, MSG_DONTWAIT | MSG_NOSIGNAL, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    }
    close(fd);
}

}  // namespace

void SetMessageBoxHook(MessageBoxHook hook, void* context) {
    std::lock_guard<std::mutex> lock(g_hookMutex);
    g_hook = hook;
    g_hookContext = context;
}

void ShowMessageBox(const char* caption, const char* text) {
    caption = caption ? caption : "";
    text = text ? text : "";
    {
        std::lock_guard<std::mutex> lock(g_hookMutex);
        if (g_hook) {
            // Called with g_hookMutex held, which is not recursive: a hook must not call
            // ShowMessageBox or SetMessageBoxHook. In return, no call to the old hook is running
            // once SetMessageBoxHook returns.
            g_hook(g_hookContext, caption, text);
            return;
        }
    }
    ToSyslog(caption, text);
    if (isatty(STDERR_FILENO))
        fprintf(stderr, "%s: %s\n", caption, text);
}

}  // namespace vordo
