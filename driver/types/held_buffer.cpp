/*
 * Manages one reusable heap block; when Reserve has to grow it, the old block is freed first, so
 * earlier contents and Data() pointers are lost.
 */
#include "types/held_buffer.h"

#include "base/memory.h"

namespace vordo {

bool HeldBuffer::Reserve(size_t size) {
    if (data_ && size <= capacity_)
        return true;
    Release();
    data_ = static_cast<uint8_t*>(AllocateMemory(size > 0 ? size : 1));
    if (!data_)
        return false;
    capacity_ = size > 0 ? size : 1;
    return true;
}

void HeldBuffer::Release() {
    FreeMemory(data_);
    data_ = nullptr;
    capacity_ = 0;
}

}  // namespace vordo
