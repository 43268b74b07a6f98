#include "resources/dialog_templates.h"

#include "core/server_list_size.h"

namespace vordo {

namespace {

// One character more than a Server list may hold: a longer one read from a
// data source is shown whole, and refused, rather than cut.
constexpr size_t kServerLimit = kMaxServerList + 1;

// clang-format off
const TemplateControl kSetup[] = {
    {0, CONTROL_GROUP, "Data Source", 0},
    {400, CONTROL_TEXT, "&Name:", 255},
    {402, CONTROL_TEXT, "&Description:", 255},
    {405, CONTROL_TEXT, "&User Name:", 255},
    {406, CONTROL_CHECK, "Ask for &Password", 0},
    {0, CONTROL_GROUP, "Network Connection", 0},
    {403, CONTROL_TEXT, "&Server:", kServerLimit},
    {404, CONTROL_TEXT, "Ser&vice:", 255},
    {1, CONTROL_BUTTON, "OK", 0},
    {2, CONTROL_BUTTON, "Cancel", 0},
};
// clang-format on

// clang-format off
const TemplateControl kConnect[] = {
    {400, CONTROL_TEXT, "&Data Source:", 255},
    {403, CONTROL_TEXT, "&Server:", kServerLimit},
    {404, CONTROL_TEXT, "Ser&vice:", 31},
    {405, CONTROL_TEXT, "&User Name:", 31},
    {406, CONTROL_SECRET, "&Password:", 31},
    {1, CONTROL_BUTTON, "OK", 0},
    {2, CONTROL_BUTTON, "Cancel", 0},
};
// clang-format on

// clang-format off
const TemplateControl kLogin[] = {
    {405, CONTROL_TEXT, "&User Name:", 31},
    {406, CONTROL_SECRET, "&Password:", 31},
    {1, CONTROL_BUTTON, "OK", 0},
    {2, CONTROL_BUTTON, "Cancel", 0},
};
// clang-format on

template <size_t N>
constexpr DialogTemplate Template(int id, const char* title, const TemplateControl (&controls)[N]) {
    // N is deduced from the array reference, so the count follows the list of controls: kLogin
    // gives 4.
    return {id, title, controls, static_cast<int>(N)};
}

// These rows point at the control arrays above.
const DialogTemplate kTemplates[] = {
    Template(101, "Vorda ODBC 32 Bit Driver Setup", kSetup),
    Template(102, "Connect to Vorda ODBC Server", kConnect),
    Template(103, "Vorda ODBC Server Login", kLogin),
};

}  // namespace

// The pointer leads into kTemplates; the caller must test for null before using it.
const DialogTemplate* FindDialogTemplate(int id) {
    for (const DialogTemplate& t : kTemplates)
        if (t.id == id)
            return &t;
    return nullptr;
}

}  // namespace vordo
