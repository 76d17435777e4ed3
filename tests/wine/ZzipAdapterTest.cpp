// zziplib through the Wine adapter: relative Windows paths after the current
// directory moved, listing, case-insensitive stat, reads in pieces.
#include <windows.h>

#include <zzip/zzip.h>
#include <gtest/gtest.h>

#include <set>

#include "TestFiles.h"

namespace {

// Rebuilds the expected content of data/Deflated.bin, so the constants must match those the
// fixture was made with. The unsigned state wraps at 32 bits and each byte is taken from bits 16
// to 23: the first state is 3554416254, which gives 0xDC.
std::string FixturePattern(size_t size)
{
    std::string out(size, '\0');
    unsigned state = 12345;
    for (size_t i = 0; i < size; ++i) {
        state = state * 1103515245u + 12345u;
        out[i] = static_cast<char>((state >> 16) & 0xFF);
    }
    return out;
}

class ZzipAdapter : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Saved before the change, because TearDown runs even when the assertion below fails.
        GetCurrentDirectoryA(MAX_PATH, m_before);
        // Away from the Unix working directory the test was started in.
        ASSERT_TRUE(SetCurrentDirectoryA(ExeFolder().c_str()));
    }
    void TearDown() override { SetCurrentDirectoryA(m_before); }
    char m_before[MAX_PATH];
};

TEST_F(ZzipAdapter, ListsStatsAndReadsByARelativeWindowsPath)
{
    zzip_error_t error = ZZIP_NO_ERROR;
    ZZIP_DIR* dir = zzip_dir_open("fixtures\\adapter.zip", &error);
    ASSERT_NE(dir, nullptr) << "error " << error;

    // A set, so the order in which the archive lists its entries does not matter.
    std::set<std::string> names;
    ZZIP_DIRENT entry;
    while (zzip_dir_read(dir, &entry)) names.insert(entry.d_name);
    EXPECT_EQ(names, (std::set<std::string>{"Readme.TXT", "data/Deflated.bin", "data/"}));

    ZZIP_STAT stat;
    ASSERT_EQ(zzip_dir_stat(dir, "DATA/deflated.BIN", &stat, ZZIP_CASEINSENSITIVE), 0);
    EXPECT_EQ(stat.st_size, 100000);
    // 8 is the ZIP method number for deflate, so the reads below go through decompression.
    EXPECT_EQ(stat.d_compr, 8);
    // The same spelling without the flag finds nothing, so the match above was due to
    // ZZIP_CASEINSENSITIVE.
    EXPECT_NE(zzip_dir_stat(dir, "DATA/deflated.BIN", &stat, 0), 0);

    ZZIP_FILE* file = zzip_file_open(dir, "data/Deflated.bin", 0);
    ASSERT_NE(file, nullptr);
    std::string data(100000, '\0');
    zzip_ssize_t first = zzip_file_read(file, &data[0], 40000);
    // Continues where the first read stopped: 40000 + 60000 covers the 100000 bytes.
    zzip_ssize_t second = zzip_file_read(file, &data[40000], 60000);
    EXPECT_EQ(first, 40000);
    EXPECT_EQ(second, 60000);
    EXPECT_EQ(data, FixturePattern(100000));
    EXPECT_EQ(zzip_file_close(file), 0);

    file = zzip_file_open(dir, "Readme.TXT", 0);
    ASSERT_NE(file, nullptr);
    // Zero-filled, because the read adds no terminator: 17 of the 64 bytes are written and the
    // next one ends the string.
    char text[64] = {};
    EXPECT_EQ(zzip_file_read(file, text, sizeof text), 17);
    EXPECT_STREQ(text, "stored-entry-text");
    zzip_file_close(file);
    EXPECT_EQ(zzip_dir_close(dir), 0);
}

TEST_F(ZzipAdapter, MissingArchiveReportsAnError)
{
    zzip_error_t error = ZZIP_NO_ERROR;
    EXPECT_EQ(zzip_dir_open("fixtures\\no-such.zip", &error), nullptr);
    EXPECT_NE(error, ZZIP_NO_ERROR);
}

}  // namespace
