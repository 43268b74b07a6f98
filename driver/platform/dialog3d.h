// Three-dimensional control drawing around the driver's dialogs. The
// Windows controls library does not exist here: the Ctl3D setting is read
// once per process and there is nothing to load.
#pragma once

namespace vordo {

void BeginDialog3D(void* moduleInstance);
void EndDialog3D(void* moduleInstance);

// The Ctl3D setting of section Config (default 1), as read by the first dialog.
bool Dialog3DEnabled();

}  // namespace vordo
