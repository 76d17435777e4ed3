#include "install/FolderRemoval.h"

#include <windows.h>

#include "framework/FileFind.h"
#include "framework/FileRetry.h"
#include "framework/Paths.h"
#include "framework/UnfollowedFile.h"

namespace {

// One listed item of a folder being deleted.
void DeleteFolderItem(const CFileFind& item)
{
    if (item.IsDots()) return;
    std::wstring path = item.GetFilePath();
    if (path.size() >= kLongPathLimit) return;
    if (item.IsDirectory())
        DeleteFolderTree(path);  // a link among them is checked as it is opened
    else
        DeleteFileRetrying(path);
}

}  // namespace

bool IsLinkedFolder(const std::wstring& folder)
{
    DWORD attributes = GetFileAttributesW(LongPathForm(folder).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

bool DeleteFolderTree(const std::wstring& folder)
{
    // Held while it is emptied: it can be neither renamed nor replaced.
    CFileHandle held = HoldFolder(folder);
    if (!held.IsValid()) return false;
    if (IsLinkedFolder(held, folder)) {
        // Never entered: the link itself goes, what it leads to stays.
        held.Close();
        return RemoveDirectoryW(LongPathForm(folder).c_str()) != FALSE;
    }
    CFileFind item;
    if (item.FindFile(LongPathForm(folder + L"\\*.*").c_str())) {
        BOOL more = TRUE;
        while (more) {
            more = item.FindNextFile();
            DeleteFolderItem(item);
        }
    }
    item.Close();
    held.Close();
    return RemoveDirectoryW(LongPathForm(folder).c_str()) != FALSE;
}

bool IsFolderEmpty(const std::wstring& folder)
{
    CFileFind item;
    if (!item.FindFile(LongPathForm(folder + L"\\*.*").c_str())) return true;
    BOOL more = TRUE;
    while (more) {
        more = item.FindNextFile();
        if (!item.IsDots()) return false;
    }
    return true;
}
