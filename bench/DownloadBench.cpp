// Benchmark driver: runs DownloadManager with its two units from Start until
// the job comes back and prints the time and the peak working set.
// Usage: bench_download <work folder> <base url> <remote folder> <file name> <size>
// Prints one line: "seconds=S peak_mib=P base_mib=B" (B: peak before the download).
#include <windows.h>

#include <psapi.h>

#include <cstdio>
#include <cstdlib>

#include "download/DownloadManager.h"

namespace {

double PeakMiB()
{
    PROCESS_MEMORY_COUNTERS counters = {};
    counters.cb = sizeof counters;
    GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters);
    return counters.PeakWorkingSetSize / 1048576.0;
}

double Seconds(const LARGE_INTEGER& from, const LARGE_INTEGER& to)
{
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    return double(to.QuadPart - from.QuadPart) / double(frequency.QuadPart);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 6 || !SetCurrentDirectoryA(argv[1])) return 1;
    DownloadTask task{argv[4], argv[3], static_cast<uint32_t>(std::strtoul(argv[5], nullptr, 10))};
    DownloadJob job{&task, nullptr, 0};
    ChunkFlagTable flags;
    DownloadManager manager;
    manager.SetBaseUrl(argv[2]);
    double base = PeakMiB();
    manager.PrepareUnits();
    LARGE_INTEGER start, end;
    QueryPerformanceCounter(&start);
    if (!manager.Start(&job, flags)) return 2;
    while (!manager.CollectFinished(flags)) Sleep(20);  // finer than the window's 200 ms tick
    QueryPerformanceCounter(&end);
    manager.StopUnits();
    std::printf("seconds=%.3f peak_mib=%.1f base_mib=%.1f\n", Seconds(start, end), PeakMiB(), base);
    return 0;
}
