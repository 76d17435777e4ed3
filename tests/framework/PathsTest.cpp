// The path helpers: joining, cutting, the current folder.
#include <windows.h>

#include <gtest/gtest.h>

#include "encoding/TextConversion.h"
#include "NarrowPaths.h"
#include "CurrentFolder.h"
#include "TestFiles.h"
#include "platform/Handle.h"
#include "platform/Paths.h"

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

// Windows refuses a plain path of MAX_PATH characters or more in the file
// calls; Wine takes it, so only this table shows the form they are given.
TEST(LongPathForm, PrefixesFullPathsFromMaxPathOnAndLeavesTheRest)
{
    const std::wstring tail(MAX_PATH, L'x');
    const std::wstring shortest(L"C:\\" + std::wstring(MAX_PATH - 4, L'x'));  // 259 characters
    struct Case {
        std::wstring path, form;
    } cases[] = {
        {shortest, shortest},
        {shortest + L"y", L"\\\\?\\" + shortest + L"y"},
        {L"C:\\" + tail, L"\\\\?\\C:\\" + tail},
        {L"\\\\server\\share\\" + tail, L"\\\\?\\UNC\\server\\share\\" + tail},
        {L"\\\\?\\C:\\" + tail, L"\\\\?\\C:\\" + tail},  // already in that form
        {L"relative\\" + tail, L"relative\\" + tail},      // the form takes full paths only
    };
    for (const Case& c : cases)
        EXPECT_EQ(LongPathForm(c.path), c.form) << c.path.size() << " characters";
}

TEST(CurrentFolderPath, NamesTheFolderTheProcessIsIn)
{
    ScratchDir dir("cwd");
    CurrentFolderGuard inScratch(dir.Path());
    EXPECT_TRUE(PathExists(CurrentFolderPath()));
    EXPECT_EQ(JoinPath(CurrentFolderPath(), L"a.zip"), WideFromAnsi(JoinPath(dir.Path(), "a.zip")));
}

}  // namespace
