// Unpacking generated zips through zziplib into a scratch install folder.
#include <windows.h>

#include <tlhelp32.h>
#include <winioctl.h>

#include <atomic>

#include <gtest/gtest.h>

#include "NarrowPaths.h"
#include "download/DownloadManager.h"

#include "InstallTestSupport.h"
#include "TestFiles.h"
#include "ZipWriter.h"
#include "platform/Handle.h"
#include "install/InstallLocation.h"
#include "install/PackageExtraction.h"
#include "install/ZipWalk.h"

namespace {

class Extraction : public ::testing::Test {
protected:
    // Writes the zip as "package.zip" and extracts it into dest\.
    bool Extract(const std::vector<ZipEntry>& entries)
    {
        return ExtractZipBytes(BuildZip(entries));
    }
    // Takes raw bytes, for tests that cut an archive or give it another kind of directory end.
    bool ExtractZipBytes(const std::string& zip)
    {
        WriteWholeFile(m_scratch.File("package.zip"), zip);
        return ExtractArchive(m_scratch.File("package.zip"), Dest());
    }
    // Ends in a backslash because the extraction is given its folder in that form; ListTree gets
    // the path without one.
    std::string Dest() const { return m_scratch.File("dest") + "\\"; }
    std::string DestFile(const std::string& name) const { return Dest() + name; }
    void SetUp() override { CreateDirectoryA(m_scratch.File("dest").c_str(), nullptr); }

    // Declared before m_log, whose file lies inside it. Destruction runs the other way round, so
    // the log is closed before its folder goes.
    ScratchDir m_scratch{"extract"};
    CapturedLog m_log{m_scratch.File("log.txt")};
};

TEST_F(Extraction, WritesStoredAndDeflatedEntriesIntoTheirFolders)
{
    // No entry names game/data/ itself: that folder has to come from the path of big.pak.
    EXPECT_TRUE(Extract({Stored("Launcher.exe", "launcher"), FolderEntry("game/"),
                         Deflated("game/data/big.pak", PatternBytes(200000, 3)),
                         Stored("game/readme.txt", "hello")}));
    EXPECT_EQ(ListTree(m_scratch.File("dest")),
              "Launcher.exe game\\ game\\data\\ game\\data\\big.pak game\\readme.txt");
    EXPECT_EQ(ReadWholeFile(DestFile("game/data/big.pak")), PatternBytes(200000, 3));
    EXPECT_EQ(ReadWholeFile(DestFile("Launcher.exe")), "launcher");
    // One line for the whole archive; a message per entry would break this comparison.
    EXPECT_EQ(m_log.Lines(), std::vector<std::string>{"[NORMAL]:解压文件成功"});
}

TEST_F(Extraction, ChineseArchiveAndEntryNamesInTheAnsiCodePage)
{
    // zziplib opens the archive through the C runtime's ANSI open; names are
    // code page 936 bytes on both sides, as Chinese zip tools store them.
    std::string folder = m_scratch.File("客户端 包");
    ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr));
    std::string archive = folder + "\\微端.zip";
    ASSERT_TRUE(WriteWholeFile(archive, BuildZip({Stored("游戏/说明.txt", "说明"),
                                                  Deflated("启动.exe", PatternBytes(70000, 4))})));
    EXPECT_TRUE(ExtractArchive(archive, Dest()));
    // The entry was stored with a forward slash and is found below a real folder, so the slash was
    // taken as a separator between the two Chinese names.
    EXPECT_EQ(ReadWholeFile(DestFile("游戏\\说明.txt")), "说明");
    EXPECT_EQ(ReadWholeFile(DestFile("启动.exe")), PatternBytes(70000, 4));
    EXPECT_EQ(m_log.Lines(), std::vector<std::string>{"[NORMAL]:解压文件成功"});
}

TEST_F(Extraction, UnpacksThroughAHeldHandleFromItsStartAndLeavesItOpen)
{
    std::string archive = m_scratch.File("held.zip");
    ASSERT_TRUE(WriteWholeFile(archive, BuildZip({Stored("Launcher.exe", "launcher")})));
    // Shares reading but not deletion, which lets the failed DeleteFileA below prove that the
    // extraction left this handle open.
    CFileHandle held(CreateFileA(archive.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                 OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(held.IsValid());
    LARGE_INTEGER end{};
    // An offset of 0 from FILE_END is the end of the file: an extraction that read on from there
    // would find no archive.
    ASSERT_TRUE(SetFilePointerEx(held, end, nullptr, FILE_END));  // where a check leaves it
    EXPECT_TRUE(ExtractOpenArchive(held, Dest()));
    EXPECT_EQ(ReadWholeFile(DestFile("Launcher.exe")), "launcher");
    EXPECT_FALSE(DeleteFileA(archive.c_str()));  // still held by the caller
    held.Close();
    EXPECT_TRUE(DeleteFileA(archive.c_str()));
    EXPECT_FALSE(ExtractOpenArchive(INVALID_HANDLE_VALUE, Dest()));
}

TEST_F(Extraction, FolderEntriesAloneWriteNothingAndSucceed)
{
    // Folders appear when a file needs them, so an archive of folder entries alone is a success
    // with an empty destination.
    EXPECT_TRUE(Extract({FolderEntry("a/"), FolderEntry("a/b/")}));
    EXPECT_EQ(ListTree(m_scratch.File("dest")), "");
    EXPECT_EQ(m_log.Lines(), std::vector<std::string>{"[NORMAL]:解压文件成功"});
}

TEST_F(Extraction, StoredEmptyFileIsSkippedButDeflatedEmptyFileIsMade)
{
    // An empty deflate stream still takes up bytes in the archive, while an empty stored entry has
    // none. Just the first yields a file.
    EXPECT_TRUE(Extract({Stored("stored-empty.txt", ""), Deflated("deflated-empty.txt", "")}));
    EXPECT_EQ(ListTree(m_scratch.File("dest")), "deflated-empty.txt");
    EXPECT_EQ(FileSizeOf(DestFile("deflated-empty.txt")), 0);
}

TEST_F(Extraction, ReadOnlyFileAtTheTargetIsReplaced)
{
    ASSERT_TRUE(WriteWholeFile(DestFile("old.txt"), "old content"));
    // Windows refuses to overwrite a file with this attribute, so the extraction has to deal with
    // the old file before it can write.
    SetFileAttributesA(DestFile("old.txt").c_str(), FILE_ATTRIBUTE_READONLY);
    EXPECT_TRUE(Extract({Stored("old.txt", "new")}));
    EXPECT_EQ(ReadWholeFile(DestFile("old.txt")), "new");
}

TEST_F(Extraction, EntriesAroundTheCopyBufferSizeArriveWhole)
{
    // One entry fills the copy buffer exactly, the other leaves a single byte for a further round,
    // where a wrong end condition would lose or repeat data.
    std::string exact = PatternBytes(kCopyBufferSize, 5);
    std::string oneMore = PatternBytes(kCopyBufferSize + 1, 6);
    EXPECT_TRUE(Extract({Stored("exact.bin", exact), Deflated("one-more.bin", oneMore)}));
    // Compared with == inside EXPECT_TRUE, so a failure does not print the whole contents as
    // EXPECT_EQ would.
    EXPECT_TRUE(ReadWholeFile(DestFile("exact.bin")) == exact);
    EXPECT_TRUE(ReadWholeFile(DestFile("one-more.bin")) == oneMore);
}

TEST_F(Extraction, NamesDifferingInCaseBothResolveToTheFirstEntry)
{
    // The second name differs from the first just in case and is looked up without regard to it,
    // so both writes carry the first entry's data and "second" does not reach the disk.
    EXPECT_TRUE(Extract({Stored("Same.txt", "first"), Stored("SAME.TXT", "second")}));
    std::string onDisk = ListTree(m_scratch.File("dest"));
    // Which spelling the file gets is left open, so the name is lowered first. CharLowerA changes
    // the buffer in place and returns its address.
    EXPECT_EQ(CharLowerA(&onDisk[0]), std::string("same.txt"));
    EXPECT_EQ(ReadWholeFile(DestFile("Same.txt")), "first");
}

TEST_F(Extraction, EntriesAtAnyDepthAreWritten)
{
    std::string deep;
    // Forty levels of "d/" are 80 characters: this tests the depth of the tree, while the path
    // length has a test of its own.
    for (int level = 0; level < 40; ++level) deep += "d/";
    // later.txt stands last and at the top, to show that the walk comes back up and goes on after
    // the deepest entry.
    EXPECT_TRUE(Extract({Stored("1/2/3/4/5/6/7/8/9/10/ten.txt", "ten"),
                         Stored("a/b/c/d/e/f/g/h/i/j/k/eleven.txt", "eleven"),
                         Deflated(deep + "forty.txt", "forty"), Stored("later.txt", "later")}));
    EXPECT_EQ(ReadWholeFile(DestFile("1/2/3/4/5/6/7/8/9/10/ten.txt")), "ten");
    EXPECT_EQ(ReadWholeFile(DestFile("a/b/c/d/e/f/g/h/i/j/k/eleven.txt")), "eleven");
    EXPECT_EQ(ReadWholeFile(DestFile(deep + "forty.txt")), "forty");
    EXPECT_EQ(ReadWholeFile(DestFile("later.txt")), "later");
    EXPECT_EQ(m_log.Lines(), std::vector<std::string>{"[NORMAL]:解压文件成功"});
}

// zziplib reads no zip64 directory: such an archive is refused whole.
TEST_F(Extraction, Zip64ArchiveIsRefusedBeforeAnyWrite)
{
    // The entries are small and ordinary; just the form of the directory end differs, so the
    // refusal can come from nothing else.
    EXPECT_FALSE(ExtractZipBytes(
        BuildZip({Stored("a.txt", "a"), Deflated("game/b.txt", "b")}, ZipEnd::Zip64)));
    EXPECT_EQ(ListTree(m_scratch.File("dest")), "");
    // The specific error stands alone, without the general failure line that a damaged archive
    // gets.
    EXPECT_EQ(m_log.Lines(),
              std::vector<std::string>{
                  "[ERROR]:Package is a zip64 archive (over 65535 entries), not supported"});
}

// Entries and directory beyond 2 GiB (and their seeks) in a sparse file that
// takes no room on the disk.
TEST_F(Extraction, EntriesBeyondTwoGibibytesInTheArchiveAreWritten)
{
    // 3221225472 lies above 2147483647, the largest signed 32-bit value, and below 4294967296. The
    // offsets therefore fit the zip's unsigned fields but turn negative if read as signed.
    const uint32_t base = 0xC0000000u;  // 3 GiB
    // The string holds just the entries and the directory. Passing base makes the recorded offsets
    // count from the place in the file where these bytes are written below.
    std::string zip =
        BuildZip({Stored("far.txt", "far"), Deflated("game/far.bin", PatternBytes(70000, 7))},
                 ZipEnd::Classic, base);
    CFileHandle file(CreateFileA(m_scratch.File("big.zip").c_str(), GENERIC_WRITE, 0, nullptr,
                                 CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    ASSERT_TRUE(file.IsValid());
    DWORD done = 0;
    // The result is not checked: without sparse support the file takes real room, but its contents
    // are the same.
    DeviceIoControl(file, FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0, &done, nullptr);
    LARGE_INTEGER at;
    at.QuadPart = base;
    ASSERT_TRUE(SetFilePointerEx(file, at, nullptr, FILE_BEGIN));
    ASSERT_TRUE(WriteFile(file, zip.data(), static_cast<DWORD>(zip.size()), &done, nullptr));
    file.Close();
    EXPECT_TRUE(ExtractArchive(m_scratch.File("big.zip"), Dest()));
    EXPECT_EQ(ReadWholeFile(DestFile("far.txt")), "far");
    EXPECT_TRUE(ReadWholeFile(DestFile("game/far.bin")) == PatternBytes(70000, 7));
    EXPECT_EQ(m_log.Lines(), std::vector<std::string>{"[NORMAL]:解压文件成功"});
    DeleteFileA(m_scratch.File("big.zip").c_str());
}

TEST_F(Extraction, SetStopWritesNothingMore)
{
    // Set before the call, so the very first check has to see it. A stop returns false like a
    // failure, but has its own log line.
    std::atomic<bool> stop{true};
    WriteWholeFile(m_scratch.File("package.zip"), BuildZip({Stored("a.txt", "a")}));
    EXPECT_FALSE(ExtractArchive(m_scratch.File("package.zip"), Dest(), &stop));
    EXPECT_EQ(ListTree(m_scratch.File("dest")), "");
    EXPECT_EQ(m_log.Lines(), std::vector<std::string>{"[NORMAL]:Extraction stopped by the close"});
}

// The names stand for several rules. Steps upward and absolute paths leave the destination.
// Windows drops a final dot or space, so "Launcher.exe." would land on Launcher.exe. A colon opens
// a stream of another file. A device name keeps its meaning with an extension, as in nul.zip.
// "a\x01" "b" is written in two pieces because \x01b would be read as a single character.
TEST_F(Extraction, BadNamesAreRefusedBeforeAnythingIsWritten)
{
    // clang-format off
    const char* names[] = {
        "../x", "C:/x", "/x", "\\x", "a/../../x", "a\\..\\..\\x", "..", "a/.../x", "ok:stream",
        "Launcher.exe.", "name ", "game/name./x", "game/CON", "game/con.txt", "AUX", "nul.zip",
        "PRN", "COM1", "game/LPT9.log", "a\x01" "b", "game/a*b", "a?b", "a<b", "a|b", "a\"b",
    };
    // clang-format on
    for (const char* name : names) {
        // A fresh folder per name, so that a file left by one case cannot show up in the listing
        // of the next.
        ScratchDir scratch("bad");
        std::string dest = scratch.File("dest") + "\\";
        CreateDirectoryA(dest.c_str(), nullptr);
        // The bad name stands between two good ones. That first.txt is absent afterwards shows
        // that the names are checked before the first write.
        WriteWholeFile(scratch.File("p.zip"), BuildZip({Stored("first.txt", "1"),
                                                        Stored(name, "evil"), Stored("z", "z")}));
        CapturedLog log(scratch.File("log.txt"));
        EXPECT_FALSE(ExtractArchive(scratch.File("p.zip"), dest)) << name;
        // Lists the whole scratch folder and not just dest, since "../x" would land beside it.
        EXPECT_EQ(ListTree(scratch.Path()), "dest\\ log.txt p.zip") << name;
        EXPECT_FALSE(FileExists("C:\\x")) << name;
        EXPECT_EQ(log.Lines(), std::vector<std::string>{"[NORMAL]:解压失败"}) << name;
    }
}

// Decoding has to come before backslashes become slashes. In code page 936 the byte 0x5C can be
// the second half of a character: 9C 5C is the one character U+6DFA, while in "a\b" the same byte
// is a separator. A swap on the raw bytes would cut the first in two.
TEST(EntryNames, DecodedOnceFromCodePage936OrFlaggedUtf8)
{
    // flags are the entry's general purpose bits; bit 11 (1 << 11) marks a name stored as UTF-8,
    // and without it the bytes are read as code page 936.
    struct Row {
        const char* stored;
        unsigned flags;
        bool decodes;
        const wchar_t* name;
    };
    // clang-format off
    const Row rows[] = {
        {"game/\x9C\x5C.txt",          0,       true,  L"game/\u6DFA.txt"},  // 淺: second byte 0x5C
        {"\xB6\x5C/\xBB\x5C",          0,       true,  L"\u79B1/\u7C60"},    // 禱/籠
        {"\x81\x41",                   0,       true,  L"\u4E04"},           // 丄
        {"\x81\x61",                   0,       true,  L"\u4E64"},           // 乤
        {"a\\b",                       0,       true,  L"a/b"},
        {"\xE4\xB8\x8B\xE8\xBD\xBD",   1 << 11, true,  L"\u4E0B\u8F7D"},    // 下载 in UTF-8
        {"\xE4\xB8",                   1 << 11, false, L""},                 // cut UTF-8
        {"\x81",                       0,       false, L""},                 // cut double byte
    };
    // clang-format on
    for (const Row& row : rows) {
        SCOPED_TRACE(row.stored);
        std::wstring name;
        EXPECT_EQ(DecodeEntryName(row.stored, row.flags, name), row.decodes);
        // After a failed decoding the content of name is left open, so it is not compared.
        if (row.decodes) {
            EXPECT_EQ(name, row.name);
        }
    }
}

// The check takes names already decoded and split by "/". An empty level inside ("a//b") passes,
// but an empty name or a leading slash does not. A dot may start a level or stand within it, but
// not end it. Device names count up to the dot and as whole words: "con.txt" is refused, "CONSOLE"
// and "COM10" are not.
TEST(EntryNames, InstallableNamesArePlainLevelByLevel)
{
    struct Row {
        const wchar_t* name;
        bool installable;
    };
    // clang-format off
    const Row rows[] = {
        {L"a..b/c..txt", true},  {L"./x", false},         {L"game/.hidden", true},
        {L"", false},            {L"a//b", true},         {L"game/\u6DFA.txt", true},
        {L"name.", false},       {L"name ", false},       {L"game/CON", false},
        {L"con.txt", false},     {L"COM1.log", false},    {L"lpt9", false},
        {L"CONSOLE", true},      {L"COM10", true},        {L"a\tb", false},
        {L"a*b", false},         {L"a?b", false},         {L"/x", false},
        {L"a/../b", false},      {L"ok:stream", false},   {L"\u4E04/\u4E64", true},
    };
    // clang-format on
    for (const Row& row : rows)
        EXPECT_EQ(IsInstallableEntryName(row.name), row.installable) << AnsiFromWide(row.name);
}

TEST_F(Extraction, NamesInstallUnderTheirDecodedForm)
{
    // 淺 and 禱 end in the byte 0x5C; 丄 and 乤 differ only in a second byte
    // that looks like "A" and "a"; 下载 comes as flagged UTF-8.
    WriteWholeFile(m_scratch.File("package.zip"),
                   BuildZip({Stored("\x9C\x5C/\xB6\x5C.txt", "one"), Stored("\x81\x41", "two"),
                             Stored("\x81\x61", "three"),
                             StoredUtf8("\xE4\xB8\x8B\xE8\xBD\xBD/x.txt", "four")}));
    ASSERT_TRUE(ExtractArchive(m_scratch.File("package.zip"), Dest()));
    // The files are opened by UTF-16 names written out here, so that the check does not rest on
    // the decoding it tests.
    std::wstring dest = WideFromAnsi(Dest());
    // clang-format off
    const std::pair<const wchar_t*, const char*> files[] = {
        {L"\u6DFA\\\u79B1.txt", "one"}, {L"\u4E04", "two"}, {L"\u4E64", "three"},
        {L"\u4E0B\u8F7D\\x.txt", "four"},
    };
    // clang-format on
    for (const auto& file : files) {
        // U+4E04 and U+4E64 must exist side by side with their own contents. If case were ignored
        // byte by byte, 81 41 and 81 61 would be one name and the second would get the first one's
        // data.
        CFileHandle handle(CreateFileW((dest + file.first).c_str(), GENERIC_READ, FILE_SHARE_READ,
                                       nullptr, OPEN_EXISTING, 0, nullptr));
        ASSERT_TRUE(handle.IsValid()) << AnsiFromWide(file.first);
        char bytes[16] = {};
        DWORD got = 0;
        ReadFile(handle, bytes, sizeof bytes, &got, nullptr);
        // Built from the count read, so that a file too long or too short fails as well.
        EXPECT_EQ(std::string(bytes, got), file.second) << AnsiFromWide(file.first);
    }
}

TEST_F(Extraction, UnsupportedCompressionMethodFailsAtThatEntry)
{
    // 14 is the method number, neither stored (0) nor deflated (8), and -1 leaves the stated size
    // as it really is.
    ZipEntry lzma{"packed.bin", "raw bytes", 14, -1, false};
    EXPECT_FALSE(Extract({Stored("first.txt", "1"), lzma, Stored("z.txt", "z")}));
    // Unlike a bad name, the method is found out when its entry is reached: the entry before it
    // stays, the one after it is not written.
    EXPECT_EQ(ListTree(m_scratch.File("dest")), "first.txt");
    EXPECT_EQ(m_log.Lines(), std::vector<std::string>{"[NORMAL]:解压失败"});
}

TEST_F(Extraction, TruncatedArchiveIsReportedAndWritesNothing)
{
    std::string zip = BuildZip({Stored("a.txt", "aaaa"), Stored("b.txt", "bbbb")});
    // A classic end record without a comment is 22 bytes, so cutting 30 takes it away and part of
    // the directory with it. Both entries' data is still whole, yet without a directory nothing is
    // written.
    EXPECT_FALSE(ExtractZipBytes(zip.substr(0, zip.size() - 30)));
    EXPECT_EQ(ListTree(m_scratch.File("dest")), "");
    EXPECT_EQ(m_log.Lines(), std::vector<std::string>{"[NORMAL]:解压失败"});
}

TEST_F(Extraction, MissingArchiveIsReported)
{
    EXPECT_FALSE(ExtractArchive(m_scratch.File("absent.zip"), Dest()));
    EXPECT_EQ(m_log.Lines(), std::vector<std::string>{"[NORMAL]:解压失败"});
}

// An entry whose data ends (or breaks) before its stated size: the copy ends,
// the half-written file is removed, the extraction fails; earlier ones stay.
TEST_F(Extraction, EntryEndingBeforeItsSizeLeavesNoPartialFile)
{
    // Eleven bytes of text with a stated size of 5000: the stream ends properly but too early.
    ZipEntry shortData{"short.bin", "only eleven", 8, 5000, false};
    // Here the stated size is right and the deflate data itself is damaged, so the inflating
    // fails.
    ZipEntry broken{"broken.bin", "whatever", 8, -1, true};
    for (const ZipEntry& bad : {shortData, broken}) {
        ScratchDir scratch("short");
        std::string dest = scratch.File("dest") + "\\";
        CreateDirectoryA(dest.c_str(), nullptr);
        WriteWholeFile(scratch.File("p.zip"),
                       BuildZip({Stored("first.txt", "1"), bad, Stored("z.txt", "z")}));
        CapturedLog log(scratch.File("log.txt"));
        EXPECT_FALSE(ExtractArchive(scratch.File("p.zip"), dest)) << bad.name;
        EXPECT_EQ(ListTree(scratch.File("dest")), "first.txt") << bad.name;
        EXPECT_EQ(log.Lines(), std::vector<std::string>{"[NORMAL]:解压失败"}) << bad.name;
    }
}

// zziplib reads an entry by its local header, the walk counts by its
// directory record: an entry whose two disagree is refused, earlier ones
// stay. (A deflated entry whose local header says 0 packed bytes also made
// zziplib leak its inflate state.)
TEST_F(Extraction, EntryWhoseLocalHeaderDisagreesWithItsRecordIsRefused)
{
    // field and value describe one overwrite in the local header: the method is the 2 bytes at
    // offset 8, the packed size the 4 bytes at 18, the unpacked size the 4 bytes at 22. The
    // directory record keeps the true values.
    struct Case {
        const char* what;
        size_t field;  // offset in the local header
        size_t width;
        uint32_t value;
    };
    // clang-format off
    const Case cases[] = {
        {"method stored",  8,  2, 0},
        {"packed size 0",  18, 4, 0},
        {"unpacked size",  22, 4, 4999},
    };
    // clang-format on
    for (const Case& c : cases) {
        ScratchDir scratch("local");
        std::string dest = scratch.File("dest") + "\\";
        CreateDirectoryA(dest.c_str(), nullptr);
        std::string zip =
            BuildZip({Stored("first.txt", "1"), Deflated("b.bin", PatternBytes(5000, 2))});
        // Searching from 1 skips the first header, which stands at 0.
        size_t local = zip.find("PK\x03\x04", 1);  // the second entry's local header
        ASSERT_NE(local, std::string::npos);
        // Zip fields are little-endian, so the lowest byte goes first: 4999 is 0x1387 and is
        // written as 87 13 00 00. That is just one less than the true 5000.
        for (size_t i = 0; i < c.width; ++i)
            zip[local + c.field + i] = static_cast<char>((c.value >> (8 * i)) & 0xFF);
        WriteWholeFile(scratch.File("p.zip"), zip);
        CapturedLog log(scratch.File("log.txt"));
        EXPECT_FALSE(ExtractArchive(scratch.File("p.zip"), dest)) << c.what;
        // first.txt stays because the two records are compared when an entry is reached, not for
        // the whole archive in advance.
        EXPECT_EQ(ListTree(scratch.File("dest")), "first.txt") << c.what;
        EXPECT_EQ(log.Lines(), std::vector<std::string>{"[NORMAL]:解压失败"}) << c.what;
    }
}

TEST_F(Extraction, BackslashNamesAreUnpackedIntoFolders)
{
    EXPECT_TRUE(Extract({FolderEntry("game\\"), Stored("game\\data\\level.pak", "level"),
                         Deflated("game\\readme.txt", "hello")}));
    EXPECT_EQ(ListTree(m_scratch.File("dest")),
              "game\\ game\\data\\ game\\data\\level.pak game\\readme.txt");
    EXPECT_EQ(ReadWholeFile(DestFile("game\\data\\level.pak")), "level");
    EXPECT_EQ(m_log.Lines(), std::vector<std::string>{"[NORMAL]:解压文件成功"});
}

// Sizes of 2 GiB and more show as negative in zziplib's 32-bit fields, and
// zziplib reads a stored entry by its unpacked size (past its data when its
// packed size is smaller) and takes deflated data packed in 0 bytes for
// stored: such an archive is refused before its first entry is written.
TEST_F(Extraction, EntryOfUnusableSizeStopsTheExtractionBeforeAnyWrite)
{
    struct Case {
        const char* what;
        ZipEntry entry;
    };
    // 0x80000000 is the first size that turns negative in a signed 32-bit field, and 0xFFFFFFFF
    // would read as -1. In the next two rows the stored text has 3 and 6 bytes against a stated 40
    // and 2. The final 0 in the last row replaces the packed size of "hello".
    const Case cases[] = {
        {"stored, 2 GiB", ZipEntry{"huge.bin", "x", 0, 0x80000000, false}},
        {"stored, 4 GiB - 1", ZipEntry{"huge.bin", "x", 0, 0xFFFFFFFF, false}},
        {"stored, unpacks to more than it packs", ZipEntry{"odd.bin", "abc", 0, 40, false}},
        {"stored, packs more than it unpacks", ZipEntry{"odd.bin", "abcdef", 0, 2, false}},
        {"deflated, 5 bytes packed in 0", ZipEntry{"odd.bin", "hello", 8, -1, false, 0}},
    };
    for (const Case& c : cases) {
        ScratchDir scratch("unusable");
        std::string dest = scratch.File("dest") + "\\";
        CreateDirectoryA(dest.c_str(), nullptr);
        // The unusable entry stands second, so the empty destination below shows that the sizes of
        // the whole directory are checked before first.txt is written.
        WriteWholeFile(scratch.File("p.zip"),
                       BuildZip({Stored("first.txt", "1"), c.entry, Stored("z.txt", "z")}));
        CapturedLog log(scratch.File("log.txt"));
        EXPECT_FALSE(ExtractArchive(scratch.File("p.zip"), dest)) << c.what;
        EXPECT_EQ(ListTree(scratch.File("dest")), "") << c.what;
        EXPECT_EQ(log.Lines(),
                  std::vector<std::string>{"[ERROR]:Package entry size unusable (2 GiB or "
                                           "more, or impossible for its method)"})
            << c.what;
    }
}

enum Outcome { UNPACKED, REFUSED };

TEST_F(Extraction, FreeSpaceOfTheDestinationDriveIsCheckedBeforeAnyWrite)
{
    struct Case {
        const char* what;
        long long freeBytes;  // relative to what the entries unpack to
        Outcome outcome;
    };
    // 3000 and 5000 bytes unpacked make the 8000 below. The sizes in the archive do not matter,
    // nor that one entry is deflated.
    const std::vector<ZipEntry> entries = {Stored("a.txt", std::string(3000, 'a')),
                                           Deflated("game/b.bin", PatternBytes(5000, 2))};
    const long long needed = 8000;
    // clang-format off
    const Case cases[] = {
        {"one byte short", needed - 1, REFUSED},
        {"nothing free",   0,          REFUSED},
        {"exactly enough", needed,     UNPACKED},
    };
    // clang-format on
    for (const Case& c : cases) {
        ScratchDir scratch("room");
        std::string dest = scratch.File("dest") + "\\";
        CreateDirectoryA(dest.c_str(), nullptr);
        WriteWholeFile(scratch.File("p.zip"), BuildZip(entries));
        UseFakeDrives({{scratch.Path() + "\\", DRIVE_FIXED, true,
                        static_cast<unsigned long long>(c.freeBytes)}});
        CapturedLog log(scratch.File("log.txt"));
        bool extracted = ExtractArchive(scratch.File("p.zip"), dest);
        // Put back directly after the call, before the results are checked, so that the rest of
        // the round runs on the real drives.
        UseRealDrives();
        EXPECT_EQ(extracted, c.outcome == UNPACKED) << c.what;
        EXPECT_EQ(ListTree(scratch.File("dest")),
                  c.outcome == UNPACKED ? "a.txt game\\ game\\b.bin" : "")
            << c.what;
        EXPECT_EQ(log.Lines(),
                  std::vector<std::string>{c.outcome == UNPACKED ? "[NORMAL]:解压文件成功"
                                                                 : "[ERROR]:磁盘空间不足"})
            << c.what;
    }
}

TEST_F(Extraction, TargetPathsPastMaxPathAreWritten)
{
    // Each name is below the limit of 255 for one level, but folder and file together pass the 260
    // characters of MAX_PATH.
    const std::string folder(200, 'd'), name(200, 'n');
    EXPECT_TRUE(Extract({Stored(folder + "/" + name, "deep")}));
    // The test needs the long form itself, since the plain path would be too long for CreateFileW.
    const std::wstring target = LongPathForm(WideFromAnsi(DestFile(folder + "\\" + name)));
    CFileHandle file(CreateFileW(target.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    char bytes[8] = {};
    DWORD got = 0;
    EXPECT_TRUE(ReadFile(file, bytes, sizeof bytes, &got, nullptr));
    EXPECT_EQ(std::string(bytes, got), "deep");
    // The file was opened without any sharing, so the tree below could not be deleted while it is
    // open.
    file.Close();
    // The scratch folder's clean-up takes short paths only.
    EXPECT_TRUE(DeleteFolderTree(WideFromAnsi(DestFile(folder))));
}

// Entries up to 256 KiB are written whole by the file writers' threads,
// larger ones as they are inflated: a file that cannot be created fails the
// extraction alike on either path.
TEST_F(Extraction, AFileThatCannotBeCreatedFailsTheExtractionAtAnySize)
{
    // 262144 bytes is the last size written whole by the writers' threads, 262145 the first that
    // is written while being inflated.
    for (size_t size : {size_t(10), size_t(256 * 1024), size_t(256 * 1024 + 1)}) {
        SCOPED_TRACE(size);
        std::string name = "blocked" + std::to_string(size);
        // A folder holding a file stands at the file's name: it is neither
        // opened as a file nor removed.
        ASSERT_TRUE(EnsureFolderExists(DestFile(name + "\\")));
        ASSERT_TRUE(WriteWholeFile(DestFile(name + "\\inside.txt"), "kept"));
        EXPECT_FALSE(Extract({Deflated(name, PatternBytes(size, 7))}));
        ASSERT_FALSE(m_log.Lines().empty());
        // The log keeps the lines of the earlier sizes, so just its last line belongs to this
        // round.
        EXPECT_EQ(m_log.Lines().back(), "[NORMAL]:无法访问文件");
        EXPECT_EQ(ReadWholeFile(DestFile(name + "\\inside.txt")), "kept");
    }
}

TEST_F(Extraction, CountsTheBytesOfEveryFileWrittenWhole)
{
    std::vector<ZipEntry> entries = {Stored("a.txt", "small"),
                                     Deflated("b/c.bin", PatternBytes(5000, 1)),
                                     Deflated("b/large.bin", PatternBytes(700 * 1024, 2)),
                                     Deflated("empty.txt", "")};
    WriteWholeFile(m_scratch.File("package.zip"), BuildZip(entries));
    CFileHandle package(CreateFileA(m_scratch.File("package.zip").c_str(), GENERIC_READ,
                                    FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    unsigned long long unpacked = 0;
    EXPECT_TRUE(ExtractOpenArchive(package, WideFromAnsi(Dest()), nullptr, &unpacked));
    // 5 + 5000 + 716800 = 721805. empty.txt is written but adds nothing.
    EXPECT_EQ(unpacked, 5u + 5000u + 700u * 1024u);
    for (const ZipEntry& entry : entries)
        EXPECT_TRUE(ReadWholeFile(DestFile(entry.name)) == entry.data) << entry.name;
}

TEST_F(Extraction, FolderThatCannotBeMadeIsLoggedAndTheWriteFails)
{
    ASSERT_TRUE(WriteWholeFile(DestFile("blocker"), "a file where a folder should be"));
    EXPECT_FALSE(Extract({Stored("blocker/inner/x.txt", "x")}));
    // Two lines in this order: making the folder fails first, and then the file cannot be opened
    // in a folder that is not there.
    EXPECT_EQ(m_log.Lines(),
              (std::vector<std::string>{"[ERROR]:创建目录失败", "[NORMAL]:无法访问文件"}));
}

// Any user may write into the install folder: a junction or symbolic link
// made there is never entered, at whatever level (the extraction fails at
// it), and a hard link at a file's place is replaced, never written through.
TEST_F(Extraction, LinkedFoldersAreRefusedAtAnyLevel)
{
    // clang-format off
    struct { const char* link; const char* entry; } cases[] = {
        {"game",             "game/x.txt"},
        {"game\\data",       "game/data/x.txt"},
        {"",                 "x.txt"},  // the destination itself
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entry);
        ScratchDir scratch("linked");
        std::string dest = scratch.File("dest");
        // An empty link name stands for the destination folder itself.
        std::string link = *c.link ? dest + "\\" + c.link : dest;
        std::string elsewhere = scratch.File("elsewhere");
        ASSERT_TRUE(EnsureFolderExists(elsewhere + "\\"));
        // Makes the parents along with the last folder. Just that last one is then removed, which
        // leaves a free place for the link.
        ASSERT_TRUE(EnsureFolderExists(link + "\\"));
        RemoveDirectoryA(link.c_str());
        ASSERT_TRUE(MakeFolderLink(link, elsewhere));
        WriteWholeFile(scratch.File("package.zip"), BuildZip({Stored(c.entry, "x")}));
        EXPECT_FALSE(ExtractArchive(scratch.File("package.zip"), dest + "\\"));
        EXPECT_EQ(ListTree(elsewhere), "");
        std::vector<std::string> lines = m_log.Lines();
        // Guards the size() - 2 below, which would wrap around on a shorter log. The last two
        // lines are used because m_log collects all three rounds.
        ASSERT_GE(lines.size(), 2u);
        EXPECT_EQ(lines[lines.size() - 2], "[ERROR]:Install folder holds a link : " + link);
        EXPECT_EQ(lines.back(), "[NORMAL]:无法访问文件");
        // On a link this removes the link alone and leaves the folder it leads to.
        RemoveDirectoryA(link.c_str());
    }
}

// A folder renamed away after its check and a link put in its place, at
// whatever level (the install folder, one there, one made by the
// extraction): what follows is written into the folder that was checked,
// never where the link leads. (Windows refuses to rename a held folder;
// Linux's rename is not asked, as in a moment the hold would not cover.)
TEST_F(Extraction, AFolderSwappedForALinkAfterItsCheckIsNeverWrittenThrough)
{
    const char* files[] = {"game\\data\\x.txt", "game\\y.txt", "z.txt"};
    for (const char* level : {"", "game", "game\\data"}) {
        SCOPED_TRACE(level);
        ScratchDir scratch("swapped");
        std::string dest = scratch.File("dest");
        std::string folder = *level ? dest + "\\" + level : dest;
        std::string elsewhere = scratch.File("elsewhere");
        ASSERT_TRUE(EnsureFolderExists(elsewhere + "\\"));
        ASSERT_TRUE(EnsureFolderExists(dest + "\\game\\"));
        std::vector<ZipEntry> entries;
        // The content of a file is its own path, so a file that ended up in the wrong place would
        // also show by its text.
        for (const char* file : files) entries.push_back(Stored(file, file));
        WriteWholeFile(scratch.File("package.zip"), BuildZip(entries));
        // Set up after the archive is written and before the extraction, so that the hold which
        // triggers the swap is the extraction's.
        SwapWhenHeld swap(folder, folder + "-checked", elsewhere);
        EXPECT_TRUE(ExtractArchive(scratch.File("package.zip"), dest + "\\"));
        // If the swap had not taken place, the checks that follow would pass without testing
        // anything.
        ASSERT_TRUE(swap.Swapped());
        EXPECT_EQ(ListTree(elsewhere), "");
        for (const char* file : files) {
            std::string path = dest + "\\" + file;
            // Files below the swapped folder moved with it. At level "game", dest\game\y.txt is
            // now dest\game-checked\y.txt, while dest\z.txt stays where it was. The backslash in
            // the comparison keeps a longer name with the same start from matching.
            if (path.compare(0, folder.size() + 1, folder + "\\") == 0)
                path.insert(folder.size(), "-checked");
            EXPECT_EQ(ReadWholeFile(path), file);
        }
    }
}

TEST_F(Extraction, AHardLinkAtAFilesPlaceIsReplacedNeverWrittenThrough)
{
    std::string outside = m_scratch.File("outside.bin");
    ASSERT_TRUE(WriteWholeFile(outside, "a file elsewhere"));
    ASSERT_TRUE(CreateDirectoryA(DestFile("game").c_str(), nullptr));
    // Both names now lead to the same data: opening x.txt and writing into it would change
    // outside.bin as well.
    ASSERT_TRUE(CreateHardLinkA(DestFile("game\\x.txt").c_str(), outside.c_str(), nullptr));
    EXPECT_TRUE(Extract({Stored("game/x.txt", "new")}));
    EXPECT_EQ(ReadWholeFile(DestFile("game/x.txt")), "new");
    EXPECT_EQ(ReadWholeFile(outside), "a file elsewhere");
}

size_t ThreadsOfThisProcess()
{
    // A thread snapshot covers the whole system whatever process id is passed, which is why the
    // loop compares the owner.
    CFileHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0));
    THREADENTRY32 entry = {};
    // Thread32First fails unless the size is set beforehand.
    entry.dwSize = sizeof entry;
    size_t count = 0;
    for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry))
        count += entry.th32OwnerProcessID == GetCurrentProcessId();
    return count;
}

// The task and the resume files use bare names, so the scratch folder is made the current one.
// Members are destroyed in reverse order: the dialog goes first, while its log still exists, and
// the scratch folder last.
class FinishInstall : public ::testing::Test {
protected:
    ScratchDir m_scratch{"finish"};
    CurrentFolderGuard m_cwd{m_scratch.Path()};
    CapturedLog m_log{m_scratch.File("log.txt")};
    MainWindowProbe m_dlg;
};

TEST_F(FinishInstall, WithoutTaskTouchesNothing)
{
    ASSERT_TRUE(WriteWholeFile(m_scratch.File("DownloadFileflg.cfg"), std::string(1024, '\1')));
    m_dlg.m_installDir = WideFromAnsi(m_scratch.File("dest") + "\\");
    m_dlg.CreateDownloadManager();
    // Counted after the manager is made and before its units start, so the difference is the
    // units' threads and nothing else.
    size_t threadsBefore = ThreadsOfThisProcess();
    m_dlg.m_pDownloadManager->PrepareUnits();
    EXPECT_EQ(ThreadsOfThisProcess(), threadsBefore + DownloadManager::kUnitCount);
    EXPECT_FALSE(m_dlg.FinishPackageInstall());
    // Without a task the call returns before it stops the units: they still run, and the resume
    // file and the log are untouched.
    EXPECT_EQ(ThreadsOfThisProcess(), threadsBefore + DownloadManager::kUnitCount);
    EXPECT_TRUE(FileExists(m_scratch.File("DownloadFileflg.cfg")));
    EXPECT_TRUE(m_log.Lines().empty());
}

TEST_F(FinishInstall, StopsTheDownloadUnits)
{
    m_dlg.CreateDownloadManager();
    m_dlg.m_pTask.reset(new DownloadTask{L"absent.zip", L"pkg", 100, "pkg,absent.zip"});
    m_dlg.m_installDir = WideFromAnsi(m_scratch.Path() + "\\");
    size_t threadsBefore = ThreadsOfThisProcess();
    m_dlg.m_pDownloadManager->PrepareUnits();
    EXPECT_EQ(ThreadsOfThisProcess(), threadsBefore + DownloadManager::kUnitCount);
    EXPECT_FALSE(m_dlg.FinishPackageInstall());  // no package to unpack: a failed install
    // The count is back at once, so the units' threads have really ended when the call returns and
    // were not just told to stop. This holds although the install itself failed.
    EXPECT_EQ(ThreadsOfThisProcess(), threadsBefore);
}

// The download is over either way, so the resume files go; only an
// extraction that wrote every entry counts as installed.
TEST_F(FinishInstall, UnpacksThenDeletesTheResumeFilesAndReportsTheExtraction)
{
    // The round with the package comes first; the order of the log lines at the end depends on it.
    for (bool packagePresent : {true, false}) {
        ASSERT_TRUE(WriteWholeFile(m_scratch.File("DownloadFileflg.cfg"), std::string(1024, '\1')));
        ASSERT_TRUE(
            WriteWholeFile(m_scratch.File("DownloadFileflg.id"), "pkg,game.zip,100,digest"));
        // Deleting the package in the second round needs the first round's handle closed, since it
        // was opened without sharing deletion.
        if (packagePresent)
            WriteWholeFile(m_scratch.File("game.zip"), BuildZip({Stored("Launcher.exe", "L")}));
        else
            DeleteFileA(m_scratch.File("game.zip").c_str());
        ASSERT_TRUE(WriteWholeFile(m_scratch.File("DownloadFileflg.cfg"), std::string(1024, '\0')));
        m_dlg.m_pTask.reset(new DownloadTask{L"game.zip", L"pkg", 100, "pkg,game.zip"});
        // Has to follow the task and the package: it opens the file that the task names. In the
        // second round there is none to open.
        HoldCheckedPackage(m_dlg);
        // A folder per round, so that the Launcher.exe of the first cannot pass for a file of the
        // second.
        std::string dest = m_scratch.File(packagePresent ? "present" : "absent");
        CreateDirectoryA(dest.c_str(), nullptr);
        m_dlg.m_installDir = WideFromAnsi(dest + "\\");
        EXPECT_EQ(m_dlg.FinishPackageInstall(), packagePresent);
        EXPECT_FALSE(FileExists(m_scratch.File("DownloadFileflg.cfg")));
        EXPECT_FALSE(FileExists(m_scratch.File("DownloadFileflg.id")));
        EXPECT_EQ(FileExists(dest + "\\Launcher.exe"), packagePresent);
    }
    EXPECT_EQ(m_log.Lines(),
              (std::vector<std::string>{"[NORMAL]:解压文件成功", "[NORMAL]:解压失败"}));
}

}  // namespace
