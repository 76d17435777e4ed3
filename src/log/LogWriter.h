// The process's one writer of timestamped log lines, to a file and to stdout.
#pragma once

#include <windows.h>

#include <string>

#include "platform/CriticalSection.h"
#include "log/LogFile.h"
#include "log/LogLine.h"

class LogWriter {
public:
    // Reads the local time; tests pass a fixed clock.
    using Clock = LogClockTime (*)();
    static LogClockTime LocalClock();

    // Becomes the current writer. With toFile on, opens fileName truncated and
    // shared for reading and writing (the tests' and the tools' writers); an empty or unusable name writes no file
    // and reports nothing. The file's lines are UTF-8 (LogFile); standard
    // output gets them in the ANSI code page, as they are given.
    LogWriter(const std::wstring& fileName, int maxLevel, bool toStdout, bool toFile,
              Clock clock = LocalClock);
    // The same writing to `file`, a new empty file made by the caller (the
    // run's log, made through the file door); an invalid one writes no file.
    LogWriter(CFileHandle file, int maxLevel, bool toStdout, Clock clock = LocalClock);
    // The same for a name in the ANSI code page.
    LogWriter(const std::string& fileName, int maxLevel, bool toStdout, bool toFile,
              Clock clock = LocalClock);
    // Runs only when no other thread writes; clears the current writer last.
    ~LogWriter();
    LogWriter(const LogWriter&) = delete;
    LogWriter& operator=(const LogWriter&) = delete;

    // One whole line; lines of a level above the maximum are dropped. Safe to
    // call from several threads at once; never reports an error. The file
    // keeps every character of a wide message; standard output shows it in
    // the ANSI code page.
    void Write(int level, const std::wstring& message);
    // A narrow message is in the ANSI code page.
    void Write(int level, const std::string& message);

    // The last line of the run (a crash's): written, then every later line
    // is dropped, so it stays the last.
    void WriteLast(int level, const std::wstring& message);

    // The current writer, or null before the first and after the last one.
    static LogWriter* Current();
    // Whether the file is open (a run without one logs to standard output only).
    bool HasFile() const { return m_file.IsOpen(); }

private:
    LogFile m_file;
    int m_maxLevel;
    bool m_ended = false;  // the last line is written: nothing more (under the line lock)
    bool m_toStdout;
    bool m_toFile;
    std::wstring m_fileName;
    CriticalSection m_lineLock;
    Clock m_clock;
};

// Writes through the current writer when there is one; a narrow message
// is in the system's ANSI code page.
void WriteLog(int level, const std::string& message);
// The same for a wide text (it reaches standard output in the ANSI code page).
void WriteLog(int level, const std::wstring& message);
