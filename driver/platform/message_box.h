// Message boxes. Linux processes that load the driver usually have no
// desktop, so a box never waits: it goes to syslog (LOG_USER|LOG_ERR,
// ident "vordodbc") and, when stderr is a terminal, to stderr as
// "CAPTION: text". A hook replaces all of that, for tests.
#pragma once

namespace vordo {

constexpr const char* kBoxCaption = "VORDODBC";
constexpr const char* kConnectBoxCaption = "VORDODBC: Connect";

void ShowMessageBox(const char* caption, const char* text);

using MessageBoxHook = void (*)(void* context, const char* caption, const char* text);
// Boxes go to hook(context, ...) instead while a hook is set; null restores.
void SetMessageBoxHook(MessageBoxHook hook, void* context);

}  // namespace vordo
