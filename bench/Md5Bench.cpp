// Benchmark driver: checks a package file as VerifyPackage does (one read
// pass in 2 MiB blocks through our MD5 and, with --sha256, the SHA-256 of a
// signed release in the same pass) and prints the digests and the
// in-process time. With --in-flight the digests come from the hashing
// thread of a download instead (PackageHasher, each chunk through a view of
// the file's mapping), given the whole file as already in: its work per
// byte, as it does it while a package arrives. With --saved-chunks it times
// instead the re-check that precedes a resumed download of a release with
// chunk digests (ForgetUnmatchedChunks, every chunk of the file saved).
//   md5_bench <file> [--sha256] [--in-flight] [--saved-chunks]
#include <windows.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>

#include "app/Md5.h"
#include "app/PackageCheck.h"
#include "app/PackageHasher.h"
#include "app/StreamedInstall.h"
#include "encoding/TextConversion.h"
#include "platform/Handle.h"
#include "release/ReleaseCrypto.h"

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

double SecondsSince(const LARGE_INTEGER& start)
{
    LARGE_INTEGER frequency, end;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&end);
    return double(end.QuadPart - start.QuadPart) / double(frequency.QuadPart);
}

// The statement's chunk digests, made first and not timed; then the re-check.
int SavedChunks(const char* path)
{
    CFileHandle file(CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0,
                                 nullptr));
    LARGE_INTEGER size;
    if (!file.IsValid() || !GetFileSizeEx(file, &size) ||
        size.QuadPart > MAX_CHUNKS * LONGLONG(CHUNK_SIZE))
        return 1;
    uint32_t bytes = static_cast<uint32_t>(size.QuadPart);
    ReleaseStatement statement;
    statement.version = 3;
    std::string chunk(CHUNK_SIZE, '\0');
    for (uint32_t index = 0; index < ChunkCount(bytes); ++index) {
        DWORD read = 0;
        if (!ReadFile(file, &chunk[0], ChunkLength(bytes, index), &read, nullptr)) return 1;
        Sha256Digest digest{};
        Sha256Of(chunk.data(), read, digest.data());
        statement.chunkSha256.push_back(digest);
    }
    file.Close();
    ChunkFlagTable done;
    std::memset(done.flags, 1, sizeof done.flags);
    std::atomic<bool> stop{false};
    LARGE_INTEGER start;
    QueryPerformanceCounter(&start);
    if (!ForgetUnmatchedChunks(WideFromAnsi(path), bytes, statement, done, stop)) return 1;
    double seconds = SecondsSince(start);
    for (uint32_t index = 0; index < ChunkCount(bytes); ++index)
        if (!IsChunkDone(done, index)) return 1;  // every chunk is the one its digest names
    std::printf("saved chunks %u %.3f\n", ChunkCount(bytes), seconds);
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[2], "--saved-chunks") == 0) return SavedChunks(argv[1]);
    bool withSha256 = false, inFlight = false, known = argc >= 2;
    for (int i = 2; i < argc; ++i) {
        withSha256 |= std::strcmp(argv[i], "--sha256") == 0;
        inFlight |= std::strcmp(argv[i], "--in-flight") == 0;
        known &= std::strcmp(argv[i], "--sha256") == 0 || std::strcmp(argv[i], "--in-flight") == 0;
    }
    if (!known) {
        std::fprintf(stderr, "usage: md5_bench <file> [--sha256] [--in-flight] | --saved-chunks\n");
        return 2;
    }
    LARGE_INTEGER start;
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
    double seconds = SecondsSince(start);
    if (!hashed) return 1;
    std::printf("%s %s%.3f\n", Md5ToHex(digests.md5).c_str(),
                withSha256 ? (DigestToHex(digests.sha256, 32) + " ").c_str() : "",
                seconds);
    return 0;
}
