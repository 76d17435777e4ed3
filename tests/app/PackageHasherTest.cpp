// The digests computed while a package downloads equal those of one pass
// over the finished file: any order of arrival, any resume, the edge sizes.
#include "app/PackageHasher.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <random>
#include <thread>
#include <vector>

#include "OutputImage.h"
#include "TestFiles.h"
#include "app/Md5.h"
#include "platform/Handle.h"
#include "release/ReleaseCrypto.h"

namespace {

PackageDigests OnePass(const std::string& bytes)
{
    PackageDigests digests{};
    Md5 md5;
    md5.Update(bytes.data(), bytes.size());
    md5.Final(digests.md5);
    EXPECT_TRUE(Sha256Of(bytes.data(), bytes.size(), digests.sha256));
    return digests;
}

// Two threads, as the two units, write the chunks in `order` and report each.
void Deliver(OutputImage& image, PackageHasher& hasher, const std::vector<uint32_t>& order)
{
    std::atomic<size_t> next{0};
    std::atomic<bool> written{true};
    auto unit = [&] {
        for (size_t at = next++; at < order.size(); at = next++) {
            if (!image.Write(order[at])) written = false;
            hasher.ChunkInFile(order[at]);
        }
    };
    std::thread first(unit), second(unit);
    first.join();
    second.join();
    EXPECT_TRUE(written);
}

TEST(PackageHasher, InFlightDigestsEqualOnePassOverEveryResumeAndArrivalOrder)
{
    const uint32_t sizes[] = {0, 1, CHUNK_SIZE, CHUNK_SIZE + 1, 4 * CHUNK_SIZE + 7};
    for (uint32_t size : sizes) {
        const std::string bytes = PatternBytes(size, size % 251);
        const PackageDigests expected = OnePass(bytes);
        const uint32_t count = ChunkCount(size);
        for (uint32_t resumedAt = 0; resumedAt <= count; ++resumedAt) {
            for (unsigned seed = 1; seed <= 3; ++seed) {
                const bool withSha256 = (resumedAt + seed) % 2 == 0;
                SCOPED_TRACE("size " + std::to_string(size) + ", resumed after " +
                             std::to_string(resumedAt) + " chunks, order " +
                             std::to_string(seed) + (withSha256 ? ", with SHA-256" : ""));
                ScratchDir dir("hash");
                OutputImage image(dir, bytes);
                ChunkFlagTable done;
                for (uint32_t index = 0; index < resumedAt; ++index) {
                    ASSERT_TRUE(image.Write(index));
                    done.flags[index] = 1;
                }
                std::vector<uint32_t> order;
                for (uint32_t index = resumedAt; index < count; ++index) order.push_back(index);
                std::shuffle(order.begin(), order.end(), std::mt19937(seed));
                PackageHasher hasher(size, withSha256, done);
                hasher.OutputMapped(image.Mapping());
                Deliver(image, hasher, order);
                PackageDigests got{};
                ASSERT_TRUE(hasher.Finish(got));
                EXPECT_EQ(Md5ToHex(got.md5), Md5ToHex(expected.md5));
                if (withSha256) {
                    EXPECT_EQ(DigestToHex(got.sha256, 32), DigestToHex(expected.sha256, 32));
                }
            }
        }
    }
}

// A chunk that never came leaves a gap: Finish says the digests are not
// known instead of waiting for it, and the check then reads the file itself.
TEST(PackageHasher, AGapMakesTheDigestsUnknownAndFinishDoesNotWaitForIt)
{
    ScratchDir dir("gap");
    OutputImage image(dir, PatternBytes(3 * CHUNK_SIZE, 3));
    PackageHasher hasher(image.Size(), true, ChunkFlagTable());
    hasher.OutputMapped(image.Mapping());
    Deliver(image, hasher, {0, 2});
    PackageDigests got{};
    EXPECT_FALSE(hasher.Finish(got));
}

// Without the mapping nothing can be read: the digests are not known.
TEST(PackageHasher, DigestsAreUnknownWithoutTheMapping)
{
    ChunkFlagTable done;
    done.flags[0] = 1;
    PackageHasher never(10, false, done);
    PackageDigests got{};
    EXPECT_FALSE(never.Finish(got));

    PackageHasher unreadable(10, false, done);
    HANDLE event = CreateEventA(nullptr, TRUE, FALSE, nullptr);  // duplicates, but maps nothing
    unreadable.OutputMapped(event);
    EXPECT_FALSE(unreadable.Finish(got));
    CloseHandle(event);
}

}  // namespace
