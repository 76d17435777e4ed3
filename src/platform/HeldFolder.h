// Folders reached from one another by handle. The install folder's tree may
// be written by any user, so a folder reached by path may have been renamed
// away, and a link put in its place, between its check and its use. A walk
// holds its top folder (the one level it reaches by path) and reaches every
// file and folder below relative to the handle of the checked folder above
// it (NtCreateFile with that folder as the root): a name is looked up in the
// very folder that was checked, and a link at it is opened as itself
// (FILE_OPEN_REPARSE_POINT), checked, and never entered. A held folder shares
// no deletion: nobody can rename or remove it while it is held.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/Handle.h"
#include "platform/UnfollowedFile.h"

// What reaching a folder found.
enum class FolderReach {
    Held,        // a folder of its own, now held
    Linked,      // a junction or symbolic link, held as the link itself: never to be entered
    Missing,     // nothing of that name
    NotAFolder,  // a file of that name
    Failed,      // it could not be opened or made (the cause in GetLastError)
};

// Whether a reached folder may be removed through its handle (which then
// asks for delete access).
enum class FolderUse { Enter, Remove };

// Whether a plain file's read-only mark is cleared before it is removed
// (never a link's: a hard link shares it with the file outside).
enum class ReadOnlyFile { Stays, Cleared };

// One name listed in a held folder.
struct FolderChild {
    std::wstring name;
    DWORD attributes;
};

// Whether the name `path` itself is a junction or symbolic link: its
// attributes by name carry the reparse mark. Nothing is held, so the answer
// holds only as long as nobody changes the name.
bool IsLinkByName(const std::wstring& path);
// Whether a folder opened as itself is a link: its handle says so (Windows)
// or the name it was opened by is listed as one, `attributesByName` (Wine
// opens a Unix symbolic link as its target but lists it with the reparse
// mark). One whose attributes cannot be read counts as one.
bool IsLinkedFolderHandle(HANDLE folder, DWORD attributesByName);

// The one way a folder is opened by its path and checked: the folder at the
// full `path` (its "\\?\" form past MAX_PATH) opened as itself (a link at it
// is opened as the link), sharing no deletion, for listing (an open without
// it takes no part in sharing and would let a rename through), reading its
// attributes and `access`. Held; Linked, the link itself held; NotAFolder,
// Missing or Failed with nothing held (the cause in GetLastError).
FolderReach HoldFolderItself(const std::wstring& path, ACCESS_MASK access, CFileHandle& folder);

class CHeldFolder {
public:
    // Holds the folder at the full `path` (its "\\?\" form past MAX_PATH):
    // the top of a walk.
    static FolderReach Hold(const std::wstring& path, CHeldFolder& folder,
                            FolderUse use = FolderUse::Enter);
    // The same, the folder made when missing.
    static FolderReach Make(const std::wstring& path, CHeldFolder& folder);

    // Holds the folder `name` (one level) of this one.
    FolderReach OpenChildFolder(const std::wstring& name, CHeldFolder& child,
                                FolderUse use = FolderUse::Enter) const;
    // The same, the folder made when missing.
    FolderReach MakeChildFolder(const std::wstring& name, CHeldFolder& child) const;
    // The file `name` of this folder, empty, opened for `access`, sharing
    // nothing: made when missing; a plain file there is emptied; a link (or a
    // file this access cannot open: a read-only one) is removed and a new
    // file made. Invalid when none can be had (the cause in GetLastError).
    CFileHandle CreateChildFile(const std::wstring& name, DWORD access) const;
    // Removes the file `name` itself: a link loses only its own name.
    Removal RemoveChildFile(const std::wstring& name, ReadOnlyFile readOnly) const;
    // The attributes `name` is listed with here; INVALID_FILE_ATTRIBUTES
    // when it is not.
    DWORD ChildAttributes(const std::wstring& name) const;
    // Every name in this folder but "." and ".."; false when it cannot be
    // listed.
    bool ListChildren(std::vector<FolderChild>& children) const;
    // True when nothing but "." and ".." is listed, or it cannot be listed.
    bool IsEmpty() const;
    // Removes this folder through its handle (reached for FolderUse::Remove):
    // an empty folder, or a link (only the link). Lets it go either way.
    bool Remove();

    bool IsValid() const { return m_handle.IsValid(); }
    HANDLE Get() const { return m_handle; }
    // The path it was reached by, for log lines; never opened.
    const std::wstring& Path() const { return m_path; }

private:
    FolderReach ReachChild(const std::wstring& name, CHeldFolder& child, ACCESS_MASK access,
                           ULONG disposition) const;

    CFileHandle m_handle;
    std::wstring m_path;
};

// A test's way in between a folder's check and its use: called with the
// folder's path each time one has been reached, checked and held, before
// anything is done in it. Empty in the program.
void SetFolderHeldSeam(std::function<void(const std::wstring& path)> seam);
