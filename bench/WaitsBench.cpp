// Benchmark driver: how long the waits that tests only bound really last.
// Usage (bench/waits.py runs it against its package server):
//   bench_waits sleep                          WorkerThread::Sleep(100)
//   bench_waits backoff <root> <folder> <name> <size>
//       one unit through failed turns until the job is back
//   bench_waits stop <root> <folder> <name> <size>
//       StopUnits with a reply under way
//   bench_waits abandon <url>                  the manifest fetch's return after
//                                              its abandonment mid-reply
//   bench_waits held                           a step retried on a held file:
//                                              its return after the close's signal
// Prints one line: "ms=M" (the figure in milliseconds).
#include <windows.h>

#include <curl/curl.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "encoding/TextConversion.h"
#include "app/ManifestFetch.h"
#include "download/DownLoadUnit.h"
#include "download/DownloadManager.h"
#include "download/WorkerThread.h"
#include "platform/FileRetry.h"

namespace {

using Clock = std::chrono::steady_clock;

double MillisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// A manager serving one job of `argv[2..5]`, started (its file in the
// current folder).
struct Download {
    explicit Download(char** argv)
        : task{WideFromAnsi(argv[4]), WideFromAnsi(argv[3]), static_cast<uint32_t>(std::strtoul(argv[5], nullptr, 10)),
               std::string(argv[3]) + "," + argv[4]},
          job{&task, nullptr, 0}
    {
        manager.SetBaseUrl(argv[2]);
        started = manager.Start(&job, flags);
    }
    DownloadTask task;
    DownloadJob job;
    ChunkFlagTable flags;
    DownloadManager manager;
    bool started = false;
};

double Backoff(char** argv)
{
    Download download(argv);
    Clock::time_point start = Clock::now();
    DownLoadUnit unit(&download.manager);
    unit.Start();
    while (!download.manager.CollectFinished(download.flags)) Sleep(20);
    double ms = MillisecondsSince(start);
    unit.Stop();
    return ms;
}

double Stop(char** argv)
{
    Download download(argv);
    download.manager.PrepareUnits();
    Sleep(1500);  // the reply is under way
    Clock::time_point start = Clock::now();
    download.manager.StopUnits();
    return MillisecondsSince(start);
}

double Abandon(const char* url)
{
    Clock::time_point abandoned;
    std::thread closer([&abandoned] {
        Sleep(1500);
        abandoned = Clock::now();
        g_manifestAbandoned = true;
    });
    ManifestBuffer buffer;
    FetchSmallText(buffer, url);
    closer.join();
    return MillisecondsSince(abandoned);
}

// A file held with no sharing, as a scanner holds one; the window thread's
// retry of a step on it, then the close's signal 1.5 s in.
double Held()
{
    const std::string path = "held.bin";
    HANDLE holder = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (holder == INVALID_HANDLE_VALUE) return -1;
    Clock::time_point abandoned;
    std::thread closer([&abandoned] {
        Sleep(1500);
        abandoned = Clock::now();
        FileRetriesAbandoned() = true;
    });
    DeleteFileRetrying(WideFromAnsi(path));
    double ms = MillisecondsSince(abandoned);
    closer.join();
    CloseHandle(holder);
    DeleteFileA(path.c_str());
    return ms;
}

}  // namespace

int main(int argc, char** argv)
{
    curl_global_init(CURL_GLOBAL_ALL);
    std::string what = argc > 1 ? argv[1] : "";
    double ms = -1;
    if (what == "sleep") {
        Clock::time_point start = Clock::now();
        WorkerThread::Sleep(100);
        ms = MillisecondsSince(start);
    } else if (what == "backoff" && argc == 6) {
        ms = Backoff(argv);
    } else if (what == "stop" && argc == 6) {
        ms = Stop(argv);
    } else if (what == "abandon" && argc == 3) {
        ms = Abandon(argv[2]);
    } else if (what == "held") {
        ms = Held();
    }
    curl_global_cleanup();
    if (ms < 0) return 1;
    std::printf("ms=%.1f\n", ms);
    return 0;
}
