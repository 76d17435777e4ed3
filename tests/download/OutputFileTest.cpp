// The output file: pre-sized creation, reuse, free space and why it failed.
#include <gtest/gtest.h>

#include <functional>

#include "encoding/TextConversion.h"
#include "DownloadTestSupport.h"
#include "platform/Handle.h"
#include "platform/Paths.h"

namespace {

// The replacement below is a plain function pointer and cannot capture, so its answers live in
// statics that Inject sets.
ULONGLONG s_freeBytes = 0;
bool s_freeAnswers = true;

// Answers in place of GetDiskFreeSpaceExW. A failing query leaves `available` untouched, as there
// is no figure to report.
BOOL WINAPI InjectedFreeSpace(LPCWSTR, PULARGE_INTEGER available, PULARGE_INTEGER, PULARGE_INTEGER)
{
    if (!s_freeAnswers) return FALSE;
    available->QuadPart = s_freeBytes;
    return TRUE;
}

class OutputFile : public ::testing::Test {
protected:
    // The hook is static and outlives the fixture; without this, the injected figures would reach
    // the tests that follow.
    ~OutputFile() override { DownloadManager::s_getDiskFreeSpace = ::GetDiskFreeSpaceExW; }

    // Points m_job at m_task and replaces whatever the job held before, so a test that opens twice
    // calls CloseMapping in between.
    bool Open(const std::string& name, uint32_t size)
    {
        // Tests give names in ANSI while the task holds UTF-16, so each name also passes through
        // the code page conversion.
        m_task.fileName = WideFromAnsi(name);
        m_task.size = size;
        m_job = DownloadJob{&m_task, nullptr, 0};
        m_problem = m_manager.OpenOutputFile(&m_job);
        return m_problem == OutputFileProblem::None;
    }
    // Stays in force for every later Open of the same test, until the destructor puts the system
    // function back.
    void Inject(ULONGLONG freeBytes, bool answers)
    {
        s_freeBytes = freeBytes;
        s_freeAnswers = answers;
        DownloadManager::s_getDiskFreeSpace = InjectedFreeSpace;
    }
    // Closes the job's mapping and file so the file can be reopened.
    void CloseMapping() { CloseJobFiles(m_job); }
    // The last Open failed for `problem` and left the job without a mapping.
    void ExpectProblem(OutputFileProblem problem)
    {
        EXPECT_EQ(m_problem, problem);
        EXPECT_EQ(m_job.mapping, nullptr);
    }

    // Declared first, so the scratch folder is current and the log open before the manager is
    // built, and both outlast it.
    DownloadScene m_scene;
    DownloadManager m_manager;
    DownloadTask m_task;
    DownloadJob m_job;
    OutputFileProblem m_problem = OutputFileProblem::None;
};

TEST_F(OutputFile, FirstRunCreatesAZeroFilledFileOfExactlyThePackageSize)
{
    // 3000007 is no multiple of a 4096-byte page, so a size rounded up to whole pages would show.
    ASSERT_TRUE(Open("client.zip", 3 * 1000 * 1000 + 7));
    EXPECT_NE(m_job.mapping, nullptr);
    CloseMapping();
    std::string bytes = ReadWholeFile(m_scene.Dir().File("client.zip.tmp"));
    EXPECT_EQ(bytes, std::string(3 * 1000 * 1000 + 7, '\0'));
}

TEST_F(OutputFile, ADoubleByteNameWhoseTrailByteIsABackslashIsAPlainName)
{
    // A byte-wise search for a backslash would cut this name in two and look for a folder that
    // does not exist.
    ASSERT_TRUE(Open("乗车 包.zip", 10));  // "乗" is 0x81 0x5C in code page 936
    CloseMapping();
    EXPECT_EQ(FileSizeOf(m_scene.Dir().File("乗车 包.zip.tmp")), 10);
}

TEST_F(OutputFile, AnExistingFileKeepsItsBytesAndIsSetToExactlyThePackageSize)
{
    std::string path = m_scene.Dir().File("client.zip.tmp");
    ASSERT_TRUE(WriteWholeFile(path, "kept bytes"));
    ASSERT_TRUE(Open("client.zip", 4096));
    CloseMapping();
    std::string bytes = ReadWholeFile(path);
    ASSERT_EQ(bytes.size(), 4096u);
    EXPECT_EQ(bytes.substr(0, 10), "kept bytes");
    // The 10 kept bytes and 4086 zeros make up the 4096 of the package.
    EXPECT_EQ(bytes.substr(10), std::string(4086, '\0'));

    // A longer leftover loses what lies beyond the package.
    ASSERT_TRUE(WriteWholeFile(path, "kept bytes" + std::string(5000, 'x')));
    // 5010 bytes are cut to 6, which leaves "kept b".
    ASSERT_TRUE(Open("client.zip", 6));
    CloseMapping();
    EXPECT_EQ(ReadWholeFile(path), "kept b");
}

TEST_F(OutputFile, WhileTheDownloadHoldsTheFileOthersMayOnlyReadIt)
{
    const std::string path = m_scene.Dir().File("client.zip.tmp");
    const std::string other = m_scene.Dir().File("other.zip");
    // The probes share everything, so a refusal can only come from the sharing mode of the handle
    // the download holds.
    const DWORD anySharing = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    auto opens = [&](DWORD access) {
        // The temporary handle closes at the end of the statement; a probe left open could make
        // the next one fail for the wrong reason.
        return CFileHandle(CreateFileA(path.c_str(), access, anySharing, nullptr, OPEN_EXISTING,
                                       0, nullptr))
            .IsValid();
    };
    // clang-format off
    const struct { const char* what; std::function<bool()> attempt; bool allowed; } attempts[] = {
        {"read",          [&] { return opens(GENERIC_READ); },                       true},
        {"write",         [&] { return opens(GENERIC_WRITE); },                      false},
        {"delete",        [&] { return DeleteFileA(path.c_str()) != FALSE; },        false},
        {"rename away",   [&] { return MoveFileA(path.c_str(), other.c_str()) != FALSE; }, false},
        {"open to delete", [&] { return opens(DELETE); },                            false},
    };
    // clang-format on
    ASSERT_TRUE(Open("client.zip", 4096));
    // Deleting and renaming both need delete access to the file, which the holder has to share
    // before anyone gets it.
    for (const auto& a : attempts) EXPECT_EQ(a.attempt(), a.allowed) << a.what;
    EXPECT_EQ(FileSizeOf(path), 4096);
    CloseMapping();
    EXPECT_TRUE(opens(GENERIC_WRITE)) << "let go, the file is anyone's again";
}

TEST_F(OutputFile, FreeSpaceOfExactlyTwiceTheSizePassesAndAFailedQueryIsSkipped)
{
    // The limit itself passes: 2 x 1000 is needed and 2000 is free.
    Inject(2000, true);
    EXPECT_TRUE(Open("exact.zip", 1000));
    CloseMapping();
    // Zero bytes with a failed query would be refused if the figure were used, so passing shows
    // that only a successful answer counts.
    Inject(0, false);
    EXPECT_TRUE(Open("unknown.zip", 1000));
    CloseMapping();
}

TEST_F(OutputFile, OneByteLessThanTwiceTheSizeWarnsAndCreatesNothing)
{
    // 1999 is free and 2000 needed.
    Inject(2 * 1000 - 1, true);
    EXPECT_FALSE(Open("client.zip", 1000));
    ExpectProblem(OutputFileProblem::DiskFull);
    // The space check has to come before the file is created, or a refused download would leave an
    // empty file behind.
    EXPECT_FALSE(FileExists(m_scene.Dir().File("client.zip.tmp")));
}

TEST_F(OutputFile, TwiceALargeSizeIsFormedWithoutOverflow)
{
    // 2 x 3000000000 is 6000000000, which wraps to 1705032704 in 32 bits. That is below the
    // 2000000000 free here, so a 32-bit product would let the file through.
    Inject(2000000000ull, true);  // more than 2 x 3e9 wrapped to 32 bits
    EXPECT_FALSE(Open("large.zip", 3000000000u));
    ExpectProblem(OutputFileProblem::DiskFull);
}

TEST_F(OutputFile, SizeZeroCannotBeMapped)
{
    // Windows refuses to map an empty file. The file is created before that step, so it remains
    // with length 0.
    EXPECT_FALSE(Open("empty.zip", 0));
    ExpectProblem(OutputFileProblem::NotMapped);
    EXPECT_EQ(FileSizeOf(m_scene.Dir().File("empty.zip.tmp")), 0);
}

TEST_F(OutputFile, AFileLockedWithoutWriteSharingCannotBeOpened)
{
    std::string path = m_scene.Dir().File("client.zip.tmp");
    ASSERT_TRUE(WriteWholeFile(path, std::string(100, 'a')));
    // This handle shares reading only, so an open that asks for write access meets a sharing
    // violation.
    CFileHandle lock(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                 OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(lock.IsValid());
    EXPECT_FALSE(Open("client.zip", 100));
    // A file that exists but cannot be had is NotOpened; NotCreated is for one that could not be
    // made.
    ExpectProblem(OutputFileProblem::NotOpened);
}

// A hard link put in the partial file's place after the resume was decided
// is never written through: the link goes, the round fails, and the next
// one starts a new file.
TEST_F(OutputFile, AHardLinkInThePartialFilesPlaceIsRemovedNotWritten)
{
    std::string outside = m_scene.Dir().File("outside.bin");
    ASSERT_TRUE(WriteWholeFile(outside, std::string(100, 'o')));
    std::string path = m_scene.Dir().File("client.zip.tmp");
    ASSERT_TRUE(CreateHardLinkA(path.c_str(), outside.c_str(), nullptr));
    // Both names stand for the same data, so setting the size to 300 through the link would
    // lengthen outside.bin as well.
    EXPECT_FALSE(Open("client.zip", 300));
    ExpectProblem(OutputFileProblem::NotOpened);
    EXPECT_FALSE(FileExists(path));
    // Deleting one hard link leaves the data reachable through the other name.
    EXPECT_EQ(ReadWholeFile(outside), std::string(100, 'o'));
}

TEST_F(OutputFile, NamesThatCannotBeCreatedOrLeaveTheFolderAreNotCreated)
{
    // In order: a character Windows forbids, a step to the parent folder, a subfolder, and a path
    // relative to a drive.
    const char* names[] = {"bad?name.zip", "..\\outside.zip", "sub/inside.zip", "c:evil.zip"};
    for (const char* name : names) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(Open(name, 100));
        ExpectProblem(OutputFileProblem::NotCreated);
    }
    // The second name would have landed beside the scratch folder, where its clean-up does not
    // look.
    EXPECT_FALSE(FileExists(m_scene.Dir().Path() + "\\..\\outside.zip.tmp"));
}

TEST_F(OutputFile, APathBeyond259CharactersIsMadeAndOneAtTheLongPathLimitRefused)
{
    std::string name(251, 'n');  // with ".tmp", the longest name a folder takes
    // Guards the test itself: folder, separator, 251 characters and ".tmp" must exceed MAX_PATH,
    // or the long form would not be needed.
    ASSERT_GT(m_scene.Dir().Path().size() + 1 + name.size() + 4, size_t{MAX_PATH});
    ASSERT_TRUE(Open(name, 10));
    CloseMapping();
    // The scratch folder's clean-up takes short paths only.
    EXPECT_TRUE(DeleteFileW(LongPathForm(WideFromAnsi(m_scene.Dir().File(name + ".tmp"))).c_str()));
    EXPECT_FALSE(Open(std::string(kLongPathLimit, 'n'), 10));
    ExpectProblem(OutputFileProblem::NotCreated);
    // One line for two calls: the long path that worked is not reported as refused.
    EXPECT_EQ(m_scene.LogCount("Output file path refused : "), 1);
}

TEST_F(OutputFile, StartLogsTheResourceAndTheFailure)
{
    // Size 0 is a simple way to make Start fail after the file has been created.
    m_task.fileName = L"empty.zip";
    m_task.size = 0;
    m_job = DownloadJob{&m_task, nullptr, 0};
    ChunkFlagTable flags;
    EXPECT_FALSE(m_manager.Start(&m_job, flags));
    EXPECT_EQ(m_manager.OutputProblem(), OutputFileProblem::NotMapped);
    std::string log = m_scene.Log();
    EXPECT_NE(log.find("[NORMAL]:DownLoad resource : empty.zip"), std::string::npos) << log;
    EXPECT_NE(log.find("[ERROR]:Create file fail : empty.zip"), std::string::npos) << log;
    // Both start at 1, so the zeros below must have been written by GetProgress.
    uint32_t total = 1, done = 1;
    m_manager.GetProgress(total, done);
    EXPECT_EQ(total, 0u);
    EXPECT_EQ(done, 0u);
    // A failed Start must leave no chunk queued, because a worker would pop it and find no mapping
    // to write to.
    EXPECT_EQ(m_manager.PopPending(), nullptr);
    EXPECT_EQ(m_job.outstanding, 0);
}

}  // namespace
