// The chunk geometry of the 32-bit exe at the 2 GiB and 4 GiB edges, checked
// by the i686 compiler itself (ctest chunk_geometry_i686 compiles this file
// for i686 with the conversion warnings as errors; nothing runs): a size or
// offset that wrapped in 32 bits would fail to compile.
#include "download/ChunkFlagTable.h"

static_assert(sizeof(void*) == 4 && sizeof(long) == 4, "compiled for i686");

namespace {

constexpr uint32_t k2GiB = 0x80000000u;
constexpr uint32_t kLargest = 0xFFFFFFFFu;  // 4 GiB - 1: the largest size a manifest can give
constexpr uint32_t kLastOfLargest = 2 * MAX_CHUNKS - 1;

// The chunks of a package cover it exactly: the last one ends at its size.
constexpr bool EndsAtSize(uint32_t size)
{
    uint32_t last = ChunkCount(size) - 1;
    return ChunkOffset(last) + ChunkLength(size, last) == size && ChunkOffset(last) < size;
}

}  // namespace

// clang-format off
static_assert(ChunkCount(k2GiB - 1) == MAX_CHUNKS);
static_assert(ChunkCount(k2GiB)     == MAX_CHUNKS);  // the resume table's 2 GiB
static_assert(ChunkCount(k2GiB + 1) == MAX_CHUNKS + 1);
static_assert(ChunkCount(kLargest)  == 2 * MAX_CHUNKS);
static_assert(ChunkOffset(MAX_CHUNKS)     == k2GiB);
static_assert(ChunkOffset(kLastOfLargest) == 0xFFE00000u);
static_assert(ChunkLength(k2GiB, MAX_CHUNKS - 1)        == CHUNK_SIZE);
static_assert(ChunkLength(k2GiB + 1, MAX_CHUNKS)        == 1);
static_assert(ChunkLength(kLargest, kLastOfLargest)     == CHUNK_SIZE - 1);
static_assert(ChunkLength(kLargest, kLastOfLargest - 1) == CHUNK_SIZE);
// clang-format on
static_assert(EndsAtSize(k2GiB - 1) && EndsAtSize(k2GiB) && EndsAtSize(k2GiB + 1));
static_assert(EndsAtSize(kLargest) && EndsAtSize(kLargest - CHUNK_SIZE));
