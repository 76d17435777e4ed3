// Install location: the drive with the most free space, and the folder maker
// the install steps share.
#include "install/InstallLocation.h"

#include "framework/FileFind.h"
#include "install/FolderRemoval.h"

DriveQueries RealDriveQueries()
{
    return DriveQueries{GetLogicalDriveStringsA, GetDriveTypeA, GetDiskFreeSpaceExA};
}

DriveQueries& InstallDriveQueries()
{
    static DriveQueries queries = RealDriveQueries();
    return queries;
}

std::string ChooseInstallDrive(const DriveQueries& queries)
{
    char drives[256] = {};
    DWORD length = queries.logicalDriveStrings(sizeof drives, drives);
    // A list longer than the buffer is reported by its size, not written:
    // walk only what the buffer holds.
    if (length >= sizeof drives) length = sizeof drives - 1;
    std::string chosen;
    unsigned long long bestFree = 0;
    std::string root;
    for (DWORD i = 0; i < length; ++i) {
        if (drives[i] != '\0') {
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
    return chosen.empty() ? std::string("C:\\") : chosen;
}

namespace {

bool IsExistingFolder(const std::string& path)
{
    CFileFind finder;
    if (!finder.FindFile(path.c_str())) return false;
    finder.FindNextFile();
    return finder.IsDirectory() != FALSE;
}

}  // namespace

bool EnsureFolderExists(std::string path)
{
    if (path.empty()) return false;
    for (char& c : path)
        if (c == '/') c = '\\';
    size_t lastSlash = path.rfind('\\');
    size_t lastDot = path.rfind('.');
    if (lastSlash != std::string::npos && lastDot != std::string::npos && lastDot > lastSlash)
        path.erase(lastSlash);  // the last component names a file
    else if (lastSlash != std::string::npos && lastSlash + 1 == path.size())
        path.erase(lastSlash);
    if (IsExistingFolder(path)) return true;
    // From the top down; levels that exist already simply fail.
    for (size_t cut = path.find('\\'); cut != std::string::npos; cut = path.find('\\', cut + 1))
        CreateDirectoryA(path.substr(0, cut).c_str(), nullptr);
    CreateDirectoryA(path.c_str(), nullptr);
    return IsExistingFolder(path);
}

bool HasLinkedLevel(std::string path)
{
    while (!path.empty() && path.back() == '\\') path.pop_back();
    if (IsLinkedFolder(path)) return true;
    size_t parentEnd = path.rfind('\\');
    return parentEnd != std::string::npos && IsLinkedFolder(path.substr(0, parentEnd));
}
