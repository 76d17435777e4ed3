// Files and folders opened as themselves, never through a link. The start
// folder is the player's and the install folder may be written by any user,
// so a name there may be a symbolic link, a junction or a hard link to a file
// elsewhere; the elevated program must never write, truncate or delete what
// such a name leads to.
#pragma once

#include <windows.h>

#include <string>

#include "platform/Handle.h"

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


// A folder the program writes into, opened by HoldOwnFolder.
struct OwnFolder {
    // The folder itself, sharing no deletion, open for listing (and what was
    // asked); invalid when it could not be had or was refused.
    CFileHandle held;
    bool made = false;    // this call made it
    bool linked = false;  // a junction or symbolic link stands at its name: refused
};
// The folder maker: opens the folder `path` as itself and holds it, and
// refuses it when it is a junction or symbolic link (never entered, nothing
// made through it; ERROR_CANT_ACCESS_FILE). With `make` a missing folder is
// made first (its parent must stand). `access` adds to listing and reading
// the attributes (FILE_WRITE_ATTRIBUTES for MakePlain, DELETE to remove it).
OwnFolder HoldOwnFolder(const std::wstring& path, bool make, DWORD access = 0);
// Removes the empty folder `path` itself: opened and checked as above, it
// goes only when it is no link and holds nothing. True when it went.
bool RemoveOwnEmptyFolder(const std::wstring& path);

// What stands at a path, by the attributes its name shows.
enum class PathKind { Nothing, File, Folder };
PathKind KindAt(const std::wstring& path);
inline bool IsFileAt(const std::wstring& path) { return KindAt(path) == PathKind::File; }
inline bool IsFolderAt(const std::wstring& path) { return KindAt(path) == PathKind::Folder; }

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
// Makes a new file at `path`, never through a link: whatever stands at the
// name (a plain file, a link) is removed first and the file created anew
// (CREATE_NEW). Invalid when the name cannot be cleared or the file made.
CFileHandle CreateOwnFile(const std::wstring& path, DWORD access, DWORD share);

// Renames the file held by `file` (opened with DELETE) to `newPath`,
// replacing what stands there as a name (ReplaceIfExists): a plain file or
// a link there loses its name, what a link leads to is not touched; a
// folder or a read-only file there refuses.
bool RenameHeldFile(HANDLE file, const std::wstring& newPath);

// Writes `bytes` as the file `path` without a path that could lead
// elsewhere: into a new file of a fresh name beside it (CREATE_NEW), which
// is then renamed through its handle onto `path`, replacing a plain file or
// a link's own name there (a read-only file is removed first). Nothing is
// written through a link; on failure the fresh file is removed through its
// handle and nothing is left. A short hold on the name is ridden out
// (RetryWhileHeld, logged as `what`).
bool WriteWholeOwnFile(const std::wstring& path, const void* bytes, DWORD size,
                       const wchar_t* what);
