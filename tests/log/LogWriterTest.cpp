/*
 * Checks how log lines are formatted, filtered by level and delivered to a file or to standard
 * output. Writers whose text is compared exactly get a fixed clock as their last argument, so the
 * time on the line is known beforehand. File contents are read back after an inner block has
 * destroyed the writer, except in the sharing test, which reads while it is still open. A living
 * writer is also reachable through LogWriter::Current(), and the stress test's threads log through
 * it.
 */
#include "encoding/TextConversion.h"
#include "log/LogWriter.h"

#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <thread>
#include <vector>

#include "CurrentFolder.h"
#include "TestFiles.h"
#include "platform/FileFind.h"

namespace {

// Passed to a writer as its clock; it gives the same time on each call, so expected texts can hold
// a literal 00:00:05.
LogClockTime FiveAfterMidnight() { return {0, 0, 5}; }

struct LineCase {
    LogClockTime time;
    int level;
    const char* message;
    const char* expected;
};

class LogLineFormat : public ::testing::TestWithParam<LineCase> {};

// The rows also fix what a level without a tag of its own gives: -1 and 7 both come out as
// [NORMAL]. An empty message still leaves the time, the tag and the colon.
TEST_P(LogLineFormat, TwoDigitFieldsTagAndMessage)
{
    const LineCase& c = GetParam();
    EXPECT_EQ(FormatLogLine(c.time, c.level, c.message), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LogLineFormat,
    ::testing::Values(LineCase{{0, 0, 5}, LOG_NORMAL, "x", "00:00:05 [NORMAL]:x"},
                      LineCase{{9, 5, 3}, LOG_ERROR, "e", "09:05:03 [ERROR]:e"},
                      LineCase{{23, 59, 59}, LOG_WARNING, "w", "23:59:59 [WARNING]:w"},
                      LineCase{{14, 3, 9},
                               LOG_NORMAL,
                               "Download chunk succeed : client.zip 7",
                               "14:03:09 [NORMAL]:Download chunk succeed : client.zip 7"},
                      LineCase{{1, 2, 3}, LOG_NORMAL, "", "01:02:03 [NORMAL]:"},
                      LineCase{{1, 2, 3}, -1, "n", "01:02:03 [NORMAL]:n"},
                      LineCase{{1, 2, 3}, 7, "n", "01:02:03 [NORMAL]:n"}));

std::vector<std::string> FileLines(const std::string& path)
{
    std::vector<std::string> lines;
    std::istringstream in(ReadLogFile(path));
    for (std::string line; std::getline(in, line);) {
        // std::getline drops the LF but leaves the CR of a CR LF end; it is cut here because the
        // pattern in the stress test must match the whole line.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

// A message passes when its level is not above the maximum: with 2, levels -1 to 2 are written and
// 3 is dropped; with 0, -1 and 0 remain.
TEST(LogWriter, FiltersByMaximumLevelAndWritesCrLfLines)
{
    struct Case {
        int maxLevel;
        std::vector<std::string> expected;
    };
    // clang-format off
    const Case cases[] = {
        {2, {"00:00:05 [NORMAL]:minus", "00:00:05 [ERROR]:zero", "00:00:05 [WARNING]:one",
             "00:00:05 [NORMAL]:two"}},
        {0, {"00:00:05 [NORMAL]:minus", "00:00:05 [ERROR]:zero"}},
    };
    // clang-format on
    ScratchDir dir("log");
    for (const Case& c : cases) {
        // Both rounds use one path, so the second also relies on its writer emptying the file the
        // first left behind.
        std::string path = dir.File("filter.log");
        {
            LogWriter writer(WideFromAnsi(path), c.maxLevel, false, true, FiveAfterMidnight);
            writer.Write(-1, "minus");
            writer.Write(0, "zero");
            writer.Write(1, "one");
            writer.Write(2, "two");
            writer.Write(3, "three");
        }
        std::string expected;
        for (const std::string& line : c.expected) expected += line + "\r\n";
        EXPECT_EQ(ReadWholeFile(path), "\xEF\xBB\xBF" + expected) << "max level " << c.maxLevel;
    }
}

TEST(LogWriter, TruncatesAnExistingFileAndSharesItForReading)
{
    ScratchDir dir("log");
    std::string path = dir.File("shared.log");
    ASSERT_TRUE(WriteWholeFile(path, "old content that must go\r\n"));
    LogWriter writer(WideFromAnsi(path), LOG_NORMAL, false, true, FiveAfterMidnight);
    writer.Write(LOG_WARNING, "first");
    // Still open: another reader sees the flushed line.
    bool readable = false;
    // The literal is split because a hex escape takes in as many hex digits as follow it: joined,
    // \xBF00 would be read as one escape, too large for a char.
    EXPECT_EQ(ReadWholeFile(path, &readable), "\xEF\xBB\xBF" "00:00:05 [WARNING]:first\r\n");
    EXPECT_TRUE(readable);
}

TEST(LogWriter, CurrentFollowsTheWritersLife)
{
    EXPECT_EQ(LogWriter::Current(), nullptr);
    {
        LogWriter writer(L"", LOG_NORMAL, false, true);
        EXPECT_EQ(LogWriter::Current(), &writer);
        WriteLog(LOG_NORMAL, "through the current writer");
    }
    EXPECT_EQ(LogWriter::Current(), nullptr);
    WriteLog(LOG_ERROR, "no writer: dropped without harm");
}

TEST(LogWriter, EmptyFileNameWritesNoFileButStillStdout)
{
    ScratchDir dir("log");
    testing::internal::CaptureStdout();
    {
        // Declared before the writer and so destroyed after it: a file made under a relative name
        // would land in the scratch folder and be counted below.
        CurrentFolderGuard inScratch(dir.Path());
        LogWriter writer(L"", LOG_NORMAL, true, true, FiveAfterMidnight);
        writer.Write(LOG_NORMAL, "to stdout");
    }
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "00:00:05 [NORMAL]:to stdout\n");
    CFileFind found;
    BOOL more = found.FindFile(WideFromAnsi(dir.File("*")).c_str());
    int entries = 0;
    while (more) {
        more = found.FindNextFile();
        // A search for * also yields the . and .. entries, which add 0 here.
        entries += !found.IsDots();
    }
    EXPECT_EQ(entries, 0);
}

TEST(LogWriter, MissingFolderIsSilentAndStdoutUnaffected)
{
    testing::internal::CaptureStdout();
    {
        LogWriter writer(L"Z:\\no\\such\\folder\\x.log", LOG_NORMAL, true, true, FiveAfterMidnight);
        writer.Write(LOG_ERROR, "still here");
    }
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "00:00:05 [ERROR]:still here\n");
}

TEST(LogWriter, ConcurrentWritersNeverMixLines)
{
    ScratchDir dir("log");
    std::string path = dir.File("stress.log");
    const int threads = 4, perThread = 2000;
    {
        LogWriter writer(WideFromAnsi(path), LOG_NORMAL, false, true);
        std::vector<std::thread> workers;
        for (int t = 0; t < threads; ++t) {
            // t is captured by value because the loop goes on changing it while the threads run.
            // perThread is a const int with a constant initialiser, so the lambda may read it
            // without a capture.
            workers.emplace_back([t] {
                for (int i = 0; i < perThread; ++i)
                    LogWriter::Current()->Write(t % 3, "thread " + std::to_string(t) + " line " +
                                                           std::to_string(i) + " " +
                                                           std::string(40, 'a' + t));
            });
        }
        // The threads must end inside this block, since they use the writer that is destroyed at
        // its end.
        for (auto& w : workers) w.join();
    }
    const std::regex shape(
        R"(\d\d:\d\d:\d\d \[(ERROR|WARNING|NORMAL)\]:thread (\d) line (\d+) ([a-z])+)");
    std::vector<int> counts(threads, 0);
    for (const std::string& line : FileLines(path)) {
        std::smatch m;
        ASSERT_TRUE(std::regex_match(line, m, shape)) << line;
        int t = std::stoi(m[2]);
        // A repeated group keeps its last match, so group 4 is the final letter of the run: for
        // thread 2 that is 'a' + 2, a 'c'.
        EXPECT_EQ(m[4].str()[0], 'a' + t) << line;
        ++counts[t];
    }
    for (int t = 0; t < threads; ++t) EXPECT_EQ(counts[t], perThread);
}

}  // namespace
