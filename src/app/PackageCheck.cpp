#include "app/PackageCheck.h"

#include <shlwapi.h>

#include <cctype>
#include <cstring>
#include <memory>
#include <optional>
#include <utility>

#include "app/Md5.h"
#include "framework/Handle.h"
#include "release/ReleaseCrypto.h"

namespace {

constexpr DWORD kReadBlock = 2 * 1024 * 1024;

CFileHandle OpenForCheck(const std::string& path, int attempts, DWORD delayMs)
{
    for (int attempt = 0; attempt < attempts; ++attempt) {
        if (attempt > 0) Sleep(delayMs);
        CFileHandle file(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                     OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
        if (file.IsValid()) return file;
        if (GetLastError() == ERROR_FILE_NOT_FOUND) break;  // no point waiting for it
    }
    return CFileHandle();
}

// Digest texts match whatever the case of their hexadecimal letters.
bool SameDigest(const std::string& a, const std::string& b)
{
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

}  // namespace

bool HashOpenFile(HANDLE file, bool withSha256, PackageDigests& digests)
{
    std::unique_ptr<char[]> block(new (std::nothrow) char[kReadBlock]);
    if (!block) return false;
    Md5 md5;
    std::optional<Sha256Hash> sha256;  // CNG only for a signed release
    if (withSha256) sha256.emplace();
    DWORD got = 0;
    do {
        if (!ReadFile(file, block.get(), kReadBlock, &got, nullptr)) return false;
        md5.Update(block.get(), got);
        if (sha256) sha256->Update(block.get(), got);
    } while (got > 0);
    md5.Final(digests.md5);
    return !sha256 || sha256->Final(digests.sha256);
}

PackageCheck CheckOpenPackage(HANDLE file, uint32_t expectedSize, const std::string& expectedMd5,
                              const ReleaseStatement* signedRelease, const PackageDigests* known)
{
    LARGE_INTEGER size;
    if (!GetFileSizeEx(file, &size)) return PackageCheck::Unreadable;
    if (size.QuadPart < expectedSize) return PackageCheck::TooShort;
    if (signedRelease && uint64_t(size.QuadPart) != signedRelease->packageSize)
        return PackageCheck::DigestMismatch;
    PackageDigests digests;
    if (known) {
        digests = *known;
    } else {
        LARGE_INTEGER start{};
        if (!SetFilePointerEx(file, start, nullptr, FILE_BEGIN) ||
            !HashOpenFile(file, signedRelease != nullptr, digests))
            return PackageCheck::Unreadable;
    }
    bool same = SameDigest(Md5ToHex(digests.md5), expectedMd5) &&
                (!signedRelease || std::memcmp(digests.sha256, signedRelease->packageSha256,
                                               sizeof digests.sha256) == 0);
    return same ? PackageCheck::Accepted : PackageCheck::DigestMismatch;
}

PackageCheck CheckPackageFile(const std::string& path, uint32_t expectedSize,
                              const std::string& expectedMd5, const ReleaseStatement* signedRelease,
                              CFileHandle* checkedFile, int openAttempts, DWORD retryDelayMs)
{
    CFileHandle file = OpenForCheck(path, openAttempts, retryDelayMs);
    if (!file.IsValid()) return PackageCheck::Unreadable;
    PackageCheck result =
        CheckOpenPackage(file, expectedSize, expectedMd5, signedRelease, nullptr);
    if (result == PackageCheck::Accepted && checkedFile != nullptr) *checkedFile = std::move(file);
    return result;
}
