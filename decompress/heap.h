// The decoder's heap: a cursor that moves up from heap_start, and a count of live blocks. Space
// comes back only when the count returns to 0. The decoder, which is C, includes this too.
#pragma once

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// Returns a block on a 4-byte boundary, or null. A block must end below heap_end; one that is
// refused still uses up its space.
void* heap_alloc(int32_t size);

void heap_release(void* block);

#ifdef __cplusplus
}
#endif
