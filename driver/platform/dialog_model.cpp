/*
 * Keeps a dialog as an array of controls and runs it modally. RunDialog builds a model from its
 * template, lists it as open, sends the init message and passes it to a renderer. The user's
 * actions change a control first and then call the dialog procedure, which closes the dialog
 * through End. RunDialog holds DialogMutex for its whole run, since the open list and the renderer
 * belong to the process.
 */
#include "platform/dialog_model.h"

#include <cstring>

#include "platform/dialog3d.h"
#include "platform/module.h"
#include "platform/terminal_dialog.h"

namespace vordo {

namespace {

DialogRenderer g_renderer = nullptr;

// The dialogs open now, innermost last: a handle given to an exported
// procedure is used only when it is one of them.
DialogModel* g_open[8];
int g_openCount = 0;

// Fails when eight dialogs are open already; RunDialog then answers as if the user had cancelled.
bool Register(DialogModel* dialog) {
    if (g_openCount == static_cast<int>(sizeof g_open / sizeof g_open[0]))
        return false;
    g_open[g_openCount++] = dialog;
    return true;
}

void Unregister(DialogModel* dialog) {
    for (int i = 0; i < g_openCount; ++i)
        if (g_open[i] == dialog) {
            // The last entry fills the gap. Nested dialogs end innermost first, so the order of
            // the others holds.
            g_open[i] = g_open[--g_openCount];
            return;
        }
}

}  // namespace

// A template that is missing or has more than 12 controls leaves count_ at 0, and Valid() is then
// false.
DialogModel::DialogModel(int templateId, DialogProc proc, void* data) : id_(templateId), proc_(proc), data_(data) {
    memset(controls_, 0, sizeof controls_);
    const DialogTemplate* t = FindDialogTemplate(templateId);
    if (!t || t->count > static_cast<int>(sizeof controls_ / sizeof controls_[0]))
        return;
    title_ = t->title;
    for (int i = 0; i < t->count; ++i) {
        DialogControl& c = controls_[i];
        c.id = t->controls[i].id;
        c.kind = t->controls[i].kind;
        c.label = t->controls[i].label;
        // At most 255, so that the NUL still fits into the 256 bytes of text.
        c.limit = t->controls[i].limit < kDialogTextSize ? t->controls[i].limit : kDialogTextSize - 1;
        c.enabled = true;
    }
    count_ = t->count;
    for (int i = 0; i < count_; ++i)
        if (controls_[i].kind != CONTROL_GROUP) {
            focus_ = controls_[i].id;
            break;
        }
}

// A model that was never listed may come here too: Unregister then finds nothing. The volatile
// writes keep the compiler from dropping a wipe of memory that is about to go away.
DialogModel::~DialogModel() {
    Unregister(this);
    volatile char* p = reinterpret_cast<volatile char*>(controls_);
    for (size_t i = 0; i < sizeof controls_; ++i)
        p[i] = 0;
}

DialogControl* DialogModel::Find(int id) {
    // Group boxes carry id 0, so 0 must not match one of them.
    if (id == 0)
        return nullptr;
    for (int i = 0; i < count_; ++i)
        if (controls_[i].id == id)
            return &controls_[i];
    return nullptr;
}

const DialogControl* DialogModel::Control(int id) const { return const_cast<DialogModel*>(this)->Find(id); }

void DialogModel::SetText(int id, const char* text) {
    DialogControl* c = Find(id);
    if (!c)
        return;
    size_t n = text ? strnlen(text, c->limit) : 0;
    memcpy(c->text, text ? text : "", n);
    // Zeroing the rest leaves no tail of a longer earlier text: after "ab" replaces "secret",
    // bytes 2 to 255 are zero.
    memset(c->text + n, 0, sizeof c->text - n);
}

size_t DialogModel::GetText(int id, char* out, size_t size) const {
    if (!out || size == 0)
        return 0;
    const DialogControl* c = Control(id);
    // At most size - 1 characters are copied; an unknown control gives "" and 0.
    size_t n = c ? strnlen(c->text, size - 1) : 0;
    if (c)
        memcpy(out, c->text, n);
    out[n] = '\0';
    return n;
}

// A text already longer than the new limit stays as it is; only further typing is refused.
void DialogModel::SetLimit(int id, size_t limit) {
    if (DialogControl* c = Find(id))
        c->limit = limit < kDialogTextSize ? limit : kDialogTextSize - 1;
}

void DialogModel::Enable(int id, bool enabled) {
    if (DialogControl* c = Find(id))
        c->enabled = enabled;
}

void DialogModel::SetChecked(int id, bool checked) {
    if (DialogControl* c = Find(id))
        c->checked = checked;
}

bool DialogModel::Checked(int id) const {
    const DialogControl* c = Control(id);
    return c && c->checked;
}

void DialogModel::SetFocus(int id) {
    if (Find(id))
        focus_ = id;
}

// Only records the outcome. The renderer sees it through Ended(), and from here on the user's
// actions are refused.
void DialogModel::End(DialogResult result) {
    ended_ = true;
    result_ = result;
}

bool DialogModel::Editable(const DialogControl* c) const {
    return c && !ended_ && c->enabled && (c->kind == CONTROL_TEXT || c->kind == CONTROL_SECRET);
}

intptr_t DialogModel::Send(unsigned message, uintptr_t wParam, intptr_t lParam) {
    return proc_ ? proc_(this, message, wParam, lParam) : 0;
}

bool DialogModel::TypeChar(int id, char c) {
    DialogControl* control = Find(id);
    if (!Editable(control))
        return false;
    size_t n = strlen(control->text);
    // With the highest limit, 255, the last character goes to index 254 and the NUL to 255.
    if (n >= control->limit)
        return false;
    control->text[n] = c;
    control->text[n + 1] = '\0';
    // Sent after the change, so the procedure reads the new text.
    Send(DIALOG_MSG_COMMAND, CommandParam(id, DIALOG_NOTIFY_CHANGE), 0);
    return true;
}

bool DialogModel::EraseChar(int id) {
    DialogControl* control = Find(id);
    if (!Editable(control) || !control->text[0])
        return false;
    control->text[strlen(control->text) - 1] = '\0';
    Send(DIALOG_MSG_COMMAND, CommandParam(id, DIALOG_NOTIFY_CHANGE), 0);
    return true;
}

// False can also mean that the text was cut: the shortened text is then stored and the change
// message sent all the same.
bool DialogModel::ReplaceText(int id, const char* text) {
    DialogControl* control = Find(id);
    if (!Editable(control))
        return false;
    SetText(id, text);
    Send(DIALOG_MSG_COMMAND, CommandParam(id, DIALOG_NOTIFY_CHANGE), 0);
    return !text || strlen(text) <= control->limit;
}

bool DialogModel::Toggle(int id) {
    DialogControl* control = Find(id);
    if (!control || ended_ || !control->enabled || control->kind != CONTROL_CHECK)
        return false;
    control->checked = !control->checked;
    Send(DIALOG_MSG_COMMAND, CommandParam(id), 0);
    return true;
}

// True means that the procedure got the command, not that the dialog ended.
bool DialogModel::Press(int id) {
    DialogControl* control = Find(id);
    if (!control || ended_ || !control->enabled || control->kind != CONTROL_BUTTON)
        return false;
    Send(DIALOG_MSG_COMMAND, CommandParam(id), 0);
    return true;
}

// Recursive, so a dialog procedure can open a second dialog on the same thread while RunDialog
// holds the lock.
std::recursive_mutex& DialogMutex() {
    static std::recursive_mutex mutex;
    return mutex;
}

DialogRenderer SetDialogRenderer(DialogRenderer renderer) {
    std::lock_guard<std::recursive_mutex> guard(DialogMutex());
    DialogRenderer old = g_renderer;
    g_renderer = renderer;
    return old;
}

DialogResult RunDialog(int templateId, void* /*owner: the terminal stands in for it*/, DialogProc proc, void* data) {
    std::lock_guard<std::recursive_mutex> guard(DialogMutex());
    DialogModel dialog(templateId, proc, data);
    // Listed before the init message, so that OpenDialog finds the handle while the procedure
    // handles it.
    if (!dialog.Valid() || !Register(&dialog))
        return DIALOG_CANCELLED;
    BeginDialog3D(ModuleInstance());
    dialog.Send(DIALOG_MSG_INIT, 0, reinterpret_cast<intptr_t>(data));
    DialogRenderer render = g_renderer ? g_renderer : RenderOnTerminal;
    // A procedure that ends the dialog during init is never shown to the user.
    bool shown = dialog.Ended() || render(dialog);
    EndDialog3D(ModuleInstance());
    // A renderer that returns before the procedure has called End counts as a cancel.
    if (!shown || !dialog.Ended())
        return DIALOG_CANCELLED;
    return dialog.Result();
}

DialogModel* OpenDialog(void* handle) {
    for (int i = 0; i < g_openCount; ++i)
        if (g_open[i] == handle)
            return g_open[i];
    return nullptr;
}

void DisplayLabel(const char* label, char* out, size_t size) {
    if (!out || size == 0)
        return;
    size_t o = 0;
    for (const char* p = label ? label : ""; *p && o + 1 < size; ++p) {
        // A single "&" is dropped and a double one gives one: "&Server" reads "Server" and "A &&
        // B" reads "A & B".
        if (*p == '&' && p[1] != '&')
            continue;
        if (*p == '&')
            ++p;
        out[o++] = *p;
    }
    out[o] = '\0';
}

}  // namespace vordo
