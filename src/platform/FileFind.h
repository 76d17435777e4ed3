// CFileFind: the files matching a pattern. FindFile starts the search;
// FindNextFile moves to the next match and must be called once before the
// first match can be read; it returns FALSE when the match it moved to is
// the last one (which can still be read).
#pragma once

#include <windows.h>

#include <string>

class CFileFind {
public:
    CFileFind() = default;
    ~CFileFind() { Close(); }
    CFileFind(const CFileFind&) = delete;
    CFileFind& operator=(const CFileFind&) = delete;

    // "*.*" when no pattern is given. FALSE when nothing matches.
    BOOL FindFile(LPCWSTR pattern = nullptr);
    BOOL FindNextFile();
    void Close();

    std::wstring GetFileName() const { return m_current.cFileName; }
    // The folder of the pattern followed by the file name.
    std::wstring GetFilePath() const { return m_root + m_current.cFileName; }
    ULONGLONG GetLength() const;
    BOOL IsDirectory() const
    {
        return (m_current.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    }
    // A junction or symbolic link: its content lies elsewhere.
    BOOL IsReparsePoint() const
    {
        return (m_current.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
    }
    // "." or "..".
    BOOL IsDots() const;

private:
    HANDLE m_find = INVALID_HANDLE_VALUE;
    WIN32_FIND_DATAW m_current{};
    WIN32_FIND_DATAW m_next{};
    bool m_hasNext = false;
    std::wstring m_root;
};
