#include "framework/Paths.h"

#include <windows.h>
#include <shlwapi.h>

#include "framework/FileFind.h"
#include "framework/FileRetry.h"

std::string OwnProgramPath()
{
    char path[MAX_PATH] = {};
    DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
    // A path cut at the buffer's end names another file: take none.
    return length > 0 && length < MAX_PATH ? std::string(path, length) : std::string();
}

std::string TempFolderPath()
{
    char path[MAX_PATH] = {};
    DWORD length = GetTempPathA(MAX_PATH, path);
    return length > 0 && length < MAX_PATH ? std::string(path, length) : std::string();
}

std::string CurrentFolderPath()
{
    char path[MAX_PATH] = {};
    DWORD length = GetCurrentDirectoryA(MAX_PATH, path);
    return length > 0 && length < MAX_PATH ? std::string(path, length) : std::string();
}

std::string JoinPath(const std::string& folder, const std::string& name)
{
    char path[MAX_PATH];
    if (folder.size() >= MAX_PATH) return "";
    lstrcpynA(path, folder.c_str(), MAX_PATH);
    if (name.size() + folder.size() + 2 > MAX_PATH || !PathAppendA(path, name.c_str())) return "";
    return path;
}

bool CutAtLastBackslash(std::string& path)
{
    size_t cut = path.rfind('\\');
    if (cut == std::string::npos) return false;
    path.erase(cut);
    return true;
}

bool EndsWith(const std::string& text, const std::string& tail)
{
    return text.size() >= tail.size() &&
           text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

bool PathExists(const std::string& path)
{
    CFileFind finder;
    return finder.FindFile(path.c_str()) != FALSE;
}
