#include "log/LogFile.h"

#include <utility>
#include <vector>

namespace {

const char kByteOrderMark[] = "\xEF\xBB\xBF";
const char kCutLine[] = "... earlier lines cut: the log keeps its first and its last lines ...\r\n";

}  // namespace

bool LogFile::Open(const std::wstring& path, DWORD limit, DWORD head)
{
    return Open(CFileHandle(CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, CREATE_ALWAYS,
                                        FILE_ATTRIBUTE_NORMAL, nullptr)),
                limit, head);
}

bool LogFile::Open(CFileHandle file, DWORD limit, DWORD head)
{
    m_file = std::move(file);
    m_limit = limit;
    m_head = head;
    m_size = 0;
    m_headEnd = 0;
    if (!m_file.IsValid() || !WriteAt(0, kByteOrderMark)) {
        m_file.Close();
        return false;
    }
    m_headEnd = m_size;
    return true;
}

bool LogFile::WriteAt(LONGLONG offset, const std::string& bytes)
{
    LARGE_INTEGER at;
    at.QuadPart = offset;
    DWORD written = 0;
    if (!SetFilePointerEx(m_file, at, nullptr, FILE_BEGIN) ||
        !WriteFile(m_file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) ||
        written != bytes.size())
        return false;
    // Only growth is recorded here; CutMiddle lowers m_size itself after overwriting the middle.
    if (offset + LONGLONG(written) > m_size) m_size = offset + written;
    return true;
}

void LogFile::AppendLine(const std::string& utf8)
{
    if (!m_file.IsValid()) return;
    std::string line = utf8 + "\r\n";
    if (m_size + LONGLONG(line.size()) > LONGLONG(m_limit)) CutMiddle();
    if (m_size + LONGLONG(line.size()) > LONGLONG(m_limit)) return;  // a line longer than the room
    if (!WriteAt(m_size, line)) return;
    // A line that crosses the head's limit leaves m_headEnd before it, so the head ends on a whole
    // line.
    if (m_size <= LONGLONG(m_head)) m_headEnd = m_size;
}

void LogFile::CutMiddle()
{
    // The newest lines after the head, about half the limit of them.
    LONGLONG keep = (LONGLONG(m_limit) - m_headEnd) / 2;
    // With a limit of 1000, m_headEnd 100 and m_size 980, keep is 450 and from is 530.
    LONGLONG from = m_size - keep;
    if (keep <= 0 || from <= m_headEnd) return;
    std::vector<char> tail(static_cast<size_t>(keep));
    LARGE_INTEGER at;
    at.QuadPart = from;
    DWORD got = 0;
    if (!SetFilePointerEx(m_file, at, nullptr, FILE_BEGIN) ||
        !ReadFile(m_file, tail.data(), static_cast<DWORD>(keep), &got, nullptr) || got != keep)
        return;
    size_t lineStart = 0;  // the first whole line of the kept part
    while (lineStart < tail.size() && tail[lineStart] != '\n') ++lineStart;
    if (lineStart == tail.size()) return;
    std::string kept = kCutLine + std::string(tail.begin() + long(lineStart) + 1, tail.end());
    if (!WriteAt(m_headEnd, kept)) return;
    m_size = m_headEnd + LONGLONG(kept.size());
    at.QuadPart = m_size;
    // Cuts off the old bytes still lying past the new end.
    if (SetFilePointerEx(m_file, at, nullptr, FILE_BEGIN)) SetEndOfFile(m_file);
}
