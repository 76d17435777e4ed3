// Deleting a folder tree and telling an empty folder, on real files.
#include <windows.h>

#include <gtest/gtest.h>

#include "NarrowPaths.h"
#include "InstallTestSupport.h"
#include "TestFiles.h"
#include "platform/Handle.h"
#include "install/FolderRemoval.h"
#include "install/InstallLocation.h"

namespace {

TEST(DeleteFolderTree, RemovesEverythingBelowAndTheFolder)
{
    ScratchDir scratch("tree");
    std::string root = scratch.File("root");
    // The closing backslash makes the last piece a folder as well; all levels are made in one
    // call.
    ASSERT_TRUE(EnsureFolderExists(root + "\\a\\b\\c\\"));
    EnsureFolderExists(root + "\\empty\\");
    WriteWholeFile(root + "\\top.txt", "1");
    WriteWholeFile(root + "\\a\\b\\c\\deep.bin", "2");
    WriteWholeFile(root + "\\a\\登陆.lnk", "3");
    EXPECT_TRUE(DeleteFolderTree(root));
    EXPECT_FALSE(FolderExists(root));
    EXPECT_FALSE(DeleteFolderTree(root));  // nothing left to remove
}

TEST(DeleteFolderTree, ReadOnlyFileStaysWithTheFoldersThatHoldIt)
{
    ScratchDir scratch("tree");
    std::string root = scratch.File("root");
    ASSERT_TRUE(EnsureFolderExists(root + "\\keep\\inner\\"));
    EnsureFolderExists(root + "\\gone\\");
    WriteWholeFile(root + "\\gone\\x.txt", "x");
    WriteWholeFile(root + "\\keep\\inner\\locked.txt", "locked");
    WriteWholeFile(root + "\\keep\\free.txt", "free");
    SetFileAttributesA((root + "\\keep\\inner\\locked.txt").c_str(), FILE_ATTRIBUTE_READONLY);
    // False reports that something stayed, yet the walk goes on past the locked file: the gone
    // folder and free.txt are deleted, and what remains is the file with the folders above it.
    EXPECT_FALSE(DeleteFolderTree(root));
    EXPECT_EQ(ListTree(root), "keep\\ keep\\inner\\ keep\\inner\\locked.txt");
    // Without this the read-only file would also resist the clean-up of the scratch folder.
    SetFileAttributesA((root + "\\keep\\inner\\locked.txt").c_str(), FILE_ATTRIBUTE_NORMAL);
}

// Items whose path would reach MAX_PATH are skipped: they and their folders
// stay, everything else goes, nothing overflows.
TEST(DeleteFolderTree, RemovesItemsPastMaxPath)
{
    ScratchDir scratch("tree");
    std::string root = scratch.File("root");
    std::string longFolder = root + "\\" + std::string(200, 'd');
    ASSERT_TRUE(EnsureFolderExists(longFolder + "\\"));
    // Makes the whole path MAX_PATH + 21 = 281 characters, one of them the separator, while each
    // single name stays below the 255 a file system allows.
    std::string farName = std::string(MAX_PATH + 20 - longFolder.size(), 'f');
    std::wstring wideFar = L"\\\\?\\" + std::wstring(longFolder.begin(), longFolder.end()) + L"\\" +
                           std::wstring(farName.begin(), farName.end());
    CFileHandle farFile(
        CreateFileW(wideFar.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    ASSERT_TRUE(farFile.IsValid());
    farFile.Close();
    WriteWholeFile(root + "\\near.txt", "near");
    EXPECT_TRUE(DeleteFolderTree(root));
    // Asked through the prefixed path, since a plain one of this length would fail even with the
    // file still there.
    EXPECT_EQ(GetFileAttributesW(wideFar.c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_FALSE(FolderExists(root));
}

// A folder renamed away after its check and a link put in its place (see
// the extraction's test): it is listed and emptied through its handle, never
// through the link: what the link leads to, under the same names, keeps its
// files, and the link stays in the tree. (Windows removes the checked
// folder's files; Wine 8 deletes a file at its close by the name it was
// opened by, and only while that name still leads to it, so after the swap
// they stay there: bench/probes/relative_open_probe.sh.)
TEST(DeleteFolderTree, AFolderSwappedForALinkAfterItsCheckIsNeverEmptiedThroughIt)
{
    ScratchDir scratch("swapped");
    std::string root = scratch.File("root");
    std::string elsewhere = scratch.File("elsewhere");
    for (const std::string& tree : {root + "\\a", elsewhere}) {
        ASSERT_TRUE(EnsureFolderExists(tree + "\\b\\"));
        WriteWholeFile(tree + "\\one.txt", "1");
        WriteWholeFile(tree + "\\b\\two.txt", "2");
    }
    SwapWhenHeld swap(root + "\\a", root + "\\a-checked", elsewhere);
    EXPECT_FALSE(DeleteFolderTree(root));
    ASSERT_TRUE(swap.Swapped());
    EXPECT_EQ(ListTree(elsewhere), "b\\ b\\two.txt one.txt");
}

TEST(IsFolderEmpty, OnlyDotEntriesOrNoListingCountAsEmpty)
{
    ScratchDir scratch("empty");
    std::string folder = scratch.File("f");
    EXPECT_TRUE(IsFolderEmpty(folder));  // cannot be listed
    CreateDirectoryA(folder.c_str(), nullptr);
    EXPECT_TRUE(IsFolderEmpty(folder));
    CreateDirectoryA((folder + "\\sub").c_str(), nullptr);
    EXPECT_FALSE(IsFolderEmpty(folder));
    // The subfolder goes first so that the zero-byte file alone makes the folder count as filled.
    RemoveDirectoryA((folder + "\\sub").c_str());
    WriteWholeFile(folder + "\\file", "");
    EXPECT_FALSE(IsFolderEmpty(folder));
}

}  // namespace
