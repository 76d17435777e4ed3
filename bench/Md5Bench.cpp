// Benchmark driver: checks a package file as VerifyPackage does (one read
// pass in 2 MiB blocks through our MD5 and, with --sha256, the SHA-256 of a
// signed release in the same pass) and prints the digests and the
// in-process time.
//   md5_bench <file> [--sha256]
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "app/Md5.h"
#include "app/PackageCheck.h"

namespace {

}  // namespace

int main(int argc, char** argv)
{
    const bool withSha256 = argc == 3 && std::strcmp(argv[2], "--sha256") == 0;
    if (argc != 2 && !withSha256) {
        std::fprintf(stderr, "usage: md5_bench <file> [--sha256]\n");
        return 2;
    }
    LARGE_INTEGER frequency, start, end;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&start);
    HANDLE file = CreateFileA(argv[1], GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        std::fprintf(stderr, "cannot open %s\n", argv[1]);
        return 1;
    }
    PackageDigests digests;
    bool hashed = HashOpenFile(file, withSha256, digests);
    CloseHandle(file);
    QueryPerformanceCounter(&end);
    if (!hashed) return 1;
    std::printf("%s %s%.3f\n", Md5ToHex(digests.md5).c_str(),
                withSha256 ? (DigestToHex(digests.sha256, 32) + " ").c_str() : "",
                double(end.QuadPart - start.QuadPart) / double(frequency.QuadPart));
    return 0;
}
