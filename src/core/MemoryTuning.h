#pragma once

// Sets the C library's allocator up for a client that reads device lists of megabytes again and again:
// memory freed by one list is kept for the next instead of being handed back to the system at once and
// faulted in afresh (which, for a 3,000-board list, cost the window tens of milliseconds per list). The
// channel hands it back explicitly once the lists stop coming (`releaseFreeMemory`). Call once at start,
// before any thread is made. Does nothing where the allocator has no such settings.
void tuneAllocatorForLargeTexts();

// Hands memory that is free but kept by the allocator back to the system.
void releaseFreeMemory();
