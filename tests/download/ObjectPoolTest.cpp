// The recycling pool: zero-filled records, doubling, release order.
#include "download/ObjectPool.h"

#include <gtest/gtest.h>

#include "download/ChunkJob.h"

namespace {

TEST(ObjectPool, ReserveCreatesZeroFilledFreeRecords)
{
    ObjectPool<ChunkJob> pool;
    pool.Reserve(3);
    EXPECT_EQ(pool.Owned(), 3u);
    EXPECT_EQ(pool.Free(), 3u);
    ChunkJob* chunk = pool.Acquire();
    EXPECT_EQ(chunk->job, nullptr);
    EXPECT_EQ(chunk->length, 0u);
    EXPECT_EQ(chunk->index, 0);
    EXPECT_FALSE(chunk->done);
    pool.Reserve(2);  // never shrinks
    EXPECT_EQ(pool.Owned(), 3u);
}

TEST(ObjectPool, DoublesWhenExhaustedAndRecyclesWithoutClearing)
{
    ObjectPool<ChunkJob> pool;
    pool.Reserve(2);
    ChunkJob* first = pool.Acquire();
    pool.Acquire();
    EXPECT_EQ(pool.Owned(), 2u);
    pool.Acquire();
    EXPECT_EQ(pool.Owned(), 4u);
    EXPECT_EQ(pool.InUse(), 3u);

    first->index = 42;
    pool.Release(first);
    pool.Release(first);  // not in use any more: ignored
    EXPECT_EQ(pool.InUse(), 2u);
    EXPECT_EQ(pool.Free(), 2u);
    pool.Acquire();  // the free list's first record
    ChunkJob* recycled = pool.Acquire();
    EXPECT_EQ(recycled, first);  // released records join the end of the free list
    EXPECT_EQ(recycled->index, 42);
}

TEST(ObjectPool, AnEmptyPoolStillHandsOutARecord)
{
    ObjectPool<ChunkJob> pool;
    EXPECT_NE(pool.Acquire(), nullptr);
    EXPECT_EQ(pool.Owned(), 1u);
}

}  // namespace
