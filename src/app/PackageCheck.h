// Checks a package file against the manifest's size and MD5.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

enum class PackageCheck {
    Accepted,        // at least the expected size, and the digest text matches
    TooShort,        // smaller than the manifest's size
    DigestMismatch,  // the digest text differs (hexadecimal digits in either case match)
    Unreadable,      // missing, or still locked after the retries
};

// Reads the whole file in 2 MiB blocks. A file that cannot be opened (a
// scanner may hold it for a moment) is retried `openAttempts` times,
// `retryDelayMs` apart, before it counts as unreadable.
PackageCheck CheckPackageFile(const std::string& path, uint32_t expectedSize,
                              const std::string& expectedMd5, int openAttempts = 10,
                              DWORD retryDelayMs = 200);

// The MD5 text of a whole file, or empty when it cannot be read.
std::string FileMd5Hex(HANDLE file);
