/*
 * Looks up a chunk's flag, checking the index before the read.
 */
#include "download/ChunkFlagTable.h"

bool IsChunkDone(const ChunkFlagTable& table, uint32_t index)
{
    return index < MAX_CHUNKS && table.flags[index] == 1;
}
