/*
 * Draws a dialog model as lines of text and turns key presses into calls on that model. Terminal
 * switches the tty to single-byte input and restores it when it is destroyed, ReadKey reduces the
 * bytes to a Key, and the loop in RenderOnTerminal applies the key to the current field. The loop
 * ends only when the dialog procedure has ended the dialog, so even a cancel goes through the
 * Cancel button.
 */
#include "platform/terminal_dialog.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include "platform/dialog_model.h"

namespace vordo {

namespace {

constexpr char kEscape = 0x1b;
constexpr char kBell[] = "\a";

// Owns the descriptor and the settings found on it. fd_ stays -1 unless both settings calls
// worked, so Open() also says that there is something to restore.
class Terminal {
public:
    Terminal() {
        fd_ = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (fd_ < 0)
            return;
        if (tcgetattr(fd_, &saved_) != 0) {
            close(fd_);
            fd_ = -1;
            return;
        }
        struct termios raw = saved_;
        // Without ICANON a byte arrives before Enter is pressed, without ECHO a password stays off
        // the screen, and without ISIG Ctrl-C is the byte 0x03 instead of a signal to the whole
        // application.
        raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG | IEXTEN);
        // Enter now arrives as a carriage return, untranslated.
        raw.c_iflag &= ~static_cast<tcflag_t>(IXON | ICRNL | INLCR);
        // A read waits for one byte, however long that takes.
        raw.c_cc[VMIN] = 1;
        raw.c_cc[VTIME] = 0;
        if (tcsetattr(fd_, TCSADRAIN, &raw) != 0) {
            close(fd_);
            fd_ = -1;
        }
    }
    ~Terminal() {
        if (fd_ < 0)
            return;
        Write("\r\n");
        // Must come before the close; otherwise the shell would be left without echo and line
        // editing.
        tcsetattr(fd_, TCSADRAIN, &saved_);
        close(fd_);
    }
    Terminal(const Terminal&) = delete;
    Terminal& operator=(const Terminal&) = delete;

    bool Open() const { return fd_ >= 0; }

    void Write(const char* text) {
        size_t n = strlen(text);
        while (n > 0) {
            // A write may take only part of the text, so the loop goes on with the rest; an error
            // other than EINTR ends it silently.
            ssize_t w = write(fd_, text, n);
            if (w < 0 && errno == EINTR)
                continue;
            if (w <= 0)
                return;
            text += w;
            n -= static_cast<size_t>(w);
        }
    }

    // One byte, or -1 at the end of input.
    int Read() {
        for (;;) {
            unsigned char c;
            ssize_t r = read(fd_, &c, 1);
            if (r == 1)
                return c;
            if (r < 0 && errno == EINTR)
                continue;
            // An error ends up here as well as the end of input; ReadKey takes both as a cancel.
            return -1;
        }
    }

    // Whether another byte follows at once (the rest of an escape sequence).
    bool More() {
        struct pollfd p = {fd_, POLLIN, 0};
        // Waits up to 50 ms: an arrow key sends its remaining bytes at once, while a lone Esc is
        // followed by nothing.
        return poll(&p, 1, 50) == 1;
    }

private:
    int fd_ = -1;
    struct termios saved_ {};
};

// Only these can be the current field; buttons, group boxes and disabled controls are passed over.
bool IsField(const DialogControl& c) {
    return c.enabled && (c.kind == CONTROL_TEXT || c.kind == CONTROL_SECRET || c.kind == CONTROL_CHECK);
}

void DrawControl(Terminal& term, const DialogControl& c, bool fresh) {
    char label[128];
    DisplayLabel(c.label, label, sizeof label);
    // The longest line, a disabled text redrawn in place, takes 4 + 2 + 127 + 1 + 255 + 8 = 397
    // characters of these 416 bytes.
    char line[kDialogTextSize + 160];
    // A redraw returns to the start of the line and erases it, so a shortened text leaves nothing
    // behind.
    const char* start = fresh ? "\r\n" : "\r\x1b[K";
    switch (c.kind) {
    case CONTROL_GROUP: snprintf(line, sizeof line, "%s %s", start, label); break;
    case CONTROL_CHECK: snprintf(line, sizeof line, "%s  [%c] %s", start, c.checked ? 'x' : ' ', label); break;
    // Only the label is drawn, never the text.
    case CONTROL_SECRET: snprintf(line, sizeof line, "%s  %s ", start, label); break;
    case CONTROL_TEXT:
        snprintf(line, sizeof line, "%s  %s %s%s", start, label, c.text, c.enabled ? "" : " (fixed)");
        break;
    case CONTROL_BUTTON: line[0] = '\0'; break;
    }
    term.Write(line);
    memset(line, 0, sizeof line);
}

int IndexOf(const DialogModel& dialog, int id) {
    for (int i = 0; i < dialog.ControlCount(); ++i)
        if (dialog.ControlAt(i).id == id && id != 0)
            return i;
    return -1;
}

// An index of -1 searches from the start. Wrapping includes the index itself, so a sole field is
// its own successor; with fields at 1 and 3, 3 leads to 1.
int NextField(const DialogModel& dialog, int index, bool wrap) {
    for (int i = index + 1; i < dialog.ControlCount(); ++i)
        if (IsField(dialog.ControlAt(i)))
            return i;
    if (!wrap)
        return -1;
    for (int i = 0; i <= index && i < dialog.ControlCount(); ++i)
        if (IsField(dialog.ControlAt(i)))
            return i;
    return -1;
}

int PreviousField(const DialogModel& dialog, int index) {
    for (int i = index - 1; i >= 0; --i)
        if (IsField(dialog.ControlAt(i)))
            return i;
    // No wrapping upwards: the first field stays current.
    return index;
}

enum class Key { Char, Enter, Tab, Up, Down, Erase, Clear, Cancel, Ignore };

// The byte left in c matters to the caller only for Key::Char.
Key ReadKey(Terminal& term, int& c) {
    c = term.Read();
    switch (c) {
    case -1:
    case 0x03:
    case 0x04: return Key::Cancel;
    case '\r':
    case '\n': return Key::Enter;
    case '\t': return Key::Tab;
    case 0x7f:
    case 0x08: return Key::Erase;
    case 0x15: return Key::Clear;
    case kEscape: {
        if (!term.More())
            return Key::Cancel;
        int next = term.Read();
        if (next != '[' && next != 'O')
            return Key::Ignore;
        int code = term.Read();
        // Skip the parameters of a longer sequence up to its final byte.
        while (code >= '0' && code <= '9')
            code = term.Read();
        // Ctrl-Up as ESC [ 1 ; 5 A: the digit 1 is skipped above, this loop passes 5 and stops at
        // A, which gives Up. Reading to the final byte keeps the rest of a sequence from being
        // typed into a field.
        if (code == ';')
            while ((code = term.Read()) != -1 && !(code >= '@' && code <= '~')) {
            }
        return code == 'A' ? Key::Up : code == 'B' ? Key::Down : Key::Ignore;
    }
    // Only printable ASCII is typed; the bytes of other characters are ignored.
    default: return c >= 0x20 && c < 0x7f ? Key::Char : Key::Ignore;
    }
}

}  // namespace

bool RenderOnTerminal(DialogModel& dialog) {
    Terminal term;
    if (!term.Open())
        return false;

    term.Write("\r\n");
    term.Write(dialog.Title());
    for (int i = 0; i < dialog.ControlCount(); ++i)
        DrawControl(term, dialog.ControlAt(i), true);
    term.Write("\r\n  (Enter: next field, OK on the last; Tab: next field; Esc: Cancel)");

    int current = IndexOf(dialog, dialog.Focus());
    // The focus may be on a button or a disabled control; the next field after it is taken then.
    if (current < 0 || !IsField(dialog.ControlAt(current)))
        current = NextField(dialog, current < 0 ? -1 : current, true);
    if (current < 0) {
        // Nothing to edit: the dialog is only confirmed.
        dialog.Press(CONTROL_OK);
        // If the press did not end the dialog, RunDialog still reports a cancel.
        return true;
    }
    DrawControl(term, dialog.ControlAt(current), true);
    while (!dialog.Ended()) {
        // A reference into the model, so the redraws below show the text after the change.
        const DialogControl& control = dialog.ControlAt(current);
        int c = 0;
        int moveTo = -1;
        switch (ReadKey(term, c)) {
        case Key::Cancel: dialog.Press(CONTROL_CANCEL); break;
        case Key::Char:
            if (control.kind == CONTROL_CHECK) {
                bool yes = c == 'y' || c == 'Y';
                bool no = c == 'n' || c == 'N';
                // Space flips the box, while y and n set it: y on a checked box does nothing.
                if (c == ' ' || (yes && !control.checked) || (no && control.checked))
                    dialog.Toggle(control.id);
            } else if (!dialog.TypeChar(control.id, static_cast<char>(c))) {
                // The model refused the character, for instance because the field is full.
                term.Write(kBell);
                break;
            }
            if (control.kind == CONTROL_SECRET)
                break;
            DrawControl(term, control, false);
            break;
        case Key::Erase:
            dialog.EraseChar(control.id);
            if (control.kind != CONTROL_SECRET)
                DrawControl(term, control, false);
            break;
        case Key::Clear:
            // Each character erased sends its own change message.
            while (dialog.EraseChar(control.id)) {
            }
            if (control.kind != CONTROL_SECRET)
                DrawControl(term, control, false);
            break;
        case Key::Enter: {
            // Without wrapping, -1 marks the last field, where Enter accepts the dialog.
            int next = NextField(dialog, current, false);
            if (next >= 0) {
                moveTo = next;
                break;
            }
            const DialogControl* ok = dialog.Control(CONTROL_OK);
            if (ok && ok->enabled) {
                dialog.Press(CONTROL_OK);
            } else {
                // OK is disabled, so the user is sent back to the first field.
                term.Write(kBell);
                moveTo = NextField(dialog, -1, true);
            }
            break;
        }
        case Key::Tab:
        case Key::Down: moveTo = NextField(dialog, current, true); break;
        case Key::Up: moveTo = PreviousField(dialog, current); break;
        case Key::Ignore: break;
        }
        // The key may have ended the dialog, and then no further field is drawn.
        if (moveTo >= 0 && !dialog.Ended()) {
            current = moveTo;
            // Keeps the model's focus in step with the field on screen.
            dialog.SetFocus(dialog.ControlAt(current).id);
            DrawControl(term, dialog.ControlAt(current), true);
        }
    }
    return true;
}

}  // namespace vordo
