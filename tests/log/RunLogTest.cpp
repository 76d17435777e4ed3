/*
 * Checks how the files of a run are named, pruned, and kept in a folder that is held open, and
 * that a new log does not write into a file it is linked to. The tests work on real files in
 * scratch folders and look at the disk afterwards. Handles matter throughout: the inner blocks end
 * the life of a held folder or a writer before the next step removes a folder or reads a log.
 */
#include "support/RunLog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "TestFiles.h"
#include "platform/Handle.h"
#include "platform/FileFind.h"
#include "log/LogWriter.h"
#include "encoding/TextConversion.h"

namespace {

TEST(RunLog, FilesAreNamedByStartTimeAndProcessSoTheySortAsTheRunsStarted)
{
    SYSTEMTIME start{};
    start.wYear = 2026;
    start.wMonth = 12;
    start.wDay = 6;
    start.wHour = 9;
    start.wMinute = 5;
    start.wSecond = 3;
    // Fields are padded with zeros, 9:05:03 giving 090503, because text order follows time order
    // only when the widths are fixed.
    EXPECT_EQ(RunFileStem(start, 4242), L"20261206-090503-4242");
}

std::vector<std::string> NamesIn(const std::string& folder)
{
    std::vector<std::string> names;
    CFileFind found;
    BOOL more = found.FindFile(WideFromAnsi(folder + "\\*").c_str());
    while (more) {
        more = found.FindNextFile();
        if (!found.IsDots()) names.push_back(AnsiFromWide(found.GetFileName()));
    }
    // Sorted because the order in which a folder search returns names is not something a
    // comparison can rest on.
    std::sort(names.begin(), names.end());
    return names;
}

TEST(RunLog, OnlyTheNewestFilesOfAKindAreKept)
{
    ScratchDir dir("runlogs");
    std::vector<std::string> logs;
    // Days 10 to 21 make twelve logs; keeping nine must remove those of days 10, 11 and 12.
    for (int day = 10; day < 22; ++day) {
        logs.push_back("202612" + std::to_string(day) + "-120000-7.log");
        ASSERT_TRUE(WriteWholeFile(dir.File(logs.back()), "x"));
    }
    ASSERT_TRUE(WriteWholeFile(dir.File("20261201-000000-1.dmp"), "MDMP"));
    KeepNewestRunFiles(WideFromAnsi(dir.Path() + "\\"), L"*.log", 9);
    std::vector<std::string> expected(logs.end() - 9, logs.end());
    // Dated before the logs, this name sorts first in NamesIn's result, so it goes to the front.
    expected.insert(expected.begin(), "20261201-000000-1.dmp");  // another kind, untouched
    EXPECT_EQ(NamesIn(dir.Path()), expected);
}

// Both levels are made when missing and held while the folder lives: they
// can be neither removed nor renamed (so no link can take their place). A
// file in a level's place leaves no folder.
TEST(RunLog, TheFoldersLevelsAreMadeAndHeld)
{
    ScratchDir local("localappdata");
    {
        HeldRunLogFolder folder = HoldRunLogFolder(WideFromAnsi(local.Path()));
        EXPECT_EQ(folder.path, WideFromAnsi(local.File("brisk-kesto\\logs\\")));
        EXPECT_TRUE(folder.linkedLevel.empty());
        EXPECT_TRUE(FolderExists(local.File("brisk-kesto\\logs")));
        for (const char* level : {"brisk-kesto\\logs", "brisk-kesto"}) {
            // The new logs folder is empty, so without the hold its removal would succeed.
            EXPECT_FALSE(RemoveDirectoryA(local.File(level).c_str())) << level;
            EXPECT_FALSE(MoveFileA(local.File(level).c_str(), local.File("moved").c_str())) << level;
        }
        HeldRunLogFolder again = HoldRunLogFolder(WideFromAnsi(local.Path()));  // found as made
        EXPECT_EQ(again.path, folder.path);
    }
    // This works because the block above has ended and released both holds; the name is then free
    // for a plain file.
    ASSERT_TRUE(RemoveDirectoryA(local.File("brisk-kesto\\logs").c_str()));
    ASSERT_TRUE(WriteWholeFile(local.File("brisk-kesto\\logs"), "a file"));
    HeldRunLogFolder blocked = HoldRunLogFolder(WideFromAnsi(local.Path()));
    EXPECT_TRUE(blocked.path.empty());
    EXPECT_TRUE(blocked.linkedLevel.empty());
    EXPECT_FALSE(blocked.logs.IsValid());
}

// A hard link at the run log's name (to a file elsewhere) is never written
// through: the log is a new file of its own.
TEST(RunLog, AHardLinkAtTheLogsNameIsNeverWrittenThrough)
{
    ScratchDir dir("runlog");
    ScratchDir outside("runoutside");
    ASSERT_TRUE(WriteWholeFile(outside.File("precious.txt"), "precious"));
    // The first argument is the new name, the second the existing file: afterwards both names lead
    // to the same content, so emptying run.log in place would also empty precious.txt.
    ASSERT_TRUE(CreateHardLinkA(dir.File("run.log").c_str(), outside.File("precious.txt").c_str(),
                                nullptr));
    {
        LogWriter writer(MakeRunLogFile(WideFromAnsi(dir.File("run.log"))), LOG_NORMAL, false);
        ASSERT_TRUE(writer.HasFile());
        writer.Write(LOG_NORMAL, "mine");
    }
    EXPECT_EQ(ReadWholeFile(outside.File("precious.txt")), "precious");
    std::string written = ReadWholeFile(dir.File("run.log"));
    // This writer has no fixed clock, so just the last 16 bytes are compared: 14 characters of
    // text plus CR LF.
    EXPECT_EQ(written.substr(written.size() - 16), " [NORMAL]:mine\r\n") << written;
}

}  // namespace
