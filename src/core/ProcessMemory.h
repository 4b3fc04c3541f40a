#pragma once

// The resident memory (working set) of this process in KiB; 0 when the system does not tell.
// One implementation per platform: ProcessMemory.cpp reads /proc, ProcessMemoryWin.cpp asks Windows.
long long residentKb();
