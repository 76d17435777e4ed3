// The path helpers: joining, cutting, the current folder.
#include <windows.h>

#include <gtest/gtest.h>

#include "CurrentFolder.h"
#include "TestFiles.h"
#include "framework/Handle.h"
#include "framework/Paths.h"

namespace {

TEST(JoinPath, InsertsOneBackslashAndRefusesOverlongPaths)
{
    EXPECT_EQ(JoinPath("C:\\Games", "a.zip"), "C:\\Games\\a.zip");
    EXPECT_EQ(JoinPath("C:\\Games\\", "a.zip"), "C:\\Games\\a.zip");
    EXPECT_EQ(JoinPath("C:\\" + std::string(250, 'd'), std::string(20, 'n')), "");
}

TEST(CutAtLastBackslash, KeepsWhatComesBeforeTheLastBackslashOrRefuses)
{
    struct Row {
        const char* path;
        bool cut;
        const char* after;
    };
    // clang-format off
    const Row rows[] = {
        {"C:\\Games\\brisk-kesto", true,  "C:\\Games"},
        {"C:\\Games\\",            true,  "C:\\Games"},
        {"no-backslash",           false, "no-backslash"},
    };
    // clang-format on
    for (const Row& row : rows) {
        SCOPED_TRACE(row.path);
        std::string path = row.path;
        EXPECT_EQ(CutAtLastBackslash(path), row.cut);
        EXPECT_EQ(path, row.after);
    }
}

TEST(CurrentFolderPath, NamesTheFolderTheProcessIsIn)
{
    ScratchDir dir("cwd");
    CurrentFolderGuard inScratch(dir.Path());
    EXPECT_TRUE(PathExists(CurrentFolderPath()));
    EXPECT_EQ(JoinPath(CurrentFolderPath(), "a.zip"), JoinPath(dir.Path(), "a.zip"));
}

enum Left { GONE, STAYS };

TEST(RemoveLeftoverFile, ClearsReadOnlyAndHiddenFilesButNotOneHeldOpen)
{
    struct Row {
        const char* what;
        DWORD attributes;  // 0: no file at all
        bool heldOpen;     // by a handle that shares nothing
        Left left;
    };
    // clang-format off
    const Row rows[] = {
        {"plain",              FILE_ATTRIBUTE_NORMAL,                          false, GONE},
        {"read-only",          FILE_ATTRIBUTE_READONLY,                        false, GONE},
        {"hidden",             FILE_ATTRIBUTE_HIDDEN,                          false, GONE},
        {"read-only, hidden",  FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN, false, GONE},
        {"absent",             0,                                              false, GONE},
        {"held open",          FILE_ATTRIBUTE_NORMAL,                          true,  STAYS},
    };
    // clang-format on
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        ScratchDir scratch("leftover");
        std::string path = scratch.File("client.zip");
        if (row.attributes != 0) {
            ASSERT_TRUE(WriteWholeFile(path, "damaged"));
            ASSERT_TRUE(SetFileAttributesA(path.c_str(), row.attributes));
        }
        CFileHandle holder;
        if (row.heldOpen)
            holder.Attach(CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr));
        EXPECT_EQ(RemoveLeftoverFile(path), row.left == GONE);
        EXPECT_EQ(FileExists(path), row.left == STAYS);
        holder.Close();
        SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    }
}

}  // namespace
