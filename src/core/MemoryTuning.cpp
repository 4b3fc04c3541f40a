#include "core/MemoryTuning.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

void tuneAllocatorForLargeTexts()
{
#if defined(__GLIBC__)
    // Blocks below 32 MiB come from the heap rather than from mappings of their own, and the top of the
    // heap is not trimmed on every free.
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 512 * 1024 * 1024);
#endif
}

void releaseFreeMemory()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}
