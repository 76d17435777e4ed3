#include "NarrowPaths.h"
#include "app/PackageCheck.h"

#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <tuple>

#include "TestDigest.h"
#include "TestFiles.h"
#include "app/Md5.h"
#include "platform/Handle.h"
#include "release/ReleaseCrypto.h"

namespace {

std::string Upper(std::string text)
{
    for (char& c : text) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    return text;
}

// A refusal as its three texts: the check, what it expected, what it found.
std::tuple<std::string, std::string, std::string> Fields(const PackageRefusal& refusal)
{
    return {refusal.check, refusal.expected, refusal.found};
}

// The file must be at least the manifest's size and its whole content must
// have the manifest's digest (either case); a missing file is unreadable.
TEST(CheckPackageFile, APackageIsAcceptedOnlyWithTheManifestsSizeAndDigest)
{
    ScratchDir dir("pkg");
    const std::string bytes = PatternBytes(2 * 1024 * 1024 + 1, 9);
    const std::string hex = HexOf(bytes);
    std::string path = dir.File("client.zip");
    ASSERT_TRUE(WriteWholeFile(path, bytes));
    const uint32_t size = uint32_t(bytes.size());
    const std::string sizeText = std::to_string(size);
    const std::string shortMd5 = HexOf(bytes.substr(0, bytes.size() - 1));
    struct Row {
        const char* rule;
        uint32_t size;
        std::string md5;
        PackageCheck expected;
        PackageRefusal refusal;  // the check and both values; empty when accepted
    };
    // clang-format off
    const Row rows[] = {
        {"size and digest",        size,     hex,        PackageCheck::Accepted,       {}},
        {"upper-case digest",      size,     Upper(hex), PackageCheck::Accepted,       {}},
        {"digest with a line end", size,     hex + "\n", PackageCheck::DigestMismatch,
         {"MD5", hex + "\n", hex}},
        {"file one byte short",    size + 1, hex,        PackageCheck::TooShort,
         {"size", std::to_string(size + 1), sizeText}},
        // a larger file is hashed whole, so extra bytes change the digest
        {"file one byte long",     size - 1, shortMd5,   PackageCheck::DigestMismatch,
         {"MD5", shortMd5, hex}},
    };
    // clang-format on
    for (const Row& row : rows) {
        SCOPED_TRACE(row.rule);
        PackageRefusal refusal;
        EXPECT_EQ(CheckPackageFile(path, row.size, row.md5, nullptr, nullptr, &refusal),
                  row.expected);
        EXPECT_EQ(Fields(refusal), Fields(row.refusal));
    }
    EXPECT_EQ(CheckPackageFile(dir.File("missing.zip"), 1, hex), PackageCheck::Unreadable);
    // A hard link to the very bytes is still no package of the start folder.
    ASSERT_TRUE(CreateHardLinkA(dir.File("linked.zip").c_str(), path.c_str(), nullptr));
    EXPECT_EQ(CheckPackageFile(dir.File("linked.zip"), size, hex), PackageCheck::Linked);
}

// A signed release: besides the manifest's size and MD5, the file must be
// exactly the signed size and have the signed SHA-256.
TEST(CheckPackageFile, ASignedPackageMustAlsoHaveTheSignedSizeAndSha256)
{
    ScratchDir dir("pkg");
    const std::string bytes = PatternBytes(2 * 1024 * 1024 + 1, 5);
    const std::string md5 = HexOf(bytes);
    std::string path = dir.File("client.zip");
    ASSERT_TRUE(WriteWholeFile(path, bytes));
    const uint32_t size = uint32_t(bytes.size());
    ReleaseStatement good;
    good.packageSize = size;
    ASSERT_TRUE(Sha256Of(bytes.data(), bytes.size(), good.packageSha256));
    ReleaseStatement otherSha = good;
    otherSha.packageSha256[31] ^= 0x01;
    ReleaseStatement otherSize = good;
    otherSize.packageSize = size - 1;
    const std::string sizeText = std::to_string(size);
    const std::string sha = DigestToHex(good.packageSha256, 32);
    struct Row {
        const char* rule;
        uint32_t size;
        const ReleaseStatement* statement;
        PackageCheck expected;
        PackageRefusal refusal;  // the check and both values; empty when accepted
    };
    // clang-format off
    const Row rows[] = {
        {"size, MD5 and SHA-256",          size,     &good,      PackageCheck::Accepted,       {}},
        {"SHA-256 differs, MD5 agrees",    size,     &otherSha,  PackageCheck::DigestMismatch,
         {"SHA-256", DigestToHex(otherSha.packageSha256, 32), sha}},
        {"larger than the signed size",    size - 1, &otherSize, PackageCheck::DigestMismatch,
         {"size", std::to_string(size - 1), sizeText}},
        {"shorter than the manifest size", size + 1, &good,      PackageCheck::TooShort,
         {"size", std::to_string(size + 1), sizeText}},
    };
    // clang-format on
    for (const Row& row : rows) {
        SCOPED_TRACE(row.rule);
        PackageRefusal refusal;
        EXPECT_EQ(CheckPackageFile(path, row.size, md5, row.statement, nullptr, &refusal),
                  row.expected);
        EXPECT_EQ(Fields(refusal), Fields(row.refusal));
    }
}

// The hash pass reads from an open handle, once, and leaves it open.
TEST(HashOpenFile, OneReadGivesBothDigests)
{
    ScratchDir dir("pkg");
    const std::string bytes = PatternBytes(4 * 1024 * 1024 + 7, 3);
    std::string path = dir.File("p.zip");
    ASSERT_TRUE(WriteWholeFile(path, bytes));
    CFileHandle file(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                 OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(file.IsValid());
    PackageDigests digests;
    ASSERT_TRUE(HashOpenFile(file, true, digests));
    EXPECT_EQ(Md5ToHex(digests.md5), HexOf(bytes));
    uint8_t sha256[32];
    ASSERT_TRUE(Sha256Of(bytes.data(), bytes.size(), sha256));
    EXPECT_EQ(std::memcmp(digests.sha256, sha256, 32), 0);
    LARGE_INTEGER position{}, zero{};
    ASSERT_TRUE(SetFilePointerEx(file, zero, &position, FILE_CURRENT));
    EXPECT_EQ(position.QuadPart, static_cast<LONGLONG>(bytes.size()));
}

TEST(CheckPackageFile, AnAcceptedFileStaysOpenAndNobodyCanChangeItMeanwhile)
{
    ScratchDir dir("pkg");
    std::string path = dir.File("held.zip");
    ASSERT_TRUE(WriteWholeFile(path, "abc"));
    CFileHandle rejected;
    EXPECT_EQ(CheckPackageFile(path, 3, HexOf("abd"), nullptr, &rejected),
              PackageCheck::DigestMismatch);
    EXPECT_FALSE(rejected.IsValid());

    CFileHandle checked;
    ASSERT_EQ(CheckPackageFile(path, 3, HexOf("abc"), nullptr, &checked), PackageCheck::Accepted);
    ASSERT_TRUE(checked.IsValid());
    CFileHandle writer(CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                   nullptr, OPEN_EXISTING, 0, nullptr));
    EXPECT_FALSE(writer.IsValid());
    EXPECT_FALSE(DeleteFileA(path.c_str()));
    EXPECT_FALSE(MoveFileExA(path.c_str(), dir.File("moved.zip").c_str(), 0));
    CFileHandle reader(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                   OPEN_EXISTING, 0, nullptr));
    EXPECT_TRUE(reader.IsValid());

    reader.Close();
    checked.Close();
    EXPECT_TRUE(DeleteFileA(path.c_str()));  // the held handle was what refused
}

// A scanner's short hold is ridden out; a file held beyond the retries is
// unreadable, never accepted unchecked.
TEST(CheckPackageFile, ALockedFileIsRetriedAndNotAcceptedUnchecked)
{
    ScratchDir dir("pkg");
    std::string locked = dir.File("locked.zip"), briefly = dir.File("briefly.zip");
    for (const std::string& path : {locked, briefly}) ASSERT_TRUE(WriteWholeFile(path, "abc"));
    auto hold = [](const std::string& path) {
        return CFileHandle(CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                       OPEN_EXISTING, 0, nullptr));
    };
    CFileHandle lock = hold(locked);
    ASSERT_TRUE(lock.IsValid());
    EXPECT_EQ(CheckPackageFile(locked, 3, HexOf("abc")), PackageCheck::Unreadable);

    CFileHandle shortLock = hold(briefly);
    ASSERT_TRUE(shortLock.IsValid());
    std::thread release([&shortLock] {
        Sleep(100);
        shortLock.Close();
    });
    EXPECT_EQ(CheckPackageFile(briefly, 3, HexOf("abc")), PackageCheck::Accepted);
    release.join();
}

}  // namespace
