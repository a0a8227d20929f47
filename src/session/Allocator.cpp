/*
 * Limits malloc to two arenas and fixes its mmap threshold, which glibc otherwise adjusts itself.
 */
#include "session/Allocator.h"

#include <malloc.h>

namespace jnh::app {

void tuneAllocator()
{
    mallopt(M_ARENA_MAX, 2);
    mallopt(M_MMAP_THRESHOLD, 1024 * 1024);
}

} // namespace jnh::app
