#include "platform/dialog3d.h"

#include "core/profile.h"

namespace vordo {

namespace {
int g_ctl3d = -1;  // not read yet
}  // namespace

void BeginDialog3D(void* /*moduleInstance*/) {
    if (g_ctl3d < 0)
        g_ctl3d = ProfileInt("Config", "Ctl3D", 1) != 0 ? 1 : 0;
}

void EndDialog3D(void* /*moduleInstance*/) {}

bool Dialog3DEnabled() {
    BeginDialog3D(nullptr);
    return g_ctl3d == 1;
}

}  // namespace vordo
