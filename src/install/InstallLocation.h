// Choosing the install drive and making folders. The drive list and the
// free-space answers come through a seam so tests can set them.
#pragma once

#include <windows.h>

#include <string>

struct DriveQueries {
    DWORD(WINAPI* logicalDriveStrings)(DWORD bufferLength, LPSTR buffer);
    UINT(WINAPI* driveType)(LPCSTR root);
    BOOL(WINAPI* diskFreeSpace)
    (LPCSTR root, PULARGE_INTEGER freeToCaller, PULARGE_INTEGER total, PULARGE_INTEGER totalFree);
};

// The queries the install uses; the real system calls unless a test has
// replaced them. Set them before the install thread starts.
DriveQueries& InstallDriveQueries();
DriveQueries RealDriveQueries();

// The root (with its final "\") of the fixed drive with the most free bytes
// available to the caller; the first listed wins a tie; "C:\" when no fixed
// drive answers with free space.
std::string ChooseInstallDrive(const DriveQueries& queries);

// Makes the folder of `path` with every missing level above it; a last
// component with a dot names a file and is left out, "/" counts as "\".
// True when the folder exists afterwards; false for an empty path.
bool EnsureFolderExists(std::string path);

// True when the install folder `path` (with or without its final "\") or the
// folder above it exists as a link (a junction or a symbolic link).
bool HasLinkedLevel(std::string path);
