// The resume table "DownloadFileflg.cfg" and the identity file as a start
// folder may hold them, with the chunk geometry of the package they are
// resumed for. Input: the package size (4 bytes, little-endian), then the
// file's bytes. The table holds the file's first 1024 bytes and zeros after;
// the chunks to fetch and the chunks done cover the package exactly once,
// each chunk inside it; an identity matches only the file's exact bytes.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "FuzzCheck.h"
#include "download/ChunkFlagTable.h"
#include "download/ResumeIdentity.h"

namespace {

// In memory where the system offers it: the files are written on every run.
// The file goes when the process ends.
const std::string& ScratchPath()
{
    static const std::string path =
        std::string(access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp") + "/varnel-resume-fuzz-" +
        std::to_string(getpid());
    static const int removal = std::atexit([] { std::remove(path.c_str()); });
    (void)removal;
    return path;
}

void WriteScratch(const uint8_t* data, size_t size)
{
    std::FILE* file = std::fopen(ScratchPath().c_str(), "wb");
    FUZZ_CHECK(file != nullptr);
    FUZZ_CHECK(std::fwrite(data, 1, size, file) == size);
    FUZZ_CHECK(std::fclose(file) == 0);
}

void CheckTable(const ChunkFlagTable& table, const uint8_t* bytes, size_t size)
{
    for (size_t i = 0; i < MAX_CHUNKS; ++i) FUZZ_CHECK(table.flags[i] == (i < size ? bytes[i] : 0));
}

// What the download queues for a package of `size` bytes from this table.
void CheckChunks(const ChunkFlagTable& table, uint32_t size)
{
    uint32_t count = ChunkCount(size);
    uint64_t done = 0;
    uint64_t queued = 0;
    for (uint32_t index = 0; index < count; ++index) {
        uint32_t length = ChunkLength(size, index);
        uint64_t start = static_cast<uint64_t>(index) * CHUNK_SIZE;
        FUZZ_CHECK(length >= 1 && length <= CHUNK_SIZE);
        FUZZ_CHECK(start + length <= size);
        FUZZ_CHECK(IsChunkDone(table, index) == (index < MAX_CHUNKS && table.flags[index] == 1));
        (IsChunkDone(table, index) ? done : queued) += length;
    }
    FUZZ_CHECK(done + queued == size);
    FUZZ_CHECK(static_cast<uint64_t>(count) * CHUNK_SIZE >= size);
    FUZZ_CHECK(!IsChunkDone(table, MAX_CHUNKS) && !IsChunkDone(table, UINT32_MAX));
}

// One identity per run, to keep the file reads few: the file's exact bytes,
// one byte more, or one less. Identities are shorter than the reader's 1024
// bytes (their manifest fits in 512), so a match means the very bytes.
void CheckIdentity(const uint8_t* bytes, size_t size, uint8_t variant)
{
    std::string held(reinterpret_cast<const char*>(bytes), size);
    std::string identity = variant % 3 == 0   ? held
                           : variant % 3 == 1 ? held + "0"
                                              : held.substr(size > 0 ? 1 : 0);
    if (identity.size() >= 1024) return;
    FUZZ_CHECK(ResumeIdentityMatches(ScratchPath().c_str(), identity) == (identity == held));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 4) return 0;
    uint32_t packageSize = 0;
    std::memcpy(&packageSize, data, 4);
    const uint8_t* bytes = data + 4;
    size_t length = size - 4;

    WriteScratch(bytes, length);
    ChunkFlagTable table;
    std::memset(table.flags, 0xAA, sizeof table.flags);
    FUZZ_CHECK(LoadChunkFlags(ScratchPath().c_str(), table));
    CheckTable(table, bytes, length);
    CheckChunks(table, packageSize);
    CheckIdentity(bytes, length, data[0]);
    return 0;
}
