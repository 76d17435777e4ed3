// The path helpers: joining, cutting, the current folder.
#include <windows.h>

#include <gtest/gtest.h>

#include "log/TextConversion.h"
#include "NarrowPaths.h"
#include "CurrentFolder.h"
#include "TestFiles.h"
#include "framework/Handle.h"
#include "framework/Paths.h"

namespace {

TEST(JoinPath, InsertsOneBackslashAtAnyLength)
{
    EXPECT_EQ(JoinPath("C:\\Games", "a.zip"), "C:\\Games\\a.zip");
    EXPECT_EQ(JoinPath("C:\\Games\\", "a.zip"), "C:\\Games\\a.zip");
    // Past MAX_PATH: the calls that use a path take it in its long form.
    const std::string folder = "C:\\" + std::string(250, 'd');
    EXPECT_EQ(JoinPath(folder, std::string(20, 'n')), folder + "\\" + std::string(20, 'n'));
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
        std::wstring path = WideFromAnsi(row.path);
        EXPECT_EQ(CutAtLastBackslash(path), row.cut);
        EXPECT_EQ(path, WideFromAnsi(row.after));
    }
}

TEST(CurrentFolderPath, NamesTheFolderTheProcessIsIn)
{
    ScratchDir dir("cwd");
    CurrentFolderGuard inScratch(dir.Path());
    EXPECT_TRUE(PathExists(CurrentFolderPath()));
    EXPECT_EQ(JoinPath(CurrentFolderPath(), L"a.zip"), WideFromAnsi(JoinPath(dir.Path(), "a.zip")));
}

}  // namespace
