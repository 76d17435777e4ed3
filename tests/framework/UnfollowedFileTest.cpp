// Files of the program's own, never written or cleared through a link: real
// files, hard links to a file outside the folder (Wine keeps their count).
#include <windows.h>

#include <gtest/gtest.h>

#include "NarrowPaths.h"

#include "TestFiles.h"
#include "framework/Handle.h"
#include "framework/UnfollowedFile.h"

namespace {

constexpr char kOutsideBytes[] = "a file elsewhere";

// A file outside the folder, and a name in it: absent, a plain file, or a
// hard link to the outside file.
struct Place {
    enum What { ABSENT, PLAIN, HARD_LINK };

    Place(What what, DWORD attributes)
    {
        EXPECT_TRUE(WriteWholeFile(outside, kOutsideBytes));
        bool made = what == ABSENT ||
                    (what == PLAIN ? WriteWholeFile(name, "leftover")
                                   : CreateHardLinkA(name.c_str(), outside.c_str(), nullptr));
        EXPECT_TRUE(made);
        // Attributes belong to the file and not to the name, so marking a hard link marks the
        // outside file as well.
        if (what != ABSENT) {
            EXPECT_TRUE(SetFileAttributesA(name.c_str(), attributes));
        }
    }
    // Runs before the scratch member is destroyed, so no read-only mark is left to keep a file
    // from being deleted with the folder.
    ~Place()
    {
        SetFileAttributesA(name.c_str(), FILE_ATTRIBUTE_NORMAL);
        SetFileAttributesA(outside.c_str(), FILE_ATTRIBUTE_NORMAL);
    }
    DWORD OutsideAttributes() const { return GetFileAttributesA(outside.c_str()); }

    // Must stay ahead of outside and name, whose initialisers call it.
    ScratchDir scratch{"unfollowed"};
    std::string outside = scratch.File("outside.bin");
    std::string name = scratch.File("client.zip");
};

TEST(RemoveOwnFile, ClearsTheNameItselfNeverWhatALinkLeadsTo)
{
    // The two hard-link rows show the rule. An unmarked link can be deleted as a name, but a
    // read-only one would need its mark cleared first, and that would change the outside file too;
    // so RemoveOwnFile gives LinkStays and leaves name and mark alone.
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
        // Read after Place has set the marks: in the read-only hard link row it already holds
        // FILE_ATTRIBUTE_READONLY, and the check at the end wants it still there.
        DWORD outsideBefore = place.OutsideAttributes();
        CFileHandle holder;
        if (row.heldOpen)
            holder.Attach(CreateFileA(place.name.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr));
        EXPECT_EQ(RemoveOwnFile(place.name), row.removal);
        holder.Close();
        // Gone is the one result after which the name may not exist; an absent file counts as Gone
        // as well.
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
        // Starts as the opposite of the expected value, so the check fails if OpenOwnFile leaves
        // it unset.
        bool made = !row.made;
        CFileHandle file = OpenOwnFile(place.name, GENERIC_READ | GENERIC_WRITE, 0, &made);
        ASSERT_TRUE(file.IsValid());
        EXPECT_EQ(made, row.made);
        // Holds in the hard link row too: the name now leads to a new file with a single link.
        EXPECT_FALSE(IsLinkedFile(file));
        char content[32] = {};
        DWORD got = 0;
        // Reading at the end of an empty file succeeds with got at 0, which gives the empty string
        // the made rows expect; "leftover" comes back as 8 bytes.
        EXPECT_TRUE(ReadFile(file, content, sizeof content, &got, nullptr));
        EXPECT_EQ(std::string(content, got), row.content);
        DWORD written = 0;
        // Had the handle still led to the outside file, this write would change its bytes, and the
        // comparison after Close would show it.
        EXPECT_TRUE(WriteFile(file, "new", 3, &written, nullptr));
        file.Close();
        EXPECT_EQ(ReadWholeFile(place.outside), kOutsideBytes);
    }
}

}  // namespace
