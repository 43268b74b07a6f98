// The driver's modal dialogs without a window system: each dialog is a model
// of its controls (labels, texts, limits, enabled and checked states, the
// focus) driven by a dialog procedure, as a Windows dialog is. A renderer
// (the terminal, or a test's script) shows the model and delivers the
// user's actions; the procedure reacts to the messages below.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>

#include "core/server_list_size.h"
#include "resources/dialog_templates.h"

namespace vordo {

// Dialog templates.
constexpr int DIALOG_SETUP = 101;    // "Vorda ODBC 32 Bit Driver Setup"
constexpr int DIALOG_CONNECT = 102;  // "Connect to Vorda ODBC Server"
constexpr int DIALOG_LOGIN = 103;    // "Vorda ODBC Server Login"

// Controls shared by the templates.
constexpr int CONTROL_OK = 1;
constexpr int CONTROL_CANCEL = 2;
constexpr int CONTROL_DATA_SOURCE = 400;
constexpr int CONTROL_DESCRIPTION = 402;
constexpr int CONTROL_SERVER = 403;
constexpr int CONTROL_SERVICE = 404;
constexpr int CONTROL_USER = 405;
constexpr int CONTROL_PASSWORD = 406;  // the password edit (102, 103) or the check box (101)

// The messages a dialog procedure accepts, numbered as on Windows:
// init (lParam: the data the dialog was opened with), and command (low word
// of wParam: the control; high word: the notification, change for an edit).
constexpr unsigned DIALOG_MSG_INIT = 0x0110;
constexpr unsigned DIALOG_MSG_COMMAND = 0x0111;
constexpr unsigned DIALOG_NOTIFY_CHANGE = 0x0300;

inline uintptr_t CommandParam(int control, unsigned notification = 0) {
    return (static_cast<uintptr_t>(notification) << 16) | (static_cast<unsigned>(control) & 0xffffu);
}

// The dialog procedure: the dialog handle is the model.
using DialogProc = intptr_t (*)(void* dialog, unsigned message, uintptr_t wParam, intptr_t lParam);

// The longest edit, the Server list, and its terminator.
constexpr size_t kDialogTextSize = kMaxServerList + 2;

struct DialogControl {
    int id;  // 0 for a group box
    ControlKind kind;
    const char* label;  // with its "&" mnemonic marker
    size_t limit;       // characters an edit accepts
    bool enabled;
    bool checked;
    char text[kDialogTextSize];
};

enum DialogResult { DIALOG_CANCELLED = 0, DIALOG_OK = 1 };

class DialogModel {
public:
    DialogModel(int templateId, DialogProc proc, void* data);
    ~DialogModel();  // wipes every text: one of them may be a password
    DialogModel(const DialogModel&) = delete;
    DialogModel& operator=(const DialogModel&) = delete;

    bool Valid() const { return count_ > 0; }
    int Id() const { return id_; }
    const char* Title() const { return title_; }
    void* Data() const { return data_; }
    int ControlCount() const { return count_; }
    const DialogControl& ControlAt(int index) const { return controls_[index]; }
    const DialogControl* Control(int id) const;

    // The procedure's side.
    void SetText(int id, const char* text);  // cut to the control's limit
    size_t GetText(int id, char* out, size_t size) const;
    void SetLimit(int id, size_t limit);
    void Enable(int id, bool enabled);
    void SetChecked(int id, bool checked);
    bool Checked(int id) const;
    void SetFocus(int id);
    int Focus() const { return focus_; }
    void End(DialogResult result);
    bool Ended() const { return ended_; }
    DialogResult Result() const { return result_; }

    // The user's side: each action reaches the procedure as a message.
    // Typing beyond the limit, into a disabled control or after the end is refused.
    bool TypeChar(int id, char c);
    bool EraseChar(int id);
    bool ReplaceText(int id, const char* text);
    bool Toggle(int id);
    bool Press(int id);  // a button: OK or Cancel

    intptr_t Send(unsigned message, uintptr_t wParam, intptr_t lParam);

private:
    DialogControl* Find(int id);
    bool Editable(const DialogControl* c) const;

    int id_;
    const char* title_ = "";
    DialogProc proc_;
    void* data_;
    DialogControl controls_[12];
    int count_ = 0;
    int focus_ = 0;
    bool ended_ = false;
    DialogResult result_ = DIALOG_CANCELLED;
};

// Shows the user a model; false when it cannot be shown at all.
using DialogRenderer = bool (*)(DialogModel& dialog);

// Dialogs run one at a time in the process: the open dialogs, the renderer
// and the setup calls share it. Taken after a connection's call lock, never
// before one.
std::recursive_mutex& DialogMutex();

// Replaces the renderer (null: the controlling terminal); returns the old one.
DialogRenderer SetDialogRenderer(DialogRenderer renderer);

// Runs dialog templateId modally: init with data, then the renderer until the
// procedure ends it. A dialog that cannot be shown ends as cancelled.
DialogResult RunDialog(int templateId, void* owner, DialogProc proc, void* data);

// True for the handle of a dialog that is open now (checked by the exported procedures).
DialogModel* OpenDialog(void* handle);

// The label as the user reads it: without the mnemonic marker.
void DisplayLabel(const char* label, char* out, size_t size);

}  // namespace vordo
