// Creates the element of an id with its initial value.
#pragma once

#include "wire/element.h"

namespace vordo {

// Null for a name-only id or when memory runs out.
CQElement* CreateElement(Eid id);

}  // namespace vordo
