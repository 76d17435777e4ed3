// Checks a package file against the manifest's size and MD5 and, for a
// signed release, against the signed statement's size and SHA-256.
#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <string>

#include "platform/Handle.h"
#include "release/ReleaseStatement.h"

struct PackageDigests {
    uint8_t md5[16];
    uint8_t sha256[32];  // only when asked for
};

enum class PackageCheck {
    Accepted,        // at least the expected size, and the digest text matches
    TooShort,        // smaller than the manifest's size
    DigestMismatch,  // the digest text differs (hexadecimal digits in either case match),
                     // or the signed size or SHA-256 differs
    Unreadable,      // missing, or still locked after the retries
    Linked,          // a link to a file elsewhere, not the package itself
    Stopped,         // the check was stopped (the window closed) before its verdict
};

// Which check refused a package and both of its values, for the log: the
// check is "size", "MD5" or "SHA-256".
struct PackageRefusal {
    std::string check;
    std::string expected;
    std::string found;
};

// Reads the whole file once, in 2 MiB blocks. With a signed release
// statement the file must also be exactly its package size and have its
// SHA-256, computed in the same read. A file that cannot be opened (a
// scanner may hold it for a moment) is retried (RetryWhileHeld) before it
// counts as unreadable. The file is open
// from the first read on, letting others only read it; an accepted file
// stays open in `checkedFile` when given, so what is unpacked later is what
// was checked (no one can write, rename or delete it meanwhile). A link
// under the package's name (symbolic or hard) is never taken for it. A
// refused file's check and values go to `refusal` when given. Once `stop`
// (when given) is set, the read ends within one block: Stopped.
PackageCheck CheckPackageFile(const std::wstring& path, uint32_t expectedSize,
                              const std::string& expectedMd5,
                              const ReleaseStatement* signedRelease = nullptr,
                              CFileHandle* checkedFile = nullptr, PackageRefusal* refusal = nullptr,
                              const std::atomic<bool>* stop = nullptr);


// One read pass over an open file, from its current position to its end,
// feeding MD5 and, with `withSha256`, SHA-256 from the same blocks. False
// when a read or the hash failed, or `stop` (when given) was set: it is
// looked at before each block. The file stays open: the caller may go on
// to use the very handle it checked.
bool HashOpenFile(HANDLE file, bool withSha256, PackageDigests& digests,
                  const std::atomic<bool>* stop = nullptr);

// Test builds: the pause VARNEL_TEST_HASH_PAUSE_MS asks for after each 2 MiB
// block the package check or the in-flight hashing reads, so that a test can
// close the window while a check runs. Nothing in the shipping exe.
void PauseHashingForTest();

// The same checks on a file already open, in the same order: its size from
// the handle, then its digests, either `known` (computed while it
// downloaded, over exactly its bytes) or, when null, from one read pass from
// its start. The handle stays open and is never moved. A refused file's
// check and values go to `refusal` when given; a read ended by `stop` is
// Stopped.
PackageCheck CheckOpenPackage(HANDLE file, uint32_t expectedSize, const std::string& expectedMd5,
                              const ReleaseStatement* signedRelease, const PackageDigests* known,
                              PackageRefusal* refusal = nullptr,
                              const std::atomic<bool>* stop = nullptr);
