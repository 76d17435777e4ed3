// The uninstall entry's values beside its name and command: what the
// system's list of installed programs (Apps & Features, Programs and
// Features) shows of the game and how it offers it.
#pragma once

#include <windows.h>

#include <string>

// The size the entry gives for `bytes` unpacked: KiB, rounded up, at most
// what a DWORD holds.
DWORD EstimatedSizeKiB(unsigned long long bytes);

// Writes into the open entry `key`: DisplayIcon (the uninstaller's own
// icon, `uninstallerPath`), DisplayVersion (the build's version), Publisher
// (the operator's name), InstallLocation (`installFolder` as given),
// EstimatedSize (of `unpackedBytes`), NoModify and NoRepair (1: the entry
// offers removal only), and URLInfoAbout when the build names the operator's
// address (else a value left by an earlier build is removed). Failures are
// silent, as for the entry's other values.
void WriteUninstallEntryDetails(HKEY key, const std::wstring& uninstallerPath,
                                const std::wstring& installFolder,
                                unsigned long long unpackedBytes);
