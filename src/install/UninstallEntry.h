// The uninstaller's names and place, and its entry in the system's list of
// installed programs (32-bit registry view, for every user).
#pragma once

#include <string>

// "brisk-kestoUninstall": the base of the uninstaller's file names.
std::wstring UninstallEntryName();
// The uninstaller copy in its folder and in the temp copy's folder.
std::wstring UninstallerFileName();
// The file beside the temp copy that tells it the install folder.
std::wstring HandOverFileName();
// The uninstaller's folder, which only administrators can change:
// "<Program Files>\CalvornWebGame\brisk-kesto" (for the 32-bit program on
// 64-bit Windows Program Files (x86)), no final "\"; "" when the shell
// cannot name Program Files.
std::wstring UninstallerFolder();
// UninstallerFolder() + "\" + UninstallerFileName(); "" likewise.
std::wstring UninstallerPath();
// The install folder that the hand-over file in `folder` names, when it
// ends with "brisk-kesto"; else "". It need not exist any more.
std::wstring HandedOverInstallFolder(const std::wstring& folder);
// The install folder (no final "\") the entry names: its InstallLocation,
// or in an entry of the earlier layout (no InstallLocation) the folder its
// UninstallString "<folder>\game\<uninstaller> uninstall" starts with; ""
// when neither names a full path ending with "brisk-kesto". It need not
// exist: a removal cut short may have taken it. Only administrators can
// write the entry, so this, not the hand-over file in the user's temp
// folder, says which tree the removal may delete.
std::wstring RegisteredInstallFolder();
// Whether the entry is of the earlier layout: an UninstallString and no
// InstallLocation (its uninstaller lies in the install folder).
bool IsEarlierEntryLayout();
// DisplayName, UninstallString (the uninstaller's place, quoted, then
// "uninstall"), InstallLocation (installDir, which ends with "\") and the
// details (install/UninstallEntryDetails.h) with the size of the
// `unpackedBytes` (0 when a removal rewrites an earlier layout's entry).
// False when the key or a value cannot be written.
bool WriteUninstallEntry(const std::wstring& installDir, unsigned long long unpackedBytes = 0);
void RemoveUninstallEntry();
