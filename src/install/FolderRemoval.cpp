#include "install/FolderRemoval.h"

#include <windows.h>

#include <vector>

#include "platform/FileRetry.h"
#include "platform/Paths.h"

namespace {

void EmptyFolder(const CHeldFolder& folder)
{
    std::vector<FolderChild> children;
    if (!folder.ListChildren(children)) return;
    for (const FolderChild& child : children) {
        if (child.attributes & FILE_ATTRIBUTE_DIRECTORY) {
            DeleteFolderTree(folder, child.name);  // a link among them is checked as it is opened
            continue;
        }
        RetryWhileHeld(L"delete", JoinPath(folder.Path(), child.name), [&] {
            return folder.RemoveChildFile(child.name, ReadOnlyFile::Stays) == Removal::Gone;
        });
    }
}

}  // namespace

bool DeleteFolderTree(const CHeldFolder& parent, const std::wstring& name)
{
    CHeldFolder folder;
    switch (parent.OpenChildFolder(name, folder, FolderUse::Remove)) {
    case FolderReach::Held: EmptyFolder(folder); return folder.Remove();
    case FolderReach::Linked: return folder.Remove();  // never entered: the link itself goes
    default: return false;
    }
}

bool DeleteFolderTree(const std::wstring& folder)
{
    std::wstring parentPath = folder;
    while (!parentPath.empty() && parentPath.back() == L'\\') parentPath.pop_back();
    std::wstring name = parentPath;
    if (!CutAtLastBackslash(parentPath)) return false;
    name.erase(0, parentPath.size() + 1);
    if (parentPath.size() == 2 && parentPath[1] == L':') parentPath += L'\\';  // a drive's root
    CHeldFolder parent;
    return CHeldFolder::Hold(parentPath, parent) == FolderReach::Held &&
           DeleteFolderTree(parent, name);
}

bool HoldsPlainFolder(const CHeldFolder& parent, const std::wstring& name)
{
    DWORD attributes = parent.ChildAttributes(name);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) &&
           !(attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

bool IsFolderEmpty(const std::wstring& folder)
{
    CHeldFolder held;
    switch (CHeldFolder::Hold(folder, held)) {
    case FolderReach::Held: return held.IsEmpty();
    case FolderReach::Linked: return false;
    default: return true;
    }
}
