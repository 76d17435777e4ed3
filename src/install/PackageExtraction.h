// Unpacking the package's zip archive into the install folder: the zip walk
// (install/ZipWalk.h) with the sink that writes through Win32. Every outcome
// is a log line; nothing here shows a message.
#pragma once

#include <windows.h>

#include <atomic>
#include <string>

class ChunkGate;

constexpr long kCopyBufferSize = 20 * 1024 * 1024;  // one block serves every entry
// While the package downloads a read never spans more than a 2 MiB chunk:
// a smaller block keeps the download's memory bound.
constexpr long kStreamedCopyBufferSize = 1024 * 1024;

// Writes every file entry of the archive open in `archive` (read from its
// start; the handle stays the caller's and stays open) below destFolder
// (which ends with "\"); paths past MAX_PATH are written in their "\\?\" form. Unpacking through the handle the package was
// checked through means no one can swap the file in between. Nothing is
// written when an entry's size is unusable or the entries together need
// more than the drive's free space. False at the first failure; the entries
// written before it stay. A set `stop` ends the extraction before the next
// entry (or block of a large one), as a failure. `unpackedBytes`, when
// given, gets the bytes of the files written whole (the uninstall entry's size).
// With a gate the archive is still downloading into `archive`: every read
// waits until the chunks it touches are released (install/ZipWalk.h), and a
// chunk the gate refuses ends the extraction, its entry's file removed.
bool ExtractOpenArchive(HANDLE archive, const std::wstring& destFolder,
                        const std::atomic<bool>* stop = nullptr,
                        unsigned long long* unpackedBytes = nullptr, ChunkGate* gate = nullptr);
// The same for an archive opened here by path, letting others only read it.
// (A name of its own: an overload would take a char* path for a HANDLE.)
bool ExtractArchive(const std::wstring& archivePath, const std::wstring& destFolder,
                    const std::atomic<bool>* stop = nullptr);
