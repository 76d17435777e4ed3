#include "download/ChunkFlagTable.h"

uint32_t ChunkCount(uint32_t size) { return size / CHUNK_SIZE + (size % CHUNK_SIZE ? 1 : 0); }

uint32_t ChunkLength(uint32_t size, uint32_t index)
{
    uint32_t start = index * CHUNK_SIZE;
    return size - start < CHUNK_SIZE ? size - start : CHUNK_SIZE;
}

bool IsChunkDone(const ChunkFlagTable& table, uint32_t index)
{
    return index < MAX_CHUNKS && table.flags[index] == 1;
}
