// The log's file: UTF-8 with a byte-order mark (so Notepad shows Chinese
// right), CR LF line ends, at most a size limit. A long run keeps its first
// lines (what the run was started with) and its last ones (what explains
// how it ended): when a line would pass the limit, the middle is cut.
#pragma once

#include <windows.h>

#include <string>

#include "platform/Handle.h"

class LogFile {
public:
    static constexpr DWORD kDefaultLimit = 1024 * 1024;
    // The first lines, up to this many bytes, are never cut.
    static constexpr DWORD kDefaultHead = 64 * 1024;

    LogFile() = default;
    LogFile(const LogFile&) = delete;
    LogFile& operator=(const LogFile&) = delete;

    // Takes `file`, a new empty file open for reading and writing (the
    // run's log, made through the file door), and writes the byte-order
    // mark. False when it is invalid or cannot be written: the file then
    // stays closed and every line is skipped.
    bool Open(CFileHandle file, DWORD limit = kDefaultLimit, DWORD head = kDefaultHead);
    // Creates the file `path` anew by name (an existing one is emptied, a
    // link followed), shared for reading and writing: for the tests' and
    // the tools' writers only; the program's file comes through the door.
    bool Open(const std::wstring& path, DWORD limit = kDefaultLimit, DWORD head = kDefaultHead);
    bool IsOpen() const { return m_file.IsValid(); }
    // One line of UTF-8 text (without its line end). A failed write is ignored.
    void AppendLine(const std::string& utf8);
    void Close() { m_file.Close(); }

private:
    // Keeps the head and the newest half of what follows it, with a line
    // that says lines were cut between them.
    void CutMiddle();
    bool WriteAt(LONGLONG offset, const std::string& bytes);

    CFileHandle m_file;
    DWORD m_limit = kDefaultLimit;
    DWORD m_head = kDefaultHead;
    LONGLONG m_size = 0;     // bytes in the file
    LONGLONG m_headEnd = 0;  // end of the last whole line within the head
};
