#include "log/LogWriter.h"

#include <iostream>
#include <utility>

#include "encoding/TextConversion.h"
#include "encoding/Utf8.h"

namespace {
// Written on the window thread by construction and destruction only, while
// no other thread writes; read by every writer thread afterwards.
LogWriter* s_current = nullptr;
}  // namespace

LogClockTime LogWriter::LocalClock()
{
    SYSTEMTIME now;
    GetLocalTime(&now);
    return LogClockTime{now.wHour, now.wMinute, now.wSecond};
}

LogWriter::LogWriter(const std::wstring& fileName, int maxLevel, bool toStdout, bool toFile,
                     Clock clock)
    : m_maxLevel(maxLevel),
      m_toStdout(toStdout),
      m_toFile(toFile),
      m_fileName(fileName),
      m_clock(clock)
{
    s_current = this;
    if (m_toFile && !m_fileName.empty()) m_file.Open(m_fileName);
}

LogWriter::LogWriter(CFileHandle file, int maxLevel, bool toStdout, Clock clock)
    : LogWriter(std::wstring(), maxLevel, toStdout, true, clock)
{
    m_file.Open(std::move(file));
}

LogWriter::LogWriter(const std::string& fileName, int maxLevel, bool toStdout, bool toFile,
                     Clock clock)
    : LogWriter(WideFromAnsi(fileName), maxLevel, toStdout, toFile, clock)
{}

LogWriter::~LogWriter()
{
    m_file.Close();
    s_current = nullptr;
}

LogWriter* LogWriter::Current() { return s_current; }

void LogWriter::Write(int level, const std::wstring& message)
{
    ScopedLock held(m_lineLock);
    if (level <= m_maxLevel && !m_ended) {
        try {
            // The time and the tag are ASCII, the same bytes in both encodings.
            std::string head = FormatLogLine(m_clock(), level, std::string());
            // Each line goes to the system at once: the file is complete up
            // to the last line if the process is killed.
            if (m_toFile && m_file.IsOpen()) m_file.AppendLine(head + Utf16ToUtf8(message));
            if (m_toStdout) std::cout << head << AnsiFromWide(message) << std::endl;
        } catch (...) {
            // A failed write is ignored: logging never breaks its caller.
        }
    }
}

void LogWriter::Write(int level, const std::string& message)
{
    Write(level, WideFromAnsi(message));
}

void LogWriter::WriteLast(int level, const std::wstring& message)
{
    Write(level, message);
    ScopedLock held(m_lineLock);
    m_ended = true;
}

void WriteLog(int level, const std::string& message)
{
    if (LogWriter* writer = LogWriter::Current()) writer->Write(level, message);
}

void WriteLog(int level, const std::wstring& message)
{
    if (LogWriter* writer = LogWriter::Current()) writer->Write(level, message);
}
