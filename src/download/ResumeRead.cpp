// Reading the resume table and the identity file, and the identity's text.
// No window headers: the fuzz build runs these very readers.
#include <cstring>

#include "download/ChunkFlagTable.h"
#include "download/FileStart.h"
#include "download/ResumeIdentity.h"

namespace {

// Larger than any identity: the manifest it comes from fits in 512 bytes.
constexpr size_t kIdentityLimit = 1024;

}  // namespace

bool LoadChunkFlags(const char* path, ChunkFlagTable& table)
{
    std::memset(table.flags, 0, sizeof table.flags);
    return ReadFileStart(path, true, table.flags, MAX_CHUNKS) >= 0;
}

std::string ResumeIdentityText(const DownloadTask& task, const std::string& md5)
{
    return task.record + "," + std::to_string(task.size) + "," + md5;
}

bool ResumeIdentityMatches(const char* path, const std::string& identity)
{
    char text[kIdentityLimit];
    long long got = ReadFileStart(path, false, text, kIdentityLimit);
    return got >= 0 && std::string(text, static_cast<size_t>(got)) == identity;
}
