// The gate of the install that unpacks a package while it downloads: a chunk
// is released once it is in the file and, with chunk digests, once its
// SHA-256 matched; the walk's waits end when the download or the install
// ends.
#include "app/StreamedInstall.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <thread>
#include <vector>

#include "OutputImage.h"
#include "encoding/TextConversion.h"
#include "TestFiles.h"
#include "release/ReleaseCrypto.h"

namespace {

constexpr uint32_t kSize = 3 * CHUNK_SIZE + 1000;

class Gate : public ::testing::Test {
protected:
    // A statement with every chunk's digest, chunk `wrong`'s one bit off.
    ReleaseStatement StatementWithWrongChunk(uint32_t wrong)
    {
        ReleaseStatement statement;
        statement.version = 3;
        for (uint32_t index = 0; index < ChunkCount(kSize); ++index) {
            std::array<uint8_t, 32> digest{};
            Sha256Of(m_bytes.data() + ChunkOffset(index), ChunkLength(kSize, index), digest.data());
            if (index == wrong) digest[0] ^= 1;
            statement.chunkSha256.push_back(digest);
        }
        return statement;
    }
    std::unique_ptr<StreamedInstall> Make(const ReleaseStatement* statement,
                                          const ChunkFlagTable& done = ChunkFlagTable())
    {
        auto gate = std::make_unique<StreamedInstall>(
            kSize, statement, done,
            [this](uint32_t index) {
                m_lastHurried = index;
                ++m_hurries;
            },
            nullptr);
        gate->OutputOpened(m_image.File());
        gate->OutputMapped(m_image.Mapping());
        return gate;
    }
    // Writes the chunk into the file and tells the gate, from a thread of its own.
    void Land(StreamedInstall& gate, uint32_t index)
    {
        std::thread([&] {
            m_image.Write(index);
            gate.ChunkInFile(index);
        }).join();
    }

    ScratchDir m_dir{"streamed-gate"};
    std::string m_bytes = PatternBytes(kSize, 9);
    OutputImage m_image{m_dir, m_bytes};
    // The walk's thread asks, the test's reads.
    std::atomic<int> m_hurries{0};
    std::atomic<uint32_t> m_lastHurried{0};
};

TEST_F(Gate, ReleasesOnlyChunksWhoseDigestMatches)
{
    ReleaseStatement statement = StatementWithWrongChunk(2);
    auto gate = Make(&statement);
    for (uint32_t index = 0; index < ChunkCount(kSize); ++index) Land(*gate, index);
    EXPECT_TRUE(gate->WaitFor(0));
    EXPECT_TRUE(gate->WaitFor(1));
    EXPECT_FALSE(gate->WaitFor(2));
    EXPECT_FALSE(gate->WaitFor(2));  // refused for good
    EXPECT_TRUE(gate->WaitFor(3));   // the short last chunk
    EXPECT_EQ(gate->RefusedChunks(), 1u);
    EXPECT_EQ(m_hurries, 0);  // nothing was waited for that was not in
}

TEST_F(Gate, WithoutDigestsAChunkIsReleasedAsItLands)
{
    auto gate = Make(nullptr);
    std::thread walker([&] { EXPECT_TRUE(gate->WaitFor(1)); });
    // The wait asks the download for the chunk before it sleeps.
    while (m_hurries == 0) std::this_thread::yield();
    Land(*gate, 1);
    walker.join();
    EXPECT_EQ(m_hurries, 1);
    EXPECT_EQ(m_lastHurried, 1u);
}

TEST_F(Gate, ChunksOfAResumedDownloadAreCheckedWhenTheWalkComesToThem)
{
    ReleaseStatement statement = StatementWithWrongChunk(0);
    ChunkFlagTable done;
    done.flags[0] = done.flags[1] = 1;
    m_image.Write(0);
    m_image.Write(1);
    auto gate = Make(&statement, done);
    EXPECT_FALSE(gate->WaitFor(0));
    EXPECT_TRUE(gate->WaitFor(1));
}

TEST_F(Gate, WaitsEndWhenNoMoreChunksComeOrTheInstallStops)
{
    auto gate = Make(nullptr);
    std::thread walker([&] { EXPECT_FALSE(gate->WaitFor(0)); });
    while (m_hurries == 0) std::this_thread::yield();
    gate->NoMoreChunks();
    walker.join();
    Land(*gate, 1);
    gate->Stop();
    EXPECT_FALSE(gate->WaitFor(1));
    EXPECT_FALSE(gate->WaitForVerdict());
    EXPECT_FALSE(gate->WaitFor(ChunkCount(kSize)));  // past the package
}

TEST_F(Gate, TheVerdictIsWaitedFor)
{
    auto gate = Make(nullptr);
    std::thread checker([&] { gate->SetVerdict(true); });
    EXPECT_TRUE(gate->WaitForVerdict());
    checker.join();
}

// Before a resumed download starts, each chunk its table records is read
// again from the saved file: one that does not match its digest is fetched
// again; with no file, none is kept; a close ends the reading.
TEST_F(Gate, SavedChunksThatDoNotMatchTheirDigestsAreForgotten)
{
    ReleaseStatement statement = StatementWithWrongChunk(1);
    for (uint32_t index : {0u, 1u, 3u}) ASSERT_TRUE(m_image.Write(index));  // 2 never came
    auto saved = [] {
        ChunkFlagTable table;
        for (uint32_t index : {0u, 1u, 3u}) table.flags[index] = 1;
        return table;
    };
    auto kept = [](const ChunkFlagTable& table) {
        std::vector<uint32_t> indices;
        for (uint32_t index = 0; index < ChunkCount(kSize); ++index)
            if (IsChunkDone(table, index)) indices.push_back(index);
        return indices;
    };
    std::wstring partial = WideFromAnsi(m_dir.File("client.zip.tmp"));
    std::atomic<bool> stop{false};

    ChunkFlagTable done = saved();
    EXPECT_TRUE(ForgetUnmatchedChunks(partial, kSize, statement, done, stop));
    EXPECT_EQ(kept(done), (std::vector<uint32_t>{0, 3}));

    done = saved();
    EXPECT_TRUE(ForgetUnmatchedChunks(partial + L".absent", kSize, statement, done, stop));
    EXPECT_EQ(kept(done), std::vector<uint32_t>{});

    stop = true;
    done = saved();
    EXPECT_FALSE(ForgetUnmatchedChunks(partial, kSize, statement, done, stop));
}

}  // namespace
