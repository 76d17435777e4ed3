// Which 2 MiB chunks of the package are already in the output file, the
// chunk geometry, and the resume file that keeps the table between runs.
// No window headers: it also builds natively.
#pragma once

#include <cstdint>

constexpr uint32_t CHUNK_SIZE = 2 * 1024 * 1024;
constexpr uint32_t MAX_CHUNKS = 1024;  // the table covers packages of up to 2 GiB

// One byte per chunk; 1 = the chunk is in the file, anything else = to fetch.
// Its bytes are the resume file "DownloadFileflg.cfg", as they are in memory.
struct ChunkFlagTable {
    uint8_t flags[MAX_CHUNKS] = {};
};

// The chunk geometry of packages of up to 4 GiB - 1 bytes, in 32-bit
// arithmetic that never wraps for them (tests/package/ChunkGeometryI686.cpp
// checks the edges at compile time for the 32-bit exe).
// Number of chunks of a package of `size` bytes (0 for an empty package).
constexpr uint32_t ChunkCount(uint32_t size)
{
    return size / CHUNK_SIZE + (size % CHUNK_SIZE ? 1 : 0);
}
// Offset of chunk `index` in the package.
constexpr uint32_t ChunkOffset(uint32_t index) { return index * CHUNK_SIZE; }
// Length of chunk `index` of a package of `size` bytes: CHUNK_SIZE, or the
// shorter rest for the last chunk.
constexpr uint32_t ChunkLength(uint32_t size, uint32_t index)
{
    return size - ChunkOffset(index) < CHUNK_SIZE ? size - ChunkOffset(index) : CHUNK_SIZE;
}
// True when the table records chunk `index` as done; chunks of index 1024
// and above have no entry and are never done.
bool IsChunkDone(const ChunkFlagTable& table, uint32_t index);

// The resume file in the current directory (its name and format stay as they
// are: files left by earlier runs are read with them).
constexpr char kResumeTableFile[] = "DownloadFileflg.cfg";

// The resume file: exactly 1024 bytes, no header, entry 0 first; opened
// shared for reading and writing so other processes may read it meanwhile.
// Load clears the table, then fills it from up to the first 1024 bytes of
// the file (a shorter file leaves the rest 0). Returns whether the file
// opened: the controller's "resume found" flag.
bool LoadChunkFlags(const char* path, ChunkFlagTable& table);
// Rewrites the file (truncating) with the 1024 entries. Returns whether the
// file opened and all 1024 bytes were written.
bool SaveChunkFlags(const char* path, const ChunkFlagTable& table);
