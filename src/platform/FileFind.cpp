#include "platform/FileFind.h"

#include <cstring>

BOOL CFileFind::FindFile(LPCWSTR pattern)
{
    Close();
    std::wstring search = pattern != nullptr ? pattern : L"*.*";
    size_t slash = search.find_last_of(L"\\/:");
    m_root = slash == std::string::npos ? std::wstring() : search.substr(0, slash + 1);
    m_find = ::FindFirstFileW(search.c_str(), &m_next);
    m_hasNext = m_find != INVALID_HANDLE_VALUE;
    return m_hasNext;
}

BOOL CFileFind::FindNextFile()
{
    if (!m_hasNext) return FALSE;
    m_current = m_next;
    m_hasNext = ::FindNextFileW(m_find, &m_next) != FALSE;
    return m_hasNext;
}

void CFileFind::Close()
{
    if (m_find != INVALID_HANDLE_VALUE) {
        DWORD error = ::GetLastError();  // keep the cause of a failed search
        ::FindClose(m_find);
        ::SetLastError(error);
    }
    m_find = INVALID_HANDLE_VALUE;
    m_hasNext = false;
    m_current = WIN32_FIND_DATAW{};
}

ULONGLONG CFileFind::GetLength() const
{
    return (static_cast<ULONGLONG>(m_current.nFileSizeHigh) << 32) | m_current.nFileSizeLow;
}

BOOL CFileFind::IsDots() const
{
    return IsDirectory() &&
           (wcscmp(m_current.cFileName, L".") == 0 || wcscmp(m_current.cFileName, L"..") == 0);
}
