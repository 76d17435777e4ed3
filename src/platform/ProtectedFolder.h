// Folders only administrators can change: the uninstaller's own folder under
// Program Files and the folder of its temporary copy in the user's temp
// folder. Each is made with an owner and an access list of its own, opened
// as itself and held sharing no deletion (nobody can rename or remove it
// while it is held), and its owner and list are read on that handle before
// anything is written into it or run from it.
#pragma once

#include <windows.h>

#include <string>

#include "platform/Handle.h"

// Who besides administrators may read the folder's files.
enum class FolderReaders {
    AdministratorsOnly,  // Administrators and SYSTEM, nobody else
    UsersReadAndRun,     // Users may also read and run what is in it
};

// How an existing folder at the path is taken.
enum class FolderMaking {
    FreshOnly,     // only a folder made now; one that exists fails (ERROR_ALREADY_EXISTS)
    ReuseChecked,  // an existing one is taken when its owner and list pass the check
};

// Makes `path` (its parent exists) owned by Administrators with a protected
// list: Administrators and SYSTEM full control, `readers` as said, nothing
// inherited. Then opens it as itself, holds it and checks it
// (IsAdministratorsOnly). Invalid, the cause in GetLastError, when it cannot
// be made or taken, is a link or fails the check (ERROR_ACCESS_DENIED).
CFileHandle MakeProtectedFolder(const std::wstring& path, FolderReaders readers,
                                FolderMaking making);

// Only the making: false (the cause in GetLastError, ERROR_ALREADY_EXISTS
// when anything stands at the name) unless the folder was made now. Hold
// and check it with HoldProtectedFolder before use.
bool CreateProtectedFolder(const std::wstring& path, FolderReaders readers);

// Holds the existing folder `path` as itself and checks it, as above.
CFileHandle HoldProtectedFolder(const std::wstring& path);

// Whether the folder held by `folder` (opened with READ_CONTROL) is owned by
// Administrators or SYSTEM and its list lets nobody else change it or what
// it holds: no allowing entry for anyone else carries a right to add,
// write, delete or rename, nor to change the list or the owner (an entry
// only children inherit counts too). Read on the handle, so the folder
// checked is the one held.
bool IsAdministratorsOnly(HANDLE folder);

// Copies the file `from` to `to` in a held protected folder, written through
// a handle of its own (never through a link at `to`; an existing file is
// replaced), a scanner's hold ridden out. False, the cause in GetLastError,
// when it cannot be read or written whole.
bool CopyIntoProtectedFolder(const std::wstring& from, const std::wstring& to);
