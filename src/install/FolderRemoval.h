// Removing folder trees for the uninstaller. A junction or symbolic link is
// never followed: its content lies elsewhere.
#pragma once

#include <string>

// A junction or symbolic link.
bool IsLinkedFolder(const std::wstring& folder);
// Deletes the tree and the folder; false when the folder stays. Every folder
// is checked as it is opened and held while it is emptied: a linked folder
// (the one asked for or one inside) is never entered, only the link itself
// removed. Paths past MAX_PATH are reached in their "\\?\" form.
bool DeleteFolderTree(const std::wstring& folder);
// True when the folder has no entries but "." and "..", or cannot be listed.
bool IsFolderEmpty(const std::wstring& folder);
