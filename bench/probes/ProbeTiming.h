// What the probes share: a millisecond clock and one line of figures.
#pragma once

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <vector>

inline double ProbeNow()
{
    LARGE_INTEGER counter, frequency;
    QueryPerformanceCounter(&counter);
    QueryPerformanceFrequency(&frequency);
    return double(counter.QuadPart) * 1000.0 / double(frequency.QuadPart);
}

// "<what> median M ms  p95 P ms  (N)", `what` padded to `width` columns.
inline void ReportTimes(const char* what, std::vector<double> ms, int width)
{
    if (ms.empty()) return;
    std::sort(ms.begin(), ms.end());
    std::printf("%-*s median %7.3f ms  p95 %7.3f ms  (%zu)\n", width, what, ms[ms.size() / 2],
                ms[ms.size() * 95 / 100], ms.size());
}
