// Benchmark driver: runs DownloadManager with its two units from Start until
// the job comes back and prints the time and the peak working set; with
// "md5" or "md5+sha256" the package's digests are computed while it arrives,
// as the launcher does.
// "proxy=http://host:port" sends every range through that proxy, as a
// round whose server's route names it does.
// Usage: bench_download <work folder> <base url> <remote folder> <file name> <size>
//            [md5|md5+sha256] [proxy=URL]
// Prints one line: "seconds=S peak_mib=P base_mib=B" (B: peak before the
// download), with hashing followed by " tail_ms=T md5=HEX": T from the job's
// return to the digests' being known.
#include <windows.h>

#include <psapi.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "encoding/TextConversion.h"
#include "app/Md5.h"
#include "app/PackageHasher.h"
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
    if (argc < 6 || argc > 8 || !SetCurrentDirectoryA(argv[1])) return 1;
    const char* hashing = nullptr;
    std::string proxy;
    for (int i = 6; i < argc; ++i) {
        if (std::strncmp(argv[i], "proxy=", 6) == 0)
            proxy = argv[i] + 6;
        else
            hashing = argv[i];
    }
    DownloadTask task{WideFromAnsi(argv[4]), WideFromAnsi(argv[3]),
                      static_cast<uint32_t>(std::strtoul(argv[5], nullptr, 10)),
                      std::string(argv[3]) + "," + argv[4]};
    DownloadJob job{&task, nullptr, 0};
    ChunkFlagTable flags;
    std::unique_ptr<PackageHasher> hasher;
    if (hashing) {
        hasher = std::make_unique<PackageHasher>(task.size, std::strcmp(hashing, "md5+sha256") == 0,
                                                 flags);
        job.observer = hasher.get();
    }
    DownloadManager manager;
    manager.SetBaseUrl(argv[2]);
    if (!proxy.empty())
        manager.SetRoutes({ServerRoute{argv[2], {ProxyHop{proxy.substr(proxy.find("://") + 3)}},
                                       "bench", 0, 0}});
    double base = PeakMiB();
    manager.PrepareUnits();
    LARGE_INTEGER start, end, known;
    QueryPerformanceCounter(&start);
    if (!manager.Start(&job, flags)) return 2;
    while (!manager.CollectFinished(flags)) Sleep(20);  // finer than the window's 200 ms tick
    QueryPerformanceCounter(&end);
    PackageDigests digests;
    if (hasher && !hasher->Finish(digests)) return 3;
    QueryPerformanceCounter(&known);
    manager.StopUnits();
    CloseHandle(job.file);
    std::printf("seconds=%.3f peak_mib=%.1f base_mib=%.1f", Seconds(start, end), PeakMiB(), base);
    if (hasher)
        std::printf(" tail_ms=%.1f md5=%s", Seconds(end, known) * 1000.0,
                    Md5ToHex(digests.md5).c_str());
    std::printf("\n");
    return 0;
}
