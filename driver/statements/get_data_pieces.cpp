/*
 * Frees the converted value and forgets the reading position.
 */
#include "statements/get_data_pieces.h"

#include "base/memory.h"

namespace vordo {

void GetDataPieces::Clear() {
    FreeMemory(whole);
    // Otherwise the next Reset would free it again.
    whole = nullptr;
    column = 0;
    target = 0;
    finished = false;
    offset = 0;
    total = 0;
}

}  // namespace vordo
