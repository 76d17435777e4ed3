#include "app/PackageCheck.h"

#include <gtest/gtest.h>

#include <thread>

#include "TestDigest.h"
#include "TestFiles.h"
#include "app/Md5.h"
#include "framework/Handle.h"

namespace {

std::string Upper(std::string text)
{
    for (char& c : text) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    return text;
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
    struct Row {
        const char* rule;
        uint32_t size;
        std::string md5;
        PackageCheck expected;
    };
    // clang-format off
    const Row rows[] = {
        {"size and digest",           size,     hex,        PackageCheck::Accepted},
        {"upper-case digest",         size,     Upper(hex), PackageCheck::Accepted},
        {"digest with a line end",    size,     hex + "\n", PackageCheck::DigestMismatch},
        {"file one byte short",       size + 1, hex,        PackageCheck::TooShort},
        // a larger file is hashed whole, so extra bytes change the digest
        {"file one byte long",        size - 1, HexOf(bytes.substr(0, bytes.size() - 1)),
         PackageCheck::DigestMismatch},
    };
    // clang-format on
    for (const Row& row : rows) {
        SCOPED_TRACE(row.rule);
        EXPECT_EQ(CheckPackageFile(path, row.size, row.md5), row.expected);
    }
    EXPECT_EQ(CheckPackageFile(dir.File("missing.zip"), 1, hex, 3, 10), PackageCheck::Unreadable);
}

TEST(CheckPackageFile, ALockedFileIsRetriedAndNotAcceptedUnchecked)
{
    ScratchDir dir("pkg");
    std::string path = dir.File("locked.zip");
    ASSERT_TRUE(WriteWholeFile(path, "abc"));
    CFileHandle lock(CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                 OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(lock.IsValid());
    EXPECT_EQ(CheckPackageFile(path, 3, HexOf("abc"), 3, 20), PackageCheck::Unreadable);

    std::thread release([&lock] {
        Sleep(100);
        lock.Close();
    });
    EXPECT_EQ(CheckPackageFile(path, 3, HexOf("abc"), 50, 20), PackageCheck::Accepted);
    release.join();
}

}  // namespace
