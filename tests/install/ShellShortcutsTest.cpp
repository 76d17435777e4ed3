// One shortcut through the shell link object, read back the same way.
#include <windows.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include "NarrowPaths.h"
#include "InstallTestSupport.h"
#include "TestFiles.h"
#include "install/ShellShortcuts.h"

namespace {

TEST(CreateShortcut, WritesTargetArgumentsAndWorkingFolderUnderAChineseName)
{
    ScratchDir scratch("link");
    // The trailing backslash matters: the folder is joined directly to file names below and must
    // come back unchanged as the working folder.
    std::string folder = scratch.Path() + "\\";
    WriteWholeFile(folder + "tool.exe", "x");
    struct Case {
        const char* link;
        const char* arguments;
    } cases[] = {{"登陆Quorrin.lnk", ""}, {"卸载Quorrin.lnk", "uninstall"}};
    for (const Case& c : cases) {
        CreateShortcut(folder + c.link, folder, "tool.exe", c.arguments);
        ShortcutFields fields = ReadShortcut(folder + c.link);
        ASSERT_TRUE(fields.loaded) << c.link;
        EXPECT_EQ(fields.target, folder + "tool.exe");
        EXPECT_EQ(fields.arguments, c.arguments);
        EXPECT_EQ(fields.workingFolder, folder);
    }
    // Comparing the whole listing also catches a stray file left beside the two links.
    EXPECT_EQ(ListTree(scratch.Path()), "tool.exe 登陆Quorrin.lnk 卸载Quorrin.lnk");
    // Written again in place.
    CreateShortcut(folder + "登陆Quorrin.lnk", folder, "tool.exe", "again");
    // The first save had empty arguments, so "again" can only come from the second one.
    EXPECT_EQ(ReadShortcut(folder + "登陆Quorrin.lnk").arguments, "again");
}

TEST(CreateShortcut, LinkPathsOfMaxPathOrMoreAreRefused)
{
    ScratchDir scratch("longlink");
    // CreateDirectoryA takes fewer than 248 characters, so the scratch path may have at most 96
    // before this 151-character tail.
    std::string folder = scratch.Path() + "\\" + std::string(150, 'f');
    ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr));
    // The 5 covers the backslash and ".lnk". With a folder of 200 characters, 54 letters give 200
    // + 1 + 54 + 4 = 259, which still leaves room for the terminating null in MAX_PATH (260).
    std::string longest =
        folder + "\\" + std::string(MAX_PATH - 1 - folder.size() - 5, 'a') + ".lnk";
    std::string tooLong = folder + "\\" + std::string(MAX_PATH - folder.size() - 5, 'b') + ".lnk";
    ASSERT_EQ(longest.size(), size_t(MAX_PATH - 1));
    ASSERT_EQ(tooLong.size(), size_t(MAX_PATH));
    // No tool.exe exists here; a link is expected even though its target is absent.
    CreateShortcut(longest, scratch.Path() + "\\", "tool.exe", "");
    CreateShortcut(tooLong, scratch.Path() + "\\", "tool.exe", "");
    EXPECT_TRUE(FileExists(longest));
    EXPECT_FALSE(FileExists(tooLong));
}

// The narrow test names, as the wide call takes them; true when the file stands.
bool MakeShortcut(const std::string& link, const std::string& folder, const char* arguments = "")
{
    return CreateShortcut(WideFromAnsi(link), WideFromAnsi(folder), L"tool.exe",
                          WideFromAnsi(arguments));
}

TEST(CreateShortcut, FailedSaveLeavesNoFile)
{
    ScratchDir scratch("savefail");
    std::string link = scratch.File("missing\\x.lnk");
    EXPECT_FALSE(MakeShortcut(link, scratch.Path() + "\\"));
    EXPECT_FALSE(FileExists(link));
    EXPECT_EQ(ListTree(scratch.Path()), "");
}

// A linked folder in a shortcut's place (a group made a junction to another
// folder, a linked desktop) is never written into; nor is a hard link at the
// shortcut's name written through: the shortcut replaces the name only.
TEST(CreateShortcut, NeverWritesThroughALink)
{
    ScratchDir scratch("linkedshortcut");
    std::string elsewhere = scratch.File("elsewhere");
    ASSERT_TRUE(EnsureFolderExists(elsewhere + "\\"));
    ASSERT_TRUE(MakeFolderLink(scratch.File("Quorrin"), elsewhere));
    std::string grouped = scratch.File("Quorrin\\登陆Quorrin.lnk");
    EXPECT_FALSE(MakeShortcutGroup(WideFromAnsi(grouped)));
    EXPECT_FALSE(MakeShortcut(grouped, scratch.Path() + "\\"));
    EXPECT_EQ(ListTree(elsewhere), "");

    ASSERT_TRUE(WriteWholeFile(elsewhere + "\\precious.txt", "precious"));
    std::string named = scratch.File("卸载Quorrin.lnk");
    ASSERT_TRUE(CreateHardLinkA(named.c_str(), (elsewhere + "\\precious.txt").c_str(), nullptr));
    EXPECT_TRUE(MakeShortcut(named, scratch.Path() + "\\", "uninstall"));
    EXPECT_EQ(ReadShortcut(named).arguments, "uninstall");
    EXPECT_EQ(ReadWholeFile(elsewhere + "\\precious.txt"), "precious");
}

TEST(ShortcutGroup, IsMadeWhenMissingAndTakenWhenItStands)
{
    ScratchDir scratch("group");
    std::wstring shortcut = WideFromAnsi(scratch.File("Quorrin\\登陆Quorrin.lnk"));
    EXPECT_TRUE(MakeShortcutGroup(shortcut));
    EXPECT_TRUE(FolderExists(scratch.File("Quorrin")));
    EXPECT_TRUE(MakeShortcutGroup(shortcut));
    EXPECT_TRUE(MakeShortcut(scratch.File("Quorrin\\登陆Quorrin.lnk"), scratch.Path() + "\\"));
}

TEST(ShortcutPaths, FollowTheShellFolders)
{
    EXPECT_EQ(DesktopLoginShortcutPath(),
              RealShellFolder(CSIDL_DESKTOPDIRECTORY) + L"\\登陆Quorrin.lnk");
    EXPECT_EQ(StartMenuLoginShortcutPath(),
              RealShellFolder(CSIDL_PROGRAMS) + L"\\Quorrin\\登陆Quorrin.lnk");
    EXPECT_EQ(StartMenuUninstallShortcutPath(),
              RealShellFolder(CSIDL_PROGRAMS) + L"\\Quorrin\\卸载Quorrin.lnk");
    // Without this, a desktop lookup that came back empty on both sides would still compare equal
    // above.
    EXPECT_FALSE(RealShellFolder(CSIDL_DESKTOPDIRECTORY).empty());
}

}  // namespace
