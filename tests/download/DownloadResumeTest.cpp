// A download killed mid-way resumes in a second process with the missing
// chunks only, and the finished file equals the source.
#include <gtest/gtest.h>

#include <set>

#include "DownloadTestSupport.h"
#include "TestServer.h"
#include "platform/Handle.h"

namespace {

// Each chunk owns one byte of the flag file and one Range request, so this count bounds both sides
// of every comparison below.
constexpr uint32_t CHUNKS = 12;
// The last chunk is 1000 bytes short of CHUNK_SIZE, so its range and its comparison need
// ChunkLength; a fixed length would run past the end of the package.
constexpr uint32_t SIZE = CHUNKS * CHUNK_SIZE - 1000;
const char kPath[] = "/pkg/resume.bin";

// Runs the downloader in a process of its own, which can be killed without taking the test along.
// The handle is invalid if the process could not be created.
CHandle StartChild(const std::string& folder)
{
    // The quotes keep a path with blanks in one argument.
    std::string command = "\"" + ExeFolder() + "\\download_resume_child.exe\" \"" + folder + "\" " +
                          test_server::Root() + " pkg resume.bin " + std::to_string(SIZE);
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info = {};
    // The command line parameter is a writable buffer, so the string's own storage is passed.
    if (!CreateProcessA(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &info))
        return CHandle();
    CHandle thread(info.hThread);
    return CHandle(info.hProcess);
}

// Byte i of the file stands for chunk i and counts only when it is 1: the bytes 1, 0, 1 give {0,
// 2}.
std::set<uint32_t> FlaggedChunks(const std::string& resumeFile)
{
    std::set<uint32_t> flagged;
    std::string bytes = ReadWholeFile(resumeFile);
    for (uint32_t i = 0; i < bytes.size() && i < CHUNKS; ++i)
        if (bytes[i] == 1) flagged.insert(i);
    return flagged;
}

// Both ends of an HTTP range are inclusive, hence the - 1: chunk 0 ends at CHUNK_SIZE - 1 and
// chunk 11 at SIZE - 1.
std::string RangeOf(uint32_t index)
{
    uint32_t start = index * CHUNK_SIZE;
    return "bytes=" + std::to_string(start) + "-" +
           std::to_string(start + ChunkLength(SIZE, index) - 1);
}

TEST(KillAndResume, TheSecondRunFetchesOnlyTheMissingChunks)
{
    test_server::Clear();
    ScratchDir dir("resume");
    std::string source = ServePackage("pkg/resume.bin", PatternBytes(SIZE, 21));
    std::string resumeFile = dir.File("DownloadFileflg.cfg");
    test_server::SetFault(kPath, "rate:2097152");  // about a second per chunk and unit

    CHandle first = StartChild(dir.Path());
    ASSERT_TRUE(first.IsValid());
    ASSERT_TRUE(WaitUntil([&] { return FlaggedChunks(resumeFile).size() >= 2; }, 60000));
    TerminateProcess(first, 9);
    // Termination is asynchronous; the files are read only once the child has ended and can no
    // longer change them.
    WaitForSingleObject(first, 10000);
    first.Close();
    // Read anew, because the child may have flagged more chunks between the poll and the kill.
    std::set<uint32_t> flagged = FlaggedChunks(resumeFile);
    ASSERT_GE(flagged.size(), 2u);
    // With every chunk flagged, the second run would have nothing left to prove.
    ASSERT_LT(flagged.size(), CHUNKS);
    std::string partial = ReadWholeFile(dir.File("resume.bin.tmp"));
    // The partial file has its full size from the start, so its length says nothing about
    // progress; only the flags do.
    ASSERT_EQ(partial.size(), SIZE);
    // A flag must not run ahead of its data, since the second run does not fetch a flagged chunk
    // again.
    for (uint32_t index : flagged)
        EXPECT_TRUE(partial.substr(index * CHUNK_SIZE, ChunkLength(SIZE, index)) ==
                    source.substr(index * CHUNK_SIZE, ChunkLength(SIZE, index)))
            << index;

    test_server::Clear();  // full speed, fresh counts
    CHandle second = StartChild(dir.Path());
    ASSERT_TRUE(second.IsValid());
    ASSERT_EQ(WaitForSingleObject(second, 90000), WAIT_OBJECT_0);
    DWORD exitCode = 99;
    GetExitCodeProcess(second, &exitCode);
    EXPECT_EQ(exitCode, 0u);

    // Multisets ignore the order of arrival but still show a chunk that was requested twice.
    std::multiset<std::string> requested, missing;
    for (const auto& request : test_server::Requests()) requested.insert(request.second);
    for (uint32_t i = 0; i < CHUNKS; ++i)
        if (!flagged.count(i)) missing.insert(RangeOf(i));
    EXPECT_EQ(requested, missing);
    // With 3 chunks flagged at the kill, 9 requests are expected.
    EXPECT_EQ(test_server::Counts()[kPath], static_cast<int>(CHUNKS - flagged.size()));
    EXPECT_TRUE(ReadWholeFile(dir.File("resume.bin.tmp")) == source);
    EXPECT_EQ(FlaggedChunks(resumeFile).size(), CHUNKS);
}

}  // namespace
