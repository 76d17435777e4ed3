// The package check on its own thread: a verdict like the check's, told once
// it is in, and a stop that ends the read of either package without one.
#include "app/PackageChecker.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include "NarrowPaths.h"
#include "TestDigest.h"
#include "TestFiles.h"
#include "WaitUntil.h"
#include "download/ChunkFlagTable.h"
#include "platform/Handle.h"

namespace {

// The hashing pauses after each block, as the test build lets a test ask:
// the check of the package below lasts a second at least.
class SlowHashing {
public:
    SlowHashing() { _putenv_s("VARNEL_TEST_HASH_PAUSE_MS", "50"); }
    ~SlowHashing() { _putenv_s("VARNEL_TEST_HASH_PAUSE_MS", ""); }
};

const uint32_t kChunks = 24;

// One checker over `path`, of either kind, telling `told` when its verdict is in.
using MakeChecker = std::function<std::unique_ptr<PackageChecker>(
    const std::string& path, const PackageExpectation& expected, std::atomic<int>& told)>;

std::unique_ptr<PackageChecker> FoundInStartFolder(const std::string& path,
                                                   const PackageExpectation& expected,
                                                   std::atomic<int>& told)
{
    return std::make_unique<PackageChecker>(WideFromAnsi(path), expected, [&told] { ++told; });
}

// Downloaded: held open, every chunk in the file, its hashing following.
std::unique_ptr<PackageChecker> Downloaded(const std::string& path,
                                           const PackageExpectation& expected,
                                           std::atomic<int>& told)
{
    CFileHandle file(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                 OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    CHandle mapping(CreateFileMappingA(file, nullptr, PAGE_READONLY, 0, 0, nullptr));
    ChunkFlagTable done;
    for (uint32_t index = 0; index < kChunks; ++index) done.flags[index] = 1;
    auto hasher = std::make_unique<PackageHasher>(expected.size, false, done);
    hasher->OutputMapped(mapping);  // keeps a duplicate
    return std::make_unique<PackageChecker>(std::move(file), std::move(hasher), expected,
                                            [&told] { ++told; });
}

struct Kind {
    const char* name;
    MakeChecker make;
};
const Kind kKinds[] = {{"found in the start folder", FoundInStartFolder},
                       {"downloaded", Downloaded}};

class PackageCheckerTest : public ::testing::Test {
protected:
    ScratchDir m_dir{"checker"};
    const std::string m_path = m_dir.File("client.zip");
    const std::string m_bytes = PatternBytes(kChunks * CHUNK_SIZE, 9);
    const PackageExpectation m_expected{kChunks * CHUNK_SIZE, HexOf(m_bytes), std::nullopt};
};

TEST_F(PackageCheckerTest, TheVerdictComesOnItsThreadAndTheAcceptedFileStaysHeld)
{
    ASSERT_TRUE(WriteWholeFile(m_path, m_bytes));
    for (const Kind& kind : kKinds) {
        std::atomic<int> told{0};
        std::unique_ptr<PackageChecker> checker = kind.make(m_path, m_expected, told);
        checker->Start();
        ASSERT_TRUE(WaitUntil([&] { return checker->Finished(); })) << kind.name;
        EXPECT_EQ(checker->Verdict(), PackageCheck::Accepted) << kind.name;
        CFileHandle held = checker->TakeFile();
        EXPECT_TRUE(held.IsValid()) << kind.name;
        EXPECT_FALSE(DeleteFileA(m_path.c_str())) << kind.name << ": nobody may delete it";
        checker.reset();
        EXPECT_EQ(told, 1) << kind.name;
    }
}

TEST_F(PackageCheckerTest, AStopEndsTheReadOfEitherPackageWithoutAVerdict)
{
    ASSERT_TRUE(WriteWholeFile(m_path, m_bytes));
    SlowHashing slow;
    for (const Kind& kind : kKinds) {
        std::atomic<int> told{0};
        std::unique_ptr<PackageChecker> checker = kind.make(m_path, m_expected, told);
        checker->Start();
        checker->Stop();
        ASSERT_TRUE(WaitUntil([&] { return checker->Finished(); })) << kind.name;
        // A read that went on to the end would have found the package whole.
        EXPECT_EQ(checker->Verdict(), PackageCheck::Stopped) << kind.name;
        checker.reset();
        EXPECT_EQ(ReadWholeFile(m_path), m_bytes) << kind.name << ": the package stays as it was";
    }
}

}  // namespace
