#include "log/LogWriter.h"

#include <iostream>

#include "log/TextConversion.h"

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

LogWriter::LogWriter(const std::string& fileName, int maxLevel, bool toStdout, bool toFile,
                     Clock clock)
    : m_maxLevel(maxLevel),
      m_toStdout(toStdout),
      m_toFile(toFile),
      m_fileName(fileName),
      m_clock(clock)
{
    s_current = this;
    if (m_toFile && !m_fileName.empty()) {
        // The C runtime opens files shared for reading and writing.
        m_file.open(m_fileName, std::ios::out | std::ios::trunc);
    }
}

LogWriter::~LogWriter()
{
    if (m_toFile) m_file.close();
    s_current = nullptr;
}

LogWriter* LogWriter::Current() { return s_current; }

void LogWriter::Write(int level, const std::string& message)
{
    ScopedLock held(m_lineLock);
    if (level <= m_maxLevel) {
        try {
            if (m_toFile && m_file.is_open()) {
                m_file << FormatLogLine(m_clock(), level, message) << '\n';
                m_file.flush();  // complete up to the last line if the process is killed
            }
            if (m_toStdout) std::cout << FormatLogLine(m_clock(), level, message) << std::endl;
        } catch (...) {
            // A failed write is ignored: logging never breaks its caller.
        }
    }
}

void WriteLog(int level, const std::string& message)
{
    if (LogWriter* writer = LogWriter::Current()) writer->Write(level, message);
}

void WriteLog(int level, const std::wstring& message) { WriteLog(level, AnsiFromWide(message)); }
