#include "install/FolderRemoval.h"

#include <windows.h>

#include "framework/FileFind.h"
#include "framework/FileRetry.h"
#include "framework/UnfollowedFile.h"

namespace {

// One listed item of a folder being deleted.
void DeleteFolderItem(const CFileFind& item)
{
    if (item.IsDots()) return;
    std::string path = item.GetFilePath();
    if (path.size() >= MAX_PATH) return;
    if (item.IsDirectory())
        DeleteFolderTree(path);  // a link among them is checked as it is opened
    else
        DeleteFileRetrying(path);
}

}  // namespace

bool IsLinkedFolder(const std::string& folder)
{
    DWORD attributes = GetFileAttributesA(folder.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

bool DeleteFolderTree(const std::string& folder)
{
    // Held while it is emptied: it can be neither renamed nor replaced.
    CFileHandle held = HoldFolder(folder);
    if (!held.IsValid()) return false;
    if (IsLinkedFolder(held, folder)) {
        // Never entered: the link itself goes, what it leads to stays.
        held.Close();
        return RemoveDirectoryA(folder.c_str()) != FALSE;
    }
    std::string pattern = folder + "\\*.*";
    CFileFind item;
    if (pattern.size() < MAX_PATH && item.FindFile(pattern.c_str())) {
        BOOL more = TRUE;
        while (more) {
            more = item.FindNextFile();
            DeleteFolderItem(item);
        }
    }
    item.Close();
    held.Close();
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
