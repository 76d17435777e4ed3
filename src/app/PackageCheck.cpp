#include "app/PackageCheck.h"

#include <shlwapi.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "app/BuiltInAddresses.h"
#include "app/Md5.h"
#include "platform/FileRetry.h"
#include "platform/Handle.h"
#include "platform/UnfollowedFile.h"
#include "release/ReleaseCrypto.h"

namespace {

constexpr DWORD kReadBlock = 2 * 1024 * 1024;

CFileHandle OpenForCheck(const std::wstring& path)
{
    CFileHandle file;
    // The lambda's result tells the retry helper whether the open worked; after the last failure
    // the invalid handle is returned for the caller to test.
    RetryWhileHeld(L"open", path, [&] {
        file = OpenUnfollowed(path, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING,
                              FILE_FLAG_SEQUENTIAL_SCAN);
        return file.IsValid();
    });
    return file;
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

// Fills the refusal, when asked for one, and gives back the verdict.
PackageCheck Refuse(PackageCheck verdict, PackageRefusal* refusal, const char* check,
                    std::string expected, std::string found)
{
    if (refusal != nullptr) *refusal = PackageRefusal{check, std::move(expected), std::move(found)};
    return verdict;
}

bool Stopping(const std::atomic<bool>* stop) { return stop != nullptr && stop->load(); }

}  // namespace

void PauseHashingForTest()
{
    const std::string pause = TestSetting(TestSettingName::HashPauseMs);
    if (!pause.empty()) Sleep(static_cast<DWORD>(std::strtoul(pause.c_str(), nullptr, 10)));
}

bool HashOpenFile(HANDLE file, bool withSha256, PackageDigests& digests,
                  const std::atomic<bool>* stop)
{
    std::unique_ptr<char[]> block(new (std::nothrow) char[kReadBlock]);
    if (!block) return false;
    Md5 md5;
    std::optional<Sha256Hash> sha256;  // CNG only for a signed release
    if (withSha256) sha256.emplace();
    DWORD got = 0;
    do {
        if (Stopping(stop) || !ReadFile(file, block.get(), kReadBlock, &got, nullptr)) return false;
        md5.Update(block.get(), got);
        if (sha256) sha256->Update(block.get(), got);
        if (got > 0) PauseHashingForTest();
    } while (got > 0);
    md5.Final(digests.md5);
    return !sha256 || sha256->Final(digests.sha256);
}

PackageCheck CheckOpenPackage(HANDLE file, uint32_t expectedSize, const std::string& expectedMd5,
                              const ReleaseStatement* signedRelease, const PackageDigests* known,
                              PackageRefusal* refusal, const std::atomic<bool>* stop)
{
    LARGE_INTEGER size;
    if (!GetFileSizeEx(file, &size)) return PackageCheck::Unreadable;
    const std::string found = std::to_string(size.QuadPart);
    if (size.QuadPart < expectedSize)
        return Refuse(PackageCheck::TooShort, refusal, "size", std::to_string(expectedSize), found);
    if (signedRelease && uint64_t(size.QuadPart) != signedRelease->packageSize)
        return Refuse(PackageCheck::DigestMismatch, refusal, "size",
                      std::to_string(signedRelease->packageSize), found);
    PackageDigests digests;
    if (known) {
        digests = *known;
    } else {
        LARGE_INTEGER start{};
        if (!SetFilePointerEx(file, start, nullptr, FILE_BEGIN) ||
            !HashOpenFile(file, signedRelease != nullptr, digests, stop))
            return Stopping(stop) ? PackageCheck::Stopped : PackageCheck::Unreadable;
    }
    std::string md5 = Md5ToHex(digests.md5);
    if (!SameDigest(md5, expectedMd5))
        return Refuse(PackageCheck::DigestMismatch, refusal, "MD5", expectedMd5, md5);
    if (signedRelease && std::memcmp(digests.sha256, signedRelease->packageSha256,
                                     sizeof digests.sha256) != 0)
        return Refuse(PackageCheck::DigestMismatch, refusal, "SHA-256",
                      DigestToHex(signedRelease->packageSha256, sizeof signedRelease->packageSha256),
                      DigestToHex(digests.sha256, sizeof digests.sha256));
    return PackageCheck::Accepted;
}

PackageCheck CheckPackageFile(const std::wstring& path, uint32_t expectedSize,
                              const std::string& expectedMd5, const ReleaseStatement* signedRelease,
                              CFileHandle* checkedFile, PackageRefusal* refusal,
                              const std::atomic<bool>* stop)
{
    CFileHandle file = OpenForCheck(path);
    if (!file.IsValid()) return PackageCheck::Unreadable;
    if (IsLinkedFile(file)) return PackageCheck::Linked;
    PackageCheck result =
        CheckOpenPackage(file, expectedSize, expectedMd5, signedRelease, nullptr, refusal, stop);
    if (result == PackageCheck::Accepted && checkedFile != nullptr) *checkedFile = std::move(file);
    return result;
}
