#include "log/LogFile.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "TestFiles.h"
#include "log/LogWriter.h"
#include "encoding/TextConversion.h"

namespace {

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

std::string NumberedLine(int n) { return "line " + std::to_string(n) + std::string(90, '.'); }

// A long run's file stays within its limit and keeps what explains it: its
// first lines and its last ones, each line whole.
TEST(LogFile, ALongRunKeepsItsFirstAndLastLinesWithinTheLimit)
{
    ScratchDir dir("logfile");
    const std::string path = dir.File("long.log");
    const int lineCount = 400;  // about 40 KB through a 4 KiB file
    {
        LogFile file;
        ASSERT_TRUE(file.Open(WideFromAnsi(path), 4096, 512));
        for (int n = 0; n < lineCount; ++n) file.AppendLine(NumberedLine(n));
    }
    std::string bytes = ReadWholeFile(path);
    EXPECT_LE(bytes.size(), 4096u);
    ASSERT_EQ(bytes.compare(0, 3, "\xEF\xBB\xBF"), 0);
    std::vector<std::string> lines = Lines(bytes.substr(3));
    ASSERT_GE(lines.size(), 10u);
    EXPECT_EQ(lines.front(), NumberedLine(0) + "\r");
    EXPECT_EQ(lines.back(), NumberedLine(lineCount - 1) + "\r");
    int cuts = 0, previous = -1;
    for (const std::string& line : lines) {
        if (line.rfind("... earlier lines cut", 0) == 0) {
            ++cuts;
            continue;
        }
        int n = std::stoi(line.substr(5));
        EXPECT_EQ(line, NumberedLine(n) + "\r");
        EXPECT_GT(n, previous);  // in order, none twice
        previous = n;
    }
    EXPECT_EQ(cuts, 1);
}

// Lines reach the file as UTF-8 after a byte-order mark, whatever code page
// the program's narrow texts are in; standard output keeps that code page.
TEST(LogFile, TheWritersLinesAreUtf8InTheFile)
{
    ScratchDir dir("logfile");
    const std::string path = dir.File("utf8.log");
    {
        LogWriter writer(path, LOG_NORMAL, false, true);
        writer.Write(LOG_NORMAL, "解压文件成功");  // the program's narrow text: code page 936
    }
    std::string bytes = ReadWholeFile(path);
    EXPECT_EQ(bytes.compare(0, 3, "\xEF\xBB\xBF"), 0);
    EXPECT_NE(bytes.find(u8"[NORMAL]:解压文件成功\r\n"), std::string::npos) << bytes;
}

TEST(LogFile, AFileThatCannotBeMadeIsSkippedSilently)
{
    ScratchDir dir("logfile");
    LogFile file;
    EXPECT_FALSE(file.Open(WideFromAnsi(dir.File("missing folder\\x.log"))));
    file.AppendLine("nothing happens");
    EXPECT_FALSE(file.IsOpen());
}

}  // namespace
