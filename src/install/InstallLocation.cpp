// Install location: the drive with the most free space, and the folder maker
// the install steps share.
#include "install/InstallLocation.h"

#include <vector>

#include "platform/UnfollowedFile.h"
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

// Where the levels of a full path start: past its drive ("C:") or its share
// ("\\server\share"), which are never made; 0 for a relative path.
size_t RootLength(const std::wstring& path)
{
    if (path.compare(0, 2, L"\\\\") == 0) {
        size_t share = path.find(L'\\', 2);
        size_t end = share == std::wstring::npos ? share : path.find(L'\\', share + 1);
        return end == std::wstring::npos ? path.size() : end;
    }
    return path.size() >= 2 && path[1] == L':' ? 2 : 0;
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
    // From the top down, each level opened as itself (made when missing) and
    // held until the last stands: no level may be a link.
    const size_t root = RootLength(path);
    std::vector<CFileHandle> held;
    for (size_t end = path.find(L'\\', root + 1);; end = path.find(L'\\', end + 1)) {
        OwnFolder level = HoldOwnFolder(path.substr(0, end), true);
        if (!level.held.IsValid()) return false;
        held.push_back(std::move(level.held));
        if (end == std::wstring::npos) return true;
    }
}

bool HasLinkedLevel(std::wstring path)
{
    while (!path.empty() && path.back() == L'\\') path.pop_back();
    if (IsLinkByName(path)) return true;
    size_t parentEnd = path.rfind(L'\\');
    return parentEnd != std::wstring::npos && IsLinkByName(path.substr(0, parentEnd));
}
