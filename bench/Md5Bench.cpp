// Benchmark driver: checks a package file as VerifyPackage does (one read
// pass in 2 MiB blocks through our MD5 and, with --sha256, the SHA-256 of a
// signed release in the same pass) and prints the digests and the
// in-process time. With --in-flight the digests come from the hashing
// thread of a download instead (PackageHasher, each chunk through a view of
// the file's mapping), given the whole file as already in: its work per
// byte, as it does it while a package arrives.
//   md5_bench <file> [--sha256] [--in-flight]
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "app/Md5.h"
#include "app/PackageCheck.h"
#include "app/PackageHasher.h"
#include "platform/Handle.h"

namespace {

bool InFlight(HANDLE file, bool withSha256, PackageDigests& digests)
{
    LARGE_INTEGER size;
    if (!GetFileSizeEx(file, &size) || size.QuadPart > MAX_CHUNKS * LONGLONG(CHUNK_SIZE))
        return false;
    CHandle mapping(CreateFileMappingA(file, nullptr, PAGE_READONLY, 0, 0, nullptr));
    if (!mapping.IsValid()) return false;
    ChunkFlagTable done;
    std::memset(done.flags, 1, sizeof done.flags);
    PackageHasher hasher(static_cast<uint32_t>(size.QuadPart), withSha256, done);
    hasher.OutputMapped(mapping);
    return hasher.Finish(digests);
}

}  // namespace

int main(int argc, char** argv)
{
    bool withSha256 = false, inFlight = false, known = argc >= 2;
    for (int i = 2; i < argc; ++i) {
        withSha256 |= std::strcmp(argv[i], "--sha256") == 0;
        inFlight |= std::strcmp(argv[i], "--in-flight") == 0;
        known &= std::strcmp(argv[i], "--sha256") == 0 || std::strcmp(argv[i], "--in-flight") == 0;
    }
    if (!known) {
        std::fprintf(stderr, "usage: md5_bench <file> [--sha256] [--in-flight]\n");
        return 2;
    }
    LARGE_INTEGER frequency, start, end;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&start);
    CFileHandle file(CreateFileA(argv[1], GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                 FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!file.IsValid()) {
        std::fprintf(stderr, "cannot open %s\n", argv[1]);
        return 1;
    }
    PackageDigests digests;
    bool hashed = inFlight ? InFlight(file, withSha256, digests)
                           : HashOpenFile(file, withSha256, digests);
    file.Close();
    QueryPerformanceCounter(&end);
    if (!hashed) return 1;
    std::printf("%s %s%.3f\n", Md5ToHex(digests.md5).c_str(),
                withSha256 ? (DigestToHex(digests.sha256, 32) + " ").c_str() : "",
                double(end.QuadPart - start.QuadPart) / double(frequency.QuadPart));
    return 0;
}
