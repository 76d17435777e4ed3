// Files of the program's own, never written or cleared through a link: real
// files, hard links to a file outside the folder (Wine keeps their count).
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "NarrowPaths.h"

#include "TestFiles.h"
#include "platform/FileFind.h"
#include "platform/Handle.h"
#include "platform/UnfollowedFile.h"

namespace {

// Builds small scratch folders, runs the own-file and own-folder calls on paths inside them, and
// then looks at the disk to see what changed. The file tests walk a table of rows, and for each
// row a Place sets up the folder: nothing at the name, a plain file, or a second hard link to a
// file called outside.bin. A hard link shares both bytes and attributes with its other names, so a
// write or an attribute change that went through the name would show up in outside.bin. After each
// call that file is therefore compared with kOutsideBytes. NamesIn turns a folder's contents into
// one string, so a leftover file makes the comparison fail.
constexpr char kOutsideBytes[] = "a file elsewhere";

// A file outside the folder, and a name in it: absent, a plain file, or a
// hard link to the outside file.
struct Place {
    enum What { ABSENT, PLAIN, HARD_LINK };

    // The outside file is written first because CreateHardLinkA needs an existing file to link to.
    // For HARD_LINK the attributes set through the name land on the outside file too, as both
    // names are one file.
    Place(What what, DWORD attributes)
    {
        EXPECT_TRUE(WriteWholeFile(outside, kOutsideBytes));
        bool made = what == ABSENT ||
                    (what == PLAIN ? WriteWholeFile(name, "leftover")
                                   : CreateHardLinkA(name.c_str(), outside.c_str(), nullptr));
        EXPECT_TRUE(made);
        // There is nothing to mark when the name is absent, and the call would fail.
        if (what != ABSENT) {
            EXPECT_TRUE(SetFileAttributesA(name.c_str(), attributes));
        }
    }
    // Runs before scratch is destroyed, so no read-only mark is left to block deleting the files.
    // Both names are reset because the test may have removed one of them; a failure on a missing
    // name is ignored.
    ~Place()
    {
        SetFileAttributesA(name.c_str(), FILE_ATTRIBUTE_NORMAL);
        SetFileAttributesA(outside.c_str(), FILE_ATTRIBUTE_NORMAL);
    }
    DWORD OutsideAttributes() const { return GetFileAttributesA(outside.c_str()); }

    // Must stay above outside and name: members are initialised in declaration order, and both
    // paths come from scratch.
    ScratchDir scratch{"unfollowed"};
    std::string outside = scratch.File("outside.bin");
    std::string name = scratch.File("client.zip");
};

TEST(RemoveOwnFile, ClearsTheNameItselfNeverWhatALinkLeadsTo)
{
    struct Row {
        const char* what;
        Place::What place;
        DWORD attributes;
        bool heldOpen;  // by a handle that shares nothing
        Removal removal;
    };
    // clang-format off
    const Row rows[] = {
        {"plain",               Place::PLAIN,     FILE_ATTRIBUTE_NORMAL,                          false, Removal::Gone},
        {"read-only",           Place::PLAIN,     FILE_ATTRIBUTE_READONLY,                        false, Removal::Gone},
        {"hidden",              Place::PLAIN,     FILE_ATTRIBUTE_HIDDEN,                          false, Removal::Gone},
        {"read-only, hidden",   Place::PLAIN,     FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN, false, Removal::Gone},
        {"absent",              Place::ABSENT,    0,                                              false, Removal::Gone},
        {"held open",           Place::PLAIN,     FILE_ATTRIBUTE_NORMAL,                          true,  Removal::InUse},
        {"hard link",           Place::HARD_LINK, FILE_ATTRIBUTE_NORMAL,                          false, Removal::Gone},
        {"read-only hard link", Place::HARD_LINK, FILE_ATTRIBUTE_READONLY,                        false, Removal::LinkStays},
    };
    // clang-format on
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Place place(row.place, row.attributes);
        // Taken after Place has applied the row's attributes, so in the "read-only hard link" row
        // the baseline already includes the read-only mark. Clearing that mark to delete the name
        // would change it here as well, hence LinkStays.
        DWORD outsideBefore = place.OutsideAttributes();
        CFileHandle holder;
        if (row.heldOpen)
            holder.Attach(CreateFileA(place.name.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr));
        EXPECT_EQ(RemoveOwnFile(place.name), row.removal);
        // The holder shares nothing, so it has to let go before the files are looked at.
        holder.Close();
        // InUse and LinkStays both mean the name is still there. An absent name counts as Gone.
        EXPECT_EQ(FileExists(place.name), row.removal != Removal::Gone);
        // The file a link leads to keeps its bytes and its marks.
        EXPECT_EQ(ReadWholeFile(place.outside), kOutsideBytes);
        EXPECT_EQ(place.OutsideAttributes(), outsideBefore);
    }
}

TEST(OpenOwnFile, KeepsAPlainFileAndMakesALinkedOneAfresh)
{
    struct Row {
        const char* what;
        Place::What place;
        DWORD attributes;
        bool made;
        const char* content;  // read through the handle
    };
    // clang-format off
    const Row rows[] = {
        {"absent",    Place::ABSENT,    0,                       true,  ""},
        {"plain",     Place::PLAIN,     FILE_ATTRIBUTE_NORMAL,   false, "leftover"},
        {"hard link", Place::HARD_LINK, FILE_ATTRIBUTE_NORMAL,   true,  ""},
    };
    // clang-format on
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Place place(row.place, row.attributes);
        // Starts as the opposite of the expected value, so a call that never sets it fails the
        // row.
        bool made = !row.made;
        CFileHandle file = OpenOwnFile(place.name, GENERIC_READ | GENERIC_WRITE, 0, &made);
        ASSERT_TRUE(file.IsValid());
        EXPECT_EQ(made, row.made);
        EXPECT_FALSE(IsLinkedFile(file));
        char content[32] = {};
        DWORD got = 0;
        EXPECT_TRUE(ReadFile(file, content, sizeof content, &got, nullptr));
        // The buffer is not treated as a terminated string: got gives the length. A fresh file
        // reads successfully with 0 bytes, which gives "".
        EXPECT_EQ(std::string(content, got), row.content);
        DWORD written = 0;
        // In the "hard link" row these bytes must land in the new file; the check of the outside
        // file below would show them otherwise.
        EXPECT_TRUE(WriteFile(file, "new", 3, &written, nullptr));
        file.Close();
        EXPECT_EQ(ReadWholeFile(place.outside), kOutsideBytes);
    }
}

// The names in a folder, sorted, "\\" after a folder's.
std::string NamesIn(const std::string& folder)
{
    std::vector<std::string> names;
    CFileFind found;
    BOOL more = found.FindFile(WideFromAnsi(folder + "\\*").c_str());
    while (more) {
        // Loads the entry that the getters below read and tells whether another follows, so the
        // last entry is still handled after this returns false.
        more = found.FindNextFile();
        if (!found.IsDots())
            names.push_back(AnsiFromWide(found.GetFileName()) + (found.IsDirectory() ? "\\" : ""));
    }
    // Folder listings come in no promised order; sorting lets the tests compare against a fixed
    // string.
    std::sort(names.begin(), names.end());
    std::string joined;
    for (const std::string& name : names) joined += (joined.empty() ? "" : " ") + name;
    return joined;
}

// The file door's whole-file write and new file: a plain file, a read-only
// one or a hard link at the name lose only their name; the outside file
// keeps its bytes and no fresh name is left beside.
TEST(WriteWholeOwnFile, ReplacesTheNameItselfAndLeavesNothingBeside)
{
    struct Row {
        const char* what;
        Place::What place;
        DWORD attributes;
    };
    // clang-format off
    const Row rows[] = {
        {"absent",    Place::ABSENT,    0},
        {"plain",     Place::PLAIN,     FILE_ATTRIBUTE_NORMAL},
        {"read-only", Place::PLAIN,     FILE_ATTRIBUTE_READONLY},
        {"hard link", Place::HARD_LINK, FILE_ATTRIBUTE_NORMAL},
    };
    // clang-format on
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Place place(row.place, row.attributes);
        EXPECT_TRUE(WriteWholeOwnFile(WideFromAnsi(place.name), "new bytes", 9, L"save"));
        EXPECT_EQ(ReadWholeFile(place.name), "new bytes");
        EXPECT_EQ(ReadWholeFile(place.outside), kOutsideBytes);
        // The exact list catches a temporary file left beside, and also a lost outside file.
        EXPECT_EQ(NamesIn(place.scratch.Path()), "client.zip outside.bin");
        place.name = place.scratch.File("made.bin");  // CreateOwnFile, same places
        // Sets up the row's starting state again, since the write above has already replaced what
        // was at the name.
        Place again(row.place, row.attributes);
        CFileHandle made = CreateOwnFile(WideFromAnsi(again.name), GENERIC_WRITE, 0);
        ASSERT_TRUE(made.IsValid());
        DWORD written = 0;
        EXPECT_TRUE(WriteFile(made, "new", 3, &written, nullptr));
        made.Close();
        // Old content must be gone, not just overwritten from the start: "new" written over
        // "leftover" would read "newtover".
        EXPECT_EQ(ReadWholeFile(again.name), "new");
        EXPECT_EQ(ReadWholeFile(again.outside), kOutsideBytes);
    }
}

TEST(WriteWholeOwnFile, AFolderAtTheNameStaysAndNothingIsLeft)
{
    ScratchDir scratch("wholeown");
    ASSERT_TRUE(CreateDirectoryA(scratch.File("x.lnk").c_str(), nullptr));
    EXPECT_FALSE(WriteWholeOwnFile(WideFromAnsi(scratch.File("x.lnk")), "new", 3, L"save"));
    // The trailing backslash shows that the name is still a folder.
    EXPECT_EQ(NamesIn(scratch.Path()), "x.lnk\\");
    // Here the parent folder does not exist, so there is nowhere to put the file.
    EXPECT_FALSE(WriteWholeOwnFile(WideFromAnsi(scratch.File("missing\\x.lnk")), "new", 3, L"save"));
}

TEST(HoldOwnFolder, MakesAMissingFolderAndHoldsItSoItCannotBeRemoved)
{
    ScratchDir scratch("ownfolder");
    std::wstring path = WideFromAnsi(scratch.File("made"));
    // Comes first, while the folder is absent: had this call made it, the next one would report
    // made as false.
    EXPECT_FALSE(HoldOwnFolder(path, false).held.IsValid());  // not made unless asked
    OwnFolder folder = HoldOwnFolder(path, true);
    ASSERT_TRUE(folder.held.IsValid());
    EXPECT_TRUE(folder.made);
    EXPECT_FALSE(folder.linked);
    // The folder is empty, so it is the open handle that makes this fail, not any contents.
    EXPECT_FALSE(RemoveDirectoryW(path.c_str()));  // held, sharing no deletion
    EXPECT_FALSE(MoveFileW(path.c_str(), (path + L"-moved").c_str()));
    // A second hold succeeds while the first is still open, and finds the folder already made.
    OwnFolder again = HoldOwnFolder(path, true);
    EXPECT_TRUE(again.held.IsValid());
    EXPECT_FALSE(again.made);
    ASSERT_TRUE(WriteWholeFile(scratch.File("file"), "x"));
    OwnFolder file = HoldOwnFolder(WideFromAnsi(scratch.File("file")), true);
    EXPECT_FALSE(file.held.IsValid());
    // Reads the error left by HoldOwnFolder, so no other Windows call should be put in between.
    EXPECT_EQ(GetLastError(), DWORD(ERROR_DIRECTORY));
}

TEST(RemoveOwnEmptyFolder, RemovesOnlyAnEmptyFolder)
{
    ScratchDir scratch("emptyfolder");
    ASSERT_TRUE(CreateDirectoryA(scratch.File("empty").c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryA(scratch.File("full").c_str(), nullptr));
    ASSERT_TRUE(WriteWholeFile(scratch.File("full\\kept.txt"), "kept"));
    EXPECT_TRUE(RemoveOwnEmptyFolder(WideFromAnsi(scratch.File("empty"))));
    EXPECT_FALSE(RemoveOwnEmptyFolder(WideFromAnsi(scratch.File("full"))));
    // A missing folder is a failure here, unlike RemoveOwnFile, which reports an absent file as
    // Gone.
    EXPECT_FALSE(RemoveOwnEmptyFolder(WideFromAnsi(scratch.File("missing"))));
    EXPECT_EQ(NamesIn(scratch.Path()), "full\\");
    EXPECT_EQ(NamesIn(scratch.File("full")), "kept.txt");
}

TEST(KindAt, TellsFilesFoldersAndNothing)
{
    ScratchDir scratch("kind");
    ASSERT_TRUE(WriteWholeFile(scratch.File("file"), "x"));
    EXPECT_EQ(KindAt(WideFromAnsi(scratch.File("file"))), PathKind::File);
    EXPECT_EQ(KindAt(WideFromAnsi(scratch.Path())), PathKind::Folder);
    // A trailing backslash must not change the answer for a folder.
    EXPECT_EQ(KindAt(WideFromAnsi(scratch.Path() + "\\")), PathKind::Folder);
    EXPECT_EQ(KindAt(WideFromAnsi(scratch.File("missing"))), PathKind::Nothing);
    EXPECT_TRUE(IsFileAt(WideFromAnsi(scratch.File("file"))));
    EXPECT_FALSE(IsFolderAt(WideFromAnsi(scratch.File("file"))));
}

}  // namespace
