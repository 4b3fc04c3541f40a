#pragma once

// What the benchmarks that time whole runs share: the clock every process of the machine reads alike, and
// the median of a series.
#include <QtGlobal>
#include <algorithm>
#include <chrono>
#include <vector>

inline qint64 steadyNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

inline double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}
