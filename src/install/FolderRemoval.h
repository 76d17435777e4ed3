// Removing folder trees for the uninstaller. A junction or symbolic link is
// never followed: its content lies elsewhere.
#pragma once

#include <string>

// A junction or symbolic link.
bool IsLinkedFolder(const std::string& folder);
// Deletes the tree and the folder; false when the folder stays. A linked
// folder is refused, never emptied; a linked folder inside is unlinked.
// Items whose path would not fit MAX_PATH stay (and with them their folder).
bool DeleteFolderTree(const std::string& folder);
// True when the folder has no entries but "." and "..", or cannot be listed.
bool IsFolderEmpty(const std::string& folder);
