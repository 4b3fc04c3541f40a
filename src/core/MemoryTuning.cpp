#include "core/MemoryTuning.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

void tuneAllocatorForLargeTexts(int settings)
{
#if defined(__GLIBC__)
    // Blocks below 16 MiB (the texts of lists of a few thousand boards) come from the heap rather than
    // from mappings of their own, and the top of the heap is not trimmed on every free. Larger blocks
    // are mapped and go back to the system when freed: a worker thread's heap never gives back its top,
    // not even to malloc_trim, so a huge text kept there would stay resident for good.
    if (settings & LargeBlocksFromHeap)
        mallopt(M_MMAP_THRESHOLD, 16 * 1024 * 1024);
    if (settings & KeepFreedTop)
        mallopt(M_TRIM_THRESHOLD, 512 * 1024 * 1024);
#else
    Q_UNUSED(settings);
#endif
}

void releaseFreeMemory()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}
