// Which 2 MiB chunks of the package are already in the output file.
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
