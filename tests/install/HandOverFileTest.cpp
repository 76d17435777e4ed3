// The hand-over file between the two uninstaller stages, and how stage B
// recognises itself from it.
#include <windows.h>

#include <gtest/gtest.h>

#include "NarrowPaths.h"
#include "InstallTestSupport.h"
#include "TestFiles.h"
#include "install/HandOverFile.h"
#include "install/InstallLocation.h"
#include "install/UninstallEntry.h"

namespace {

// Round-trips one folder path through a small text file and checks who may act on it.
// WriteHandOverFile refuses a path that ReadHandOverFile could not give back whole, and the reader
// answers an empty string where it finds no single usable word. HandedOverInstallFolder is
// stricter still and takes only a path that ends in a brisk-kesto folder. ResumeFromTempCopy must
// say no, and leave m_installDir empty, as long as the exe does not itself run from a copy folder,
// however valid the file is.
TEST(HandOverFile, HoldsThePathAndALineEnd)
{
    ScratchDir scratch("handover");
    std::string file = scratch.File("brisk-kestoUninstallConfig");
    ASSERT_TRUE(WriteHandOverFile(file, "D:\\CalvornWebGame\\brisk-kesto"));
    EXPECT_EQ(ReadWholeFile(file), "D:\\CalvornWebGame\\brisk-kesto\r\n");
    EXPECT_EQ(ReadHandOverFile(file), "D:\\CalvornWebGame\\brisk-kesto");
}

TEST(HandOverFile, PathsItCouldNotCarryWholeAreRefused)
{
    ScratchDir scratch("handover");
    std::string file = scratch.File("brisk-kestoUninstallConfig");
    // "C:\\" is 3 characters, so the whole is kLongPathLimit - 1 long; the "y" added below brings
    // it to the limit itself, which is refused.
    std::string longest = "C:\\" + std::string(kLongPathLimit - 4, 'x');  // one below the limit
    for (const std::string& path : {std::string(), std::string("C:\\Program Files\\brisk-kesto"),
                                    std::string("C:\\tab\there"), longest + "y"}) {
        EXPECT_FALSE(WriteHandOverFile(file, path)) << path;
        // A refusal must leave no file, since an empty or cut one could be read later.
        EXPECT_FALSE(FileExists(file)) << path;
    }
    // Comes after the refusals, because from here on the file exists.
    EXPECT_TRUE(WriteHandOverFile(file, longest));
    EXPECT_EQ(ReadHandOverFile(file), longest);
}

TEST(HandOverFile, ReadsOnlyOneWholeWordOfTheFirstLine)
{
    ScratchDir scratch("handover");
    std::string file = scratch.File("config");
    std::string longest = "C:\\" + std::string(kLongPathLimit - 4, 'x');
    // An empty read means nothing usable. Blanks around the word are dropped and a missing line
    // end is accepted, but a second word voids the line rather than yielding "C:\\a".
    struct Case {
        std::string content;
        std::string read;
    } cases[] = {
        {"C:\\a\\brisk-kesto\r\n", "C:\\a\\brisk-kesto"},
        {"  C:\\a\\brisk-kesto  \r\nsecond line\r\n", "C:\\a\\brisk-kesto"},
        {"C:\\a\\brisk-kesto", "C:\\a\\brisk-kesto"},
        {"C:\\a b\\brisk-kesto\r\n", ""},
        {longest + "\r\n", longest},
        {longest + "y\r\n", ""},
        {std::string(3 * kLongPathLimit + 1, 'z'), ""},
        {"", ""},
        {"\r\n", ""},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(WriteWholeFile(file, c.content));
        EXPECT_EQ(ReadHandOverFile(file), c.read) << c.content.substr(0, 40);
    }
    EXPECT_EQ(ReadHandOverFile(scratch.File("absent")), "");
}

// Points the temp folder somewhere for one test.
class TempFolderAt {
public:
    explicit TempFolderAt(const std::string& folder)
    {
        // When TMP is not set the call writes no value and m_before stays an empty string.
        GetEnvironmentVariableA("TMP", m_before, MAX_PATH);
        SetEnvironmentVariableA("TMP", folder.c_str());
    }
    // A null value removes the variable, so a TMP that was not set before is not left behind as an
    // empty one.
    ~TempFolderAt() { SetEnvironmentVariableA("TMP", m_before[0] ? m_before : nullptr); }

private:
    char m_before[MAX_PATH] = {};
};

// The folder need not exist: a removal cut short may have taken it.
TEST(HandedOverInstallFolder, TakesABriskKestoFolderExistingOrNot)
{
    ScratchDir scratch("stageb");
    std::string install = scratch.File("CalvornWebGame\\brisk-kesto");
    // Never made on disk: the path is taken for its form alone.
    std::string missing = scratch.File("missing\\brisk-kesto");
    // This folder exists and has the right name, yet the space keeps its path from being one word.
    std::string spaced = scratch.File("a b\\brisk-kesto");
    ASSERT_TRUE(EnsureFolderExists(install + "\\"));
    ASSERT_TRUE(EnsureFolderExists(spaced + "\\"));
    CreateDirectoryA(scratch.File("other").c_str(), nullptr);
    struct Case {
        std::string content;
        std::string read;
    } cases[] = {
        {install + "\r\n", install},
        {missing + "\r\n", missing},
        {scratch.File("other") + "\r\n", ""},
        {"brisk-kesto\r\n", ""},
        {spaced + "\r\n", ""},
        {std::string(300, 'p') + "\r\n", ""},
        {"", ""},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(WriteWholeFile(scratch.File("brisk-kestoUninstallConfig"), c.content));
        EXPECT_EQ(HandedOverInstallFolder(scratch.Path()), c.read) << c.content.substr(0, 60);
    }
    // Same folder, now without the file: the answer is the same as for an empty one.
    DeleteFileA(scratch.File("brisk-kestoUninstallConfig").c_str());
    EXPECT_EQ(HandedOverInstallFolder(scratch.Path()), "");
}

// Stage B only from a folder of its own in the temp folder: the test exe's
// folder, directly in the temp folder but not named as a copy folder, with
// a valid hand-over file beside it, is not.
TEST(ResumeFromTempCopy, IsStageAInAFolderNotNamedAsACopyFolder)
{
    ScratchDir scratch("stagebname");
    std::string install = scratch.File("brisk-kesto");
    CreateDirectoryA(install.c_str(), nullptr);
    std::string beside = ExeFolder() + "\\brisk-kestoUninstallConfig";
    ASSERT_TRUE(WriteWholeFile(beside, install + "\r\n"));
    std::string parent = ExeFolder();
    // Cuts after the last backslash and keeps it: "C:\\t\\bin" becomes "C:\\t\\".
    parent.erase(parent.rfind('\\') + 1);
    TempFolderAt temp(parent);
    MainWindowProbe dlg;
    EXPECT_FALSE(dlg.ResumeFromTempCopy());
    EXPECT_EQ(dlg.m_installDir, L"");
    // The file lies beside the test exe, outside the scratch folder, so it is deleted by hand;
    // left there, it could mislead other tests.
    DeleteFileA(beside.c_str());
}

TEST(ResumeFromTempCopy, IsStageAWhenNotRunFromTheTempFolder)
{
    ScratchDir scratch("stagea");
    // The current folder and TMP both lead to a valid hand-over file here, so only the place of
    // the exe itself can tell that this is stage A.
    CurrentFolderGuard cwd(scratch.Path());
    std::string install = scratch.File("brisk-kesto");
    CreateDirectoryA(install.c_str(), nullptr);
    ASSERT_TRUE(WriteWholeFile(scratch.File("brisk-kestoUninstallConfig"), install + "\r\n"));
    TempFolderAt temp(scratch.Path() + "\\");
    MainWindowProbe dlg;
    EXPECT_FALSE(dlg.ResumeFromTempCopy());
    EXPECT_EQ(dlg.m_installDir, L"");
}

}  // namespace
