// The uninstall entry's values beside its name and command: what the
// system's list of installed programs (Apps & Features, Programs and
// Features) shows of the game and how it offers it.
#pragma once

#include <windows.h>

#include <string>

// The size the entry gives for `bytes` unpacked: KiB, rounded up, at most
// what a DWORD holds.
DWORD EstimatedSizeKiB(unsigned long long bytes);

// A REG_SZ value of the open `key`, its terminating zero counted in the
// size; false when it could not be set.
bool SetRegistryString(HKEY key, const wchar_t* name, const std::wstring& value);

// Writes into the open entry `key`: DisplayIcon (the uninstaller's own
// icon, `uninstallerPath`), DisplayVersion (the build's version), Publisher
// (the operator's name), EstimatedSize (of `unpackedBytes`), NoModify and
// NoRepair (1: the entry offers removal only), and URLInfoAbout when the
// build names the operator's address (else a value left by an earlier build
// is removed). False when a value could not be set.
bool WriteUninstallEntryDetails(HKEY key, const std::wstring& uninstallerPath,
                                unsigned long long unpackedBytes);
