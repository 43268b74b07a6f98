// The dialog templates 101 to 103: title and controls, in tab order.
#pragma once

#include <cstddef>

namespace vordo {

enum ControlKind { CONTROL_GROUP, CONTROL_TEXT, CONTROL_SECRET, CONTROL_CHECK, CONTROL_BUTTON };

struct TemplateControl {
    int id;
    ControlKind kind;
    const char* label;
    size_t limit;
};

struct DialogTemplate {
    int id;
    const char* title;
    const TemplateControl* controls;
    int count;
};

// The template of a dialog, or null for an unknown id.
const DialogTemplate* FindDialogTemplate(int id);

}  // namespace vordo
