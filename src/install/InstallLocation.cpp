// Install location: the drive with the most free space, and the folder maker
// the install steps share.
#include "install/InstallLocation.h"

#include "framework/FileFind.h"
#include "framework/Paths.h"
#include "install/FolderRemoval.h"

DriveQueries RealDriveQueries()
{
    return DriveQueries{GetLogicalDriveStringsW, GetDriveTypeW, GetDiskFreeSpaceExW};
}

DriveQueries& InstallDriveQueries()
{
    static DriveQueries queries = RealDriveQueries();
    return queries;
}

std::wstring ChooseInstallDrive(const DriveQueries& queries)
{
    wchar_t drives[256] = {};
    DWORD length = queries.logicalDriveStrings(256, drives);
    // A list longer than the buffer is reported by its size, not written:
    // walk only what the buffer holds.
    if (length >= 256) length = 255;
    std::wstring chosen;
    unsigned long long bestFree = 0;
    std::wstring root;
    for (DWORD i = 0; i < length; ++i) {
        if (drives[i] != L'\0') {
            root += drives[i];
            continue;
        }
        ULARGE_INTEGER freeToCaller = {};
        if (!root.empty() && queries.driveType(root.c_str()) == DRIVE_FIXED &&
            queries.diskFreeSpace(root.c_str(), &freeToCaller, nullptr, nullptr) &&
            freeToCaller.QuadPart > bestFree) {
            bestFree = freeToCaller.QuadPart;
            chosen = root;
        }
        root.clear();
    }
    return chosen.empty() ? std::wstring(L"C:\\") : chosen;
}

namespace {

bool IsExistingFolder(const std::wstring& path)
{
    CFileFind finder;
    if (!finder.FindFile(LongPathForm(path).c_str())) return false;
    finder.FindNextFile();
    return finder.IsDirectory() != FALSE;
}

}  // namespace

bool EnsureFolderExists(std::wstring path)
{
    if (path.empty()) return false;
    for (wchar_t& c : path)
        if (c == L'/') c = L'\\';
    size_t lastSlash = path.rfind(L'\\');
    size_t lastDot = path.rfind(L'.');
    if (lastSlash != std::wstring::npos && lastDot != std::wstring::npos && lastDot > lastSlash)
        path.erase(lastSlash);  // the last component names a file
    else if (lastSlash != std::wstring::npos && lastSlash + 1 == path.size())
        path.erase(lastSlash);
    if (IsExistingFolder(path)) return true;
    // From the top down; levels that exist already simply fail.
    for (size_t cut = path.find(L'\\'); cut != std::wstring::npos; cut = path.find(L'\\', cut + 1))
        CreateDirectoryW(LongPathForm(path.substr(0, cut)).c_str(), nullptr);
    CreateDirectoryW(LongPathForm(path).c_str(), nullptr);
    return IsExistingFolder(path);
}

bool HasLinkedLevel(std::wstring path)
{
    while (!path.empty() && path.back() == L'\\') path.pop_back();
    if (IsLinkedFolder(path)) return true;
    size_t parentEnd = path.rfind(L'\\');
    return parentEnd != std::wstring::npos && IsLinkedFolder(path.substr(0, parentEnd));
}
