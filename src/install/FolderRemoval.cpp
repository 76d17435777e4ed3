#include "install/FolderRemoval.h"

#include <windows.h>

#include "framework/FileFind.h"
#include "framework/FileRetry.h"

namespace {

// One listed item of a folder being deleted.
void DeleteFolderItem(const CFileFind& item)
{
    if (item.IsDots()) return;
    std::string path = item.GetFilePath();
    if (path.size() >= MAX_PATH) return;
    if (!item.IsDirectory())
        DeleteFileRetrying(path);
    else if (item.IsReparsePoint())
        RemoveDirectoryA(path.c_str());
    else
        DeleteFolderTree(path);
}

}  // namespace

bool IsLinkedFolder(const std::string& folder)
{
    DWORD attributes = GetFileAttributesA(folder.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

bool DeleteFolderTree(const std::string& folder)
{
    // A linked folder is never emptied, not even as the folder asked for.
    if (IsLinkedFolder(folder)) return false;
    std::string pattern = folder + "\\*.*";
    CFileFind item;
    if (pattern.size() < MAX_PATH && item.FindFile(pattern.c_str())) {
        BOOL more = TRUE;
        while (more) {
            more = item.FindNextFile();
            DeleteFolderItem(item);
        }
    }
    return RemoveDirectoryA(folder.c_str()) != FALSE;
}

bool IsFolderEmpty(const std::string& folder)
{
    CFileFind item;
    if (!item.FindFile((folder + "\\*.*").c_str())) return true;
    BOOL more = TRUE;
    while (more) {
        more = item.FindNextFile();
        if (!item.IsDots()) return false;
    }
    return true;
}
