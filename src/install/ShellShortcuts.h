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

// Writes (or overwrites) linkPath pointing at workingFolder + targetName with
// the arguments, and tells the shell; true when it was saved. Failures leave
// no file; the shell's link object takes link paths and targets below
// MAX_PATH characters only, longer ones are refused.
bool CreateShortcut(const std::wstring& linkPath, const std::wstring& workingFolder,
                    const std::wstring& targetName, const std::wstring& arguments);
// Creates the start-menu group folder of a shortcut path and tells the shell
// when it is new.
void MakeShortcutGroup(const std::wstring& shortcutPath);

// Each deletes its shortcut (telling the shell); a start-menu shortcut's
// group folder goes too once it is empty. A missing shortcut is no error.
void RemoveDesktopLoginShortcut();
void RemoveStartMenuLoginShortcut();
void RemoveStartMenuUninstallShortcut();
