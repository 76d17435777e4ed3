// Choosing the install drive and making folders. The drive list and the
// free-space answers come through a seam so tests can set them.
#pragma once

#include <windows.h>

#include <string>

struct DriveQueries {
    DWORD(WINAPI* logicalDriveStrings)(DWORD bufferLength, LPWSTR buffer);
    UINT(WINAPI* driveType)(LPCWSTR root);
    BOOL(WINAPI* diskFreeSpace)
    (LPCWSTR root, PULARGE_INTEGER freeToCaller, PULARGE_INTEGER total, PULARGE_INTEGER totalFree);
};

// The queries the install uses; the real system calls unless a test has
// replaced them. Set them before the install thread starts.
DriveQueries& InstallDriveQueries();
DriveQueries RealDriveQueries();

// The root (with its final "\") of the fixed drive with the most free bytes
// available to the caller; the first listed wins a tie; "C:\" when no fixed
// drive answers with free space.
std::wstring ChooseInstallDrive(const DriveQueries& queries);

// Makes the folder of `path` with every missing level above it; a last
// component with a dot names a file and is left out, "/" counts as "\".
// True when the folder exists afterwards; false for an empty path. Levels
// past MAX_PATH are made in their "\\?\" form.
bool EnsureFolderExists(std::wstring path);

// True when the install folder `path` (with or without its final "\") or the
// folder above it exists as a link (a junction or a symbolic link).
bool HasLinkedLevel(std::wstring path);
