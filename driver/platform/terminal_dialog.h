// The dialog renderer on the controlling terminal (/dev/tty). Enter moves to
// the next field and accepts the dialog on the last one, Tab moves on
// (wrapping), Backspace and Ctrl-U edit, Space toggles a check box, and Esc,
// Ctrl-C or Ctrl-D cancel. A password is read without echo; a field takes no
// more characters than its limit.
#pragma once

namespace vordo {

class DialogModel;

// False when there is no controlling terminal to show the dialog on.
bool RenderOnTerminal(DialogModel& dialog);

}  // namespace vordo
