#pragma once

#include <QtConcurrent/QtConcurrentRun>
#include <utility>

// Sets the C library's allocator up for a client that reads device lists of megabytes again and again:
// memory freed by one list is kept for the next instead of being handed back to the system at once and
// faulted in afresh (which, for a 3,000-board list, cost the window tens of milliseconds per list). The
// channel hands it back explicitly once the lists stop coming (`releaseFreeMemory`). Call once at start,
// before any thread is made. Does nothing where the allocator has no such settings (Windows' heap).
// The benchmarks also apply each setting alone, to show what it buys.
enum AllocatorSetting { LargeBlocksFromHeap = 1, KeepFreedTop = 2, AllAllocatorSettings = 3 };
void tuneAllocatorForLargeTexts(int settings = AllAllocatorSettings);

// Hands memory that is free but kept by the allocator back to the system.
void releaseFreeMemory();

// Frees a large value (a list of thousands of entries takes milliseconds) on a worker thread. The value
// must not share anything with the UI thread that is not thread-safe.
template<typename T>
void freeOffThread(T value)
{
    (void)QtConcurrent::run([value = std::move(value)]() mutable { T gone = std::move(value); });
}
