// Benchmark driver: checks a package file as VerifyPackage does (2 MiB
// blocks through our MD5) and prints the digest and the in-process time.
//   md5_bench <file>
#include <windows.h>

#include <cstdio>

#include "app/PackageCheck.h"

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: md5_bench <file>\n");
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
    std::string hex = FileMd5Hex(file);
    CloseHandle(file);
    QueryPerformanceCounter(&end);
    std::printf("%s %.3f\n", hex.c_str(),
                double(end.QuadPart - start.QuadPart) / double(frequency.QuadPart));
    return hex.empty() ? 1 : 0;
}
