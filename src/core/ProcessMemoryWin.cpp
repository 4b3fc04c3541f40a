/*
 * Asks Windows for the process's working set in bytes and returns whole KiB, rounded down: 2047
 * bytes give 1.
 */
#include "core/ProcessMemory.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

// After windows.h, whose types it needs.
#include <psapi.h>

long long residentKb()
{
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof counters;
    if (!GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters))
        return 0;
    return static_cast<long long>(counters.WorkingSetSize / 1024);
}
