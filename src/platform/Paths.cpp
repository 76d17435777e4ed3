#include "platform/Paths.h"

#include <windows.h>

#include <algorithm>

#include "platform/UnfollowedFile.h"

namespace {

// A path the system writes into a buffer, asked again with the size it
// answers while it grows: `query` gives the length written, or the size
// needed when the buffer was too small, or 0 on failure.
template <typename Query>
std::wstring GrowingPath(Query query)
{
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        DWORD length = query(&path[0], static_cast<DWORD>(path.size()));
        if (length == 0) return std::wstring();
        if (length < path.size()) return path.substr(0, length);
        if (path.size() > kLongPathLimit) return std::wstring();
        path.resize(std::max<size_t>(static_cast<size_t>(length) + 1, path.size() * 2));
    }
}

}  // namespace

std::wstring OwnProgramPath()
{
    // GetModuleFileName answers the buffer's size, path cut, when it does not fit.
    return GrowingPath([](wchar_t* buffer, DWORD size) {
        DWORD length = GetModuleFileNameW(nullptr, buffer, size);
        return length == size ? size + 1 : length;
    });
}

std::wstring TempFolderPath()
{
    return GrowingPath([](wchar_t* buffer, DWORD size) { return GetTempPathW(size, buffer); });
}

std::wstring CurrentFolderPath()
{
    return GrowingPath(
        [](wchar_t* buffer, DWORD size) { return GetCurrentDirectoryW(size, buffer); });
}

std::wstring JoinPath(const std::wstring& folder, const std::wstring& name)
{
    if (folder.empty()) return name;
    return folder.back() == L'\\' ? folder + name : folder + L"\\" + name;
}

bool CutAtLastBackslash(std::wstring& path)
{
    size_t cut = path.rfind(L'\\');
    if (cut == std::wstring::npos) return false;
    path.erase(cut);
    return true;
}

bool EndsWith(const std::wstring& text, const std::wstring& tail)
{
    return text.size() >= tail.size() &&
           text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

std::wstring LongPathForm(const std::wstring& path)
{
    if (path.size() < MAX_PATH || path.compare(0, 4, L"\\\\?\\") == 0) return path;
    if (path.compare(0, 2, L"\\\\") == 0) return L"\\\\?\\UNC\\" + path.substr(2);
    bool drivePath = path.size() > 2 && path[1] == L':' && path[2] == L'\\';
    return drivePath ? L"\\\\?\\" + path : path;
}

unsigned long AttributesByName(const std::wstring& path)
{
    return GetFileAttributesW(LongPathForm(path).c_str());
}

bool IsReadOnlyByName(const std::wstring& path)
{
    DWORD attributes = AttributesByName(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY);
}

bool PathExists(const std::wstring& path) { return KindAt(path) != PathKind::Nothing; }
