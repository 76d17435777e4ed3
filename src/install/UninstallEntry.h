// The uninstaller's names and its entry in the system's list of installed
// programs (32-bit registry view, for every user).
#pragma once

#include <string>

// "brisk-kestoUninstall": the entry's key name and the base of the
// uninstaller's file names.
std::wstring UninstallEntryName();
// The uninstaller copy in the game folder and in the temp folder.
std::wstring UninstallerFileName();
// The file beside the temp copy that tells it the install folder.
std::wstring HandOverFileName();
// The install folder that the hand-over file in `folder` names, when that
// exists and ends with "brisk-kesto"; else "".
std::wstring HandedOverInstallFolder(const std::wstring& folder);
// The install folder (no final "\") that the entry's UninstallString names,
// when it is "<folder>\game\<uninstaller> uninstall" and the folder exists and
// ends with "brisk-kesto"; else "". Only administrators can write the entry,
// so this, not the hand-over file in the user's temp folder, says which tree
// the removal may delete.
std::wstring RegisteredInstallFolder();
// DisplayName and UninstallString of the entry, and its details
// (install/UninstallEntryDetails.h) with the size of the `unpackedBytes`;
// installDir ends with "\". Nothing happens when the key cannot be opened
// for writing.
void WriteUninstallEntry(const std::wstring& installDir, unsigned long long unpackedBytes = 0);
void RemoveUninstallEntry();
