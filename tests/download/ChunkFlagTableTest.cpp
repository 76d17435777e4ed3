// Chunk geometry and the resume file's bytes.
#include "download/ChunkFlagTable.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "TestFiles.h"
#include "platform/Handle.h"

namespace {

// Checks how a package size splits into chunks and how the per-chunk done flags survive a save and
// a load. The geometry rows pair a size with its expected chunk count and last chunk length. The
// resume tests pass a flag table through real files in a scratch folder, with long, short, missing
// and already open files as the edge cases.
struct Geometry {
    uint32_t size;
    uint32_t count;
    uint32_t lastLength;
};

TEST(ChunkGeometry, CountsAndLastChunkLength)
{
    // clang-format off
    const Geometry cases[] = {
        {5, 1, 5},
        {CHUNK_SIZE, 1, CHUNK_SIZE},
        {CHUNK_SIZE + 1, 2, 1},
        {2 * CHUNK_SIZE, 2, CHUNK_SIZE},
        {2 * CHUNK_SIZE + 1, 3, 1},
        {MAX_CHUNKS * CHUNK_SIZE, MAX_CHUNKS, CHUNK_SIZE},
        {0xFFFFFFFFu, 2048, CHUNK_SIZE - 1},
    };
    // clang-format on
    for (const Geometry& c : cases) {
        // The largest 32-bit size guards the rounding: adding CHUNK_SIZE - 1 to it in 32 bits
        // would wrap and give 0 chunks, not 2048.
        SCOPED_TRACE(c.size);
        EXPECT_EQ(ChunkCount(c.size), c.count);
        EXPECT_EQ(ChunkLength(c.size, c.count - 1), c.lastLength);
        // With a single chunk, chunk 0 is also the last and may be short, as in the 5-byte row.
        if (c.count > 1) {
            EXPECT_EQ(ChunkLength(c.size, 0), CHUNK_SIZE);
        }
    }
    // Kept out of the table because count - 1 would wrap for a count of 0.
    EXPECT_EQ(ChunkCount(0), 0u);
}

TEST(ChunkGeometry, OnlyTheValueOneBelowTheTableEndIsDone)
{
    ChunkFlagTable table;
    table.flags[0] = 1;
    // Nonzero is not enough: 2 and 0xFF must both read as not done.
    table.flags[1] = 2;
    table.flags[2] = 0xFF;
    table.flags[MAX_CHUNKS - 1] = 1;
    EXPECT_TRUE(IsChunkDone(table, 0));
    EXPECT_FALSE(IsChunkDone(table, 1));
    EXPECT_FALSE(IsChunkDone(table, 2));
    EXPECT_FALSE(IsChunkDone(table, 3));
    EXPECT_TRUE(IsChunkDone(table, MAX_CHUNKS - 1));
    // One past the last entry must give false, not a read beyond the array.
    EXPECT_FALSE(IsChunkDone(table, MAX_CHUNKS));
}

TEST(ResumeFile, SavesExactlyTheTableBytesAndLoadsThemBack)
{
    ScratchDir dir;
    std::string path = dir.File("DownloadFileflg.cfg");
    ChunkFlagTable saved;
    saved.flags[0] = 1;
    saved.flags[7] = 1;
    saved.flags[MAX_CHUNKS - 1] = 1;
    ASSERT_TRUE(WriteWholeFile(path, std::string(3000, '\x01')));  // truncated by the save
    ASSERT_TRUE(SaveChunkFlags(path.c_str(), saved));
    std::string bytes = ReadWholeFile(path);
    // Without truncation the old 3000 bytes would still set the length.
    ASSERT_EQ(bytes.size(), MAX_CHUNKS);
    EXPECT_EQ(bytes, std::string(reinterpret_cast<const char*>(saved.flags), MAX_CHUNKS));

    ChunkFlagTable loaded;
    loaded.flags[3] = 1;  // the load replaces every entry
    ASSERT_TRUE(LoadChunkFlags(path.c_str(), loaded));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(loaded.flags), MAX_CHUNKS), bytes);
}

TEST(ResumeFile, ShortFileFillsTheStartLongFileGivesItsFirst1024Bytes)
{
    ScratchDir dir;
    std::string path = dir.File("DownloadFileflg.cfg");
    ChunkFlagTable table;
    ASSERT_TRUE(WriteWholeFile(path, std::string(3, '\x01')));
    ASSERT_TRUE(LoadChunkFlags(path.c_str(), table));
    EXPECT_EQ(table.flags[2], 1);
    EXPECT_EQ(table.flags[3], 0);

    // The table still holds three ones from the load above, so this load must clear them and also
    // ignore the 100 ones after the table's end.
    ASSERT_TRUE(WriteWholeFile(path, std::string(MAX_CHUNKS, '\0') + std::string(100, '\x01')));
    ASSERT_TRUE(LoadChunkFlags(path.c_str(), table));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(table.flags), MAX_CHUNKS),
              std::string(MAX_CHUNKS, '\0'));
}

TEST(ResumeFile, MissingFileReportsNotFoundAndLeavesTheTableClear)
{
    ScratchDir dir;
    ChunkFlagTable table;
    table.flags[5] = 1;
    // A failed load still clears flag 5, so stale flags cannot pass for finished chunks.
    EXPECT_FALSE(LoadChunkFlags(dir.File("absent.cfg").c_str(), table));
    EXPECT_EQ(table.flags[5], 0);
    EXPECT_FALSE(SaveChunkFlags(dir.File("no-such-folder\\x.cfg").c_str(), table));
}

TEST(ResumeFile, IsSharedForReadingAndWritingWhileOpen)
{
    ScratchDir dir;
    std::string path = dir.File("DownloadFileflg.cfg");
    ChunkFlagTable table;
    table.flags[1] = 1;
    ASSERT_TRUE(SaveChunkFlags(path.c_str(), table));
    // Windows checks sharing both ways: this handle must allow writers, and the save's own open
    // must allow this reader.
    CFileHandle reader(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                   nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(reader.IsValid());
    EXPECT_TRUE(SaveChunkFlags(path.c_str(), table));
    EXPECT_TRUE(LoadChunkFlags(path.c_str(), table));
    EXPECT_EQ(table.flags[1], 1);
}

}  // namespace
