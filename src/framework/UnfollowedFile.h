// Files and folders opened as themselves, never through a link. The start
// folder is the player's and the install folder may be written by any user,
// so a name there may be a symbolic link, a junction or a hard link to a file
// elsewhere; the elevated program must never write, truncate or delete what
// such a name leads to.
#pragma once

#include <windows.h>

#include <string>

#include "framework/Handle.h"

// Paths are full or relative; one past MAX_PATH is reached in its "\\?\" form.

// Opens `path` itself (FILE_FLAG_OPEN_REPARSE_POINT): a symbolic link or
// junction at its last level is opened as the link, not as its target.
// `flags` adds to that (FILE_FLAG_BACKUP_SEMANTICS for a folder).
CFileHandle OpenUnfollowed(const std::wstring& path, DWORD access, DWORD share, DWORD disposition,
                           DWORD flags = FILE_ATTRIBUTE_NORMAL);

// Whether a file opened that way is a link: a reparse point, or a file with
// more than one name (a hard link). A file whose information cannot be read
// counts as one.
bool IsLinkedFile(HANDLE file);

// Opens the folder `path` as itself, sharing no deletion: while it is held
// nobody can rename or remove it, so no link can take its place. Invalid
// for a file (ERROR_DIRECTORY).
CFileHandle HoldFolder(const std::wstring& path);

// Clears read-only, hidden and system through the handle (which needs
// FILE_WRITE_ATTRIBUTES).
bool MakePlain(HANDLE file);

enum class Removal {
    Gone,       // nothing is left at the name (or nothing was there)
    InUse,      // another program holds the file open
    LinkStays,  // a link that cannot be removed (a read-only hard link)
    Stays,      // something else is in the way (a folder of that name)
};

// Removes the name `path` itself: a link is unlinked and what it leads to is
// left alone; a plain file loses its read-only mark first (a link never has
// its attributes touched: a hard link shares them with its other names).
Removal RemoveOwnFile(const std::wstring& path);
// RemoveOwnFile, a short hold on the file (a scanner's) ridden out through
// RetryWhileHeld.
Removal RemoveOwnFileRetrying(const std::wstring& path);

// Opens a file the program writes in place, made when missing. A plain file
// is opened as it is; a link is never written through: it is removed and a
// new file made under its name (`made` says a new file was made). Invalid
// when the file can neither be opened nor made anew.
CFileHandle OpenOwnFile(const std::wstring& path, DWORD access, DWORD share, bool* made = nullptr);
