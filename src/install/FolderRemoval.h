// Removing folder trees for the uninstaller. The tree is walked through
// handles (platform/HeldFolder.h): every folder and file is reached
// relative to the held, checked folder above it, and a junction or symbolic
// link is never followed: its content lies elsewhere.
#pragma once

#include <string>

#include "platform/HeldFolder.h"

// Deletes the folder `name` of the held `parent` with everything below it;
// false when the folder stays. Each folder is checked as it is opened and
// held while it is emptied: a linked folder (the one asked for or one
// inside) is never entered, only the link itself removed. A file that cannot
// go (read-only, in use) stays, and with it the folders that hold it.
bool DeleteFolderTree(const CHeldFolder& parent, const std::wstring& name);
// The same for the folder at a full path, reached through its parent, held
// and checked first.
bool DeleteFolderTree(const std::wstring& folder);
// Whether `name` is still listed in the held `parent` as a folder of its
// own (no link).
bool HoldsPlainFolder(const CHeldFolder& parent, const std::wstring& name);
// True when the folder has no entries but "." and "..", or cannot be listed
// (a link counts as not empty: it is never listed).
bool IsFolderEmpty(const std::wstring& folder);
