// Probe: what one unit's transfer costs in this process, without the rest of
// the unit: 2 MiB ranges fetched one after another through one libcurl handle
// (reused connection, 512 KiB reads, the body gathered in a 2 MiB buffer),
// as a unit does before it copies a chunk into the file. transfer_probe.sh
// runs it under Wine beside the native curl program fetching the same ranges
// from the same server, so the two show what Wine's sockets add.
// Usage: transfer_probe <url> <chunks>. Prints one line.
#include <winsock2.h>
#include <windows.h>

#include <curl/curl.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "ProbeTiming.h"

namespace {

constexpr size_t kChunk = 2u << 20;

struct Buffer {
    std::vector<char> bytes = std::vector<char>(kChunk);
    size_t used = 0;
};

size_t Gather(char* data, size_t size, size_t count, void* target)
{
    Buffer& buffer = *static_cast<Buffer*>(target);
    size_t offered = size * count;
    if (offered > buffer.bytes.size() - buffer.used) return 0;
    std::memcpy(buffer.bytes.data() + buffer.used, data, offered);
    buffer.used += offered;
    return offered;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3) return 1;
    int chunks = std::max(1, std::atoi(argv[2]));
    curl_global_init(CURL_GLOBAL_ALL);
    CURL* curl = curl_easy_init();
    Buffer buffer;
    curl_easy_setopt(curl, CURLOPT_URL, argv[1]);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Gather);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &buffer);
    curl_easy_setopt(curl, CURLOPT_BUFFERSIZE, 512L * 1024);
    std::vector<double> ms;
    for (int i = 0; i < chunks; ++i) {
        char range[48];
        std::snprintf(range, sizeof range, "%zu-%zu", i * kChunk, (i + 1) * kChunk - 1);
        curl_easy_setopt(curl, CURLOPT_RANGE, range);
        buffer.used = 0;
        double start = ProbeNow();
        CURLcode result = curl_easy_perform(curl);
        ms.push_back(ProbeNow() - start);
        if (result != CURLE_OK || buffer.used != kChunk) {
            std::printf("transfer %d failed\n", i);
            return 2;
        }
    }
    curl_easy_cleanup(curl);
    ReportTimes("2 MiB range, libcurl in this process", ms, 38);
    return 0;
}
