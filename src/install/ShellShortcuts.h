// Shell shortcuts (".lnk" files) of the installed game: where they go, how
// one is written through the shell's link object, and how they are removed.
#pragma once

#include <string>

// The file-system path of a shell folder (a CSIDL value), or "" when the
// shell cannot resolve it. Tests may replace it; the shell is the default.
using ShellFolderLookup = std::wstring (*)(int csidl);
ShellFolderLookup& ShellFolderSeam();
std::wstring RealShellFolder(int csidl);

// Full paths of the three shortcuts outside the install folder; "" when the
// shell folder is not resolvable (callers then skip that shortcut).
std::wstring DesktopLoginShortcutPath();
std::wstring StartMenuLoginShortcutPath();
std::wstring StartMenuUninstallShortcutPath();

// Writes (or replaces) the shortcut linkPath pointing at workingFolder +
// targetName with the arguments, and tells the shell; true when the file
// stands. The link is saved into memory and its bytes placed through the
// file door (WriteWholeOwnFile): its folder is held as itself and refused
// when it is a junction or symbolic link (logged "Shortcut folder is a link"),
// and a link at linkPath loses its name, never written through. The shell's
// link object takes targets below MAX_PATH characters only, and link paths
// of MAX_PATH or more are refused too. Failures leave no file.
bool CreateShortcut(const std::wstring& linkPath, const std::wstring& workingFolder,
                    const std::wstring& targetName, const std::wstring& arguments);
// The start-menu group folder of a shortcut path, made when missing (the
// shell told when it is new); false when it cannot be made or is a link.
bool MakeShortcutGroup(const std::wstring& shortcutPath);

// Each deletes its shortcut (telling the shell); a start-menu shortcut's
// group folder goes too once it is empty. A missing shortcut is no error;
// nothing is removed through a folder that is a link.
void RemoveDesktopLoginShortcut();
void RemoveStartMenuLoginShortcut();
void RemoveStartMenuUninstallShortcut();
