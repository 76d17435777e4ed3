#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "encoding/TextConversion.h"
#include "TestFiles.h"
#include "platform/FileFind.h"

namespace {

TEST(FileFind, NoMatchGivesFalseAndNothingToRead)
{
    ScratchDir dir;
    CFileFind finder;
    EXPECT_FALSE(finder.FindFile(WideFromAnsi(dir.File("*.zip")).c_str()));
    EXPECT_FALSE(finder.FindNextFile());
}

TEST(FileFind, OneMatchIsReadAfterAFirstNextThatReportsTheLast)
{
    ScratchDir dir;
    ASSERT_TRUE(WriteWholeFile(dir.File("game.zip"), "12345"));
    CFileFind finder;
    ASSERT_TRUE(finder.FindFile(WideFromAnsi(dir.File("game.zip")).c_str()));
    EXPECT_FALSE(finder.FindNextFile());  // moved to the last (only) match
    EXPECT_EQ(L"game.zip", finder.GetFileName());
    EXPECT_EQ(WideFromAnsi(dir.File("game.zip")), finder.GetFilePath());
    EXPECT_EQ(5u, finder.GetLength());
    EXPECT_FALSE(finder.IsDirectory());
}

TEST(FileFind, WalksAllMatchesWithDotsAndFolders)
{
    ScratchDir dir;
    ASSERT_TRUE(WriteWholeFile(dir.File("a.txt"), "a"));
    ASSERT_TRUE(::CreateDirectoryA(dir.File("sub").c_str(), nullptr));
    CFileFind finder;
    ASSERT_TRUE(finder.FindFile(WideFromAnsi(dir.File("*.*")).c_str()));
    std::vector<std::string> names;
    BOOL more = TRUE;
    while (more) {
        more = finder.FindNextFile();
        // Read even when more has just become FALSE, because that call still moved onto the last
        // match. A loop that stopped on FALSE before reading would lose it.
        names.push_back(AnsiFromWide(finder.GetFileName()) + (finder.IsDots()        ? ":dots"
                                                : finder.IsDirectory() ? ":dir"
                                                                       : ""));
    }
    // The order of a search depends on the file system. Sorted, "..:dots" precedes ".:dots", since
    // a dot is less than a colon.
    std::sort(names.begin(), names.end());
    std::vector<std::string> expected{"..:dots", ".:dots", "a.txt", "sub:dir"};
    EXPECT_EQ(expected, names);
}

}  // namespace
