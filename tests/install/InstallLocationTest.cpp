// The drive choice with injected answers, the folder maker, and the install
// folder with its failure message.
#include <windows.h>

#include <gtest/gtest.h>

#include "NarrowPaths.h"
#include "BoxWatcher.h"
#include "InstallTestSupport.h"
#include "TestFiles.h"
#include "install/InstallLocation.h"

namespace {

// Puts the fake drives in place for one test and the real queries back after.
class FakeDrives : public ::testing::Test {
protected:
    // Starts from no drives at all, so a test that sets none still does not depend on the
    // machine's disks.
    void SetUp() override { UseFakeDrives({}); }
    void TearDown() override { UseRealDrives(); }
};

// Decimal, and 64 bits wide from the first factor on: 5 * GB is 5,000,000,000, more than 32 bits
// hold.
constexpr unsigned long long GB = 1000ull * 1000 * 1000;

struct DriveCase {
    const char* what;
    // Each drive is its root, its type, whether the free-space query succeeds, and the free bytes.
    std::vector<FakeDrive> drives;
    const char* folder;
};

TEST_F(FakeDrives, TheFixedDriveWithMostFreeSpaceHoldsTheInstallFolder)
{
    // clang-format off
    const DriveCase cases[] = {
        {"most free wins", {{"C:\\", DRIVE_FIXED, true, 10 * GB}, {"D:\\", DRIVE_FIXED, true, 20 * GB}},
         "D:\\CalvornWebGame\\brisk-kesto\\"},
        {"tie: first listed", {{"D:\\", DRIVE_FIXED, true, 7 * GB}, {"C:\\", DRIVE_FIXED, true, 7 * GB}},
         "D:\\CalvornWebGame\\brisk-kesto\\"},
        {"tie: first listed", {{"C:\\", DRIVE_FIXED, true, 7 * GB}, {"E:\\", DRIVE_FIXED, true, 7 * GB}},
         "C:\\CalvornWebGame\\brisk-kesto\\"},
        {"only fixed drives count",
         {{"A:\\", DRIVE_REMOVABLE, true, 90 * GB}, {"E:\\", DRIVE_FIXED, true, 1},
          {"F:\\", DRIVE_REMOTE, true, 90 * GB}, {"G:\\", DRIVE_CDROM, true, 90 * GB},
          {"H:\\", DRIVE_RAMDISK, true, 90 * GB}},
         "E:\\CalvornWebGame\\brisk-kesto\\"},
        {"no fixed drive", {{"A:\\", DRIVE_REMOVABLE, true, 9 * GB}, {"F:\\", DRIVE_REMOTE, true, 9 * GB}},
         "C:\\CalvornWebGame\\brisk-kesto\\"},
        {"every query fails", {{"D:\\", DRIVE_FIXED, false, 9 * GB}, {"E:\\", DRIVE_FIXED, false, 9 * GB}},
         "C:\\CalvornWebGame\\brisk-kesto\\"},
        {"no free space", {{"D:\\", DRIVE_FIXED, true, 0}, {"E:\\", DRIVE_FIXED, false, 9 * GB}},
         "C:\\CalvornWebGame\\brisk-kesto\\"},
        {"above 4 GiB", {{"D:\\", DRIVE_FIXED, true, 5 * GB}, {"E:\\", DRIVE_FIXED, true, 5 * GB + 1}},
         "E:\\CalvornWebGame\\brisk-kesto\\"},
        {"empty list", {}, "C:\\CalvornWebGame\\brisk-kesto\\"},
    };
    // clang-format on
    for (const DriveCase& c : cases) {
        // Replaces the previous row's drives; the dialog is new as well, so no folder is carried
        // over.
        UseFakeDrives(c.drives);
        MainWindowProbe dlg;
        EXPECT_EQ(dlg.BuildInstallFolder(), WideFromAnsi(c.folder)) << c.what;
    }
}

TEST_F(FakeDrives, ListLongerThanTheBufferIsNotWalked)
{
    std::vector<FakeDrive> drives;
    for (char letter = 'D'; letter <= 'Z'; ++letter)
        drives.push_back({std::string(1, letter) + ":\\very-long-mount-point-name\\", DRIVE_FIXED,
                          true, 9 * GB});
    UseFakeDrives(drives);
    MainWindowProbe dlg;
    EXPECT_EQ(dlg.PickInstallDrive(), L"C:\\");
}

TEST(EnsureFolderExists, MakesEveryLevelAndTakesALastDottedPieceForAFile)
{
    ScratchDir scratch("ensure");
    std::string base = scratch.Path();
    // Forward slashes separate levels too, and "c" has no dot, so it is made as a folder.
    EXPECT_TRUE(EnsureFolderExists(base + "/a/b/c"));
    EXPECT_TRUE(FolderExists(base + "\\a\\b\\c"));
    EXPECT_TRUE(EnsureFolderExists(base + "\\d\\e\\file.txt"));
    EXPECT_TRUE(FolderExists(base + "\\d\\e"));
    EXPECT_FALSE(FileExists(base + "\\d\\e\\file.txt"));
    EXPECT_FALSE(FolderExists(base + "\\d\\e\\file.txt"));
    EXPECT_TRUE(EnsureFolderExists(base + "\\f\\"));
    EXPECT_TRUE(FolderExists(base + "\\f"));
    EXPECT_TRUE(EnsureFolderExists(base + "\\a\\b\\"));  // exists already
    // Listed before the blocker is written, so this is exactly what the calls above made.
    EXPECT_EQ(ListTree(base), "a\\ a\\b\\ a\\b\\c\\ d\\ d\\e\\ f\\");
    EXPECT_FALSE(EnsureFolderExists(""));
    // A file fails the call both as the last level and as a level on the way.
    ASSERT_TRUE(WriteWholeFile(base + "\\blocker", "a file"));
    EXPECT_FALSE(EnsureFolderExists(base + "\\blocker\\"));
    EXPECT_FALSE(EnsureFolderExists(base + "\\blocker\\inner"));
}

// A level that is a link (to a folder elsewhere) is never made into.
TEST(EnsureFolderExists, RefusesALinkedLevel)
{
    ScratchDir scratch("ensurelinked");
    std::string elsewhere = scratch.File("elsewhere");
    ASSERT_TRUE(EnsureFolderExists(elsewhere + "\\"));
    ASSERT_TRUE(MakeFolderLink(scratch.File("linked"), elsewhere));
    EXPECT_FALSE(EnsureFolderExists(scratch.File("linked\\inner\\")));
    // Refused although a folder can be reached there: it is enough that the level is a link.
    EXPECT_FALSE(EnsureFolderExists(scratch.File("linked\\")));
    EXPECT_EQ(ListTree(elsewhere), "");
}

class InstallFolder : public FakeDrives {
protected:
    void SetUp() override
    {
        FakeDrives::SetUp();
        // The scratch folder plays the only drive. Its root ends in a backslash as a real one
        // does, so the install folder comes out below the scratch folder and no real drive is
        // touched.
        UseFakeDrives({{m_scratch.Path() + "\\", DRIVE_FIXED, true, GB}});
    }
    std::string Expected() const { return m_scratch.Path() + "\\CalvornWebGame\\brisk-kesto\\"; }
    ScratchDir m_scratch{"folder"};
    MainWindowProbe m_dlg;
};

TEST_F(InstallFolder, IsMadeOrReusedWithItsAttributesReset)
{
    BoxWatcher watcher;
    EXPECT_EQ(m_dlg.PrepareInstallFolder(), WideFromAnsi(Expected()));
    EXPECT_EQ(m_dlg.m_installDir, WideFromAnsi(Expected()));
    EXPECT_TRUE(FolderExists(Expected()));
    // Survives the second call only if the folder is reused rather than emptied or made anew.
    ASSERT_TRUE(WriteWholeFile(Expected() + "kept.txt", "kept"));
    // Wine keeps the hidden attribute of a folder (not its read-only one).
    SetFileAttributesA(Expected().c_str(), FILE_ATTRIBUTE_HIDDEN);
    // Without this, the check after the second call would pass even if the attribute had never
    // been set.
    ASSERT_NE(GetFileAttributesA(Expected().c_str()) & FILE_ATTRIBUTE_HIDDEN, 0u);
    EXPECT_EQ(m_dlg.PrepareInstallFolder(), WideFromAnsi(Expected()));
    EXPECT_EQ(GetFileAttributesA(Expected().c_str()) & FILE_ATTRIBUTE_HIDDEN, 0u);
    EXPECT_EQ(ReadWholeFile(Expected() + "kept.txt"), "kept");
    EXPECT_TRUE(watcher.Boxes().empty());
}

TEST_F(InstallFolder, FileInTheWayIsReportedWithTheFullPath)
{
    CreateDirectoryA(m_scratch.File("CalvornWebGame").c_str(), nullptr);
    ASSERT_TRUE(WriteWholeFile(m_scratch.File("CalvornWebGame\\brisk-kesto"), "in the way"));
    // Watches before the call, because a message box holds its thread until it is answered.
    BoxWatcher watcher;
    EXPECT_EQ(m_dlg.PrepareInstallFolder(), L"");
    // The member holds the path even after a failure, so success must be read from the returned
    // string.
    EXPECT_EQ(m_dlg.m_installDir, WideFromAnsi(Expected()));
    ASSERT_TRUE(watcher.WaitForBoxes(1));
    std::vector<SeenBox> boxes = watcher.Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, u8"异常");
    EXPECT_EQ(boxes[0].icon, "none");
    EXPECT_EQ(boxes[0].owner, "ownerless");
    std::string prefix = u8"创建目录" + Expected() + u8"失败,错误代码=";
    // Only the text before the error code is fixed; the code itself need only be a run of digits.
    EXPECT_EQ(boxes[0].text.substr(0, prefix.size()), prefix);
    std::string code = boxes[0].text.substr(prefix.size());
    EXPECT_FALSE(code.empty());
    EXPECT_EQ(code.find_first_not_of("0123456789"), std::string::npos) << code;
}

// A link in place of the install folder or of its parent is refused before
// anything is written; the install-failure box follows (the controller's).
class LinkedInstallFolder : public InstallFolder {
protected:
    void ExpectRefused(const std::string& link)
    {
        std::string elsewhere = m_scratch.File("elsewhere");
        ASSERT_TRUE(EnsureFolderExists(elsewhere + "\\"));
        ASSERT_TRUE(EnsureFolderExists(m_scratch.File(link)));  // the levels above it
        // The call above also made the last level, as its name has no dot. Taking it away again
        // leaves the levels above it and a free place for the link.
        RemoveDirectoryA(m_scratch.File(link).c_str());
        ASSERT_TRUE(MakeFolderLink(m_scratch.File(link), elsewhere));
        BoxWatcher watcher;
        EXPECT_EQ(m_dlg.PrepareInstallFolder(), L"");
        // Nothing may have been made through the link.
        EXPECT_EQ(ListTree(elsewhere), "");
        EXPECT_TRUE(watcher.Boxes().empty());
    }
};

TEST_F(LinkedInstallFolder, TheFolderIsRefused) { ExpectRefused("CalvornWebGame\\brisk-kesto"); }

// Here brisk-kesto does not exist yet, so following the link would have made it inside the other
// folder.
TEST_F(LinkedInstallFolder, ItsParentIsRefused) { ExpectRefused("CalvornWebGame"); }

}  // namespace
