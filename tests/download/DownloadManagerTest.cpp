// The manager's queueing, accounting and progress, with the units' side
// played by the test (no transfers).
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <thread>
#include <vector>

#include "DownloadTestSupport.h"
#include "encoding/TextConversion.h"
#include "platform/Handle.h"
#include "platform/UnfollowedFile.h"

namespace {

// Tests take chunks from the pending queue, mark them done or not, push them as finished and let
// CollectFinished account for them. The chunks belong to the manager; the tests only hold pointers
// to them.
class Manager : public ::testing::Test {
protected:
    // CollectFinished closes the mapping but leaves the file open for a later rename, so the file
    // must be closed here even when the job has come back.
    ~Manager() override { CloseJobFiles(m_job); }
    bool Start(uint32_t size)
    {
        m_task = DownloadTask{L"client.zip", L"pkg", size, "pkg,client.zip"};
        m_job = DownloadJob{&m_task, nullptr, 0};
        return m_manager.Start(&m_job, m_flags);
    }
    // Empties the queue and keeps its order. The chunks still count as outstanding until they are
    // pushed as finished and collected.
    std::vector<ChunkJob*> TakePending()
    {
        std::vector<ChunkJob*> taken;
        while (ChunkJob* chunk = m_manager.PopPending()) taken.push_back(chunk);
        return taken;
    }
    uint32_t Done() const
    {
        uint32_t total = 0, done = 0;
        m_manager.GetProgress(total, done);
        return done;
    }

    DownloadScene m_scene;
    DownloadManager m_manager;
    ChunkFlagTable m_flags;
    DownloadTask m_task;
    DownloadJob m_job;
};

struct ResumeCase {
    const char* name;
    uint32_t size;
    // Pairs of chunk index and flag value; entries not named stay 0.
    std::vector<std::pair<uint32_t, uint8_t>> flags;
    std::vector<int32_t> queued;
    uint32_t bytesDone;
};

// The package's last chunk (the zip's end record) is queued first, the
// others after it in ascending order.
TEST_F(Manager, QueuesOnlyChunksNotFlaggedOneAndCountsTheDoneBytes)
{
    const uint32_t threeChunks = 2 * CHUNK_SIZE + 100;
    // clang-format off
    const ResumeCase cases[] = {
        {"no resume file", threeChunks, {}, {2, 0, 1}, 0},
        {"chunks 0 and 1 done", threeChunks, {{0, 1}, {1, 1}}, {2}, 2 * CHUNK_SIZE},
        {"short last chunk done", threeChunks, {{2, 1}}, {0, 1}, 100},
        {"middle chunk done", threeChunks, {{1, 1}}, {2, 0}, CHUNK_SIZE},
        {"flags beyond the count", CHUNK_SIZE + 1, {{2, 1}, {3, 1}, {1023, 1}}, {1, 0}, 0},
        {"values other than 1", threeChunks, {{0, 2}, {1, 0xFF}}, {2, 0, 1}, 0},
        {"one chunk", 100, {}, {0}, 0},
    };
    // clang-format on
    for (const ResumeCase& c : cases) {
        SCOPED_TRACE(c.name);
        m_flags = ChunkFlagTable();
        for (auto flag : c.flags) m_flags.flags[flag.first] = flag.second;
        ASSERT_TRUE(Start(c.size));
        std::vector<int32_t> queued;
        for (ChunkJob* chunk : TakePending()) {
            queued.push_back(chunk->index);
            EXPECT_EQ(chunk->job, &m_job);
            EXPECT_FALSE(chunk->done);
            EXPECT_EQ(chunk->length, ChunkLength(c.size, chunk->index));
        }
        EXPECT_EQ(queued, c.queued);
        EXPECT_EQ(m_job.outstanding, static_cast<int32_t>(c.queued.size()));
        uint32_t total = 0, done = 0;
        m_manager.GetProgress(total, done);
        EXPECT_EQ(total, c.size);
        EXPECT_EQ(done, c.bytesDone);
        CloseJobFiles(m_job);
    }
}

// The table has entries 0 to MAX_CHUNKS - 1, while this file has one chunk more, with index
// MAX_CHUNKS. Its completion cannot be recorded, so it is queued again even when all entries are
// 1.
TEST_F(Manager, ChunksBeyondTheTableAreQueuedEveryRunAndNeverFlagged)
{
    for (uint32_t i = 0; i < MAX_CHUNKS; ++i) m_flags.flags[i] = 1;
    ASSERT_TRUE(Start((MAX_CHUNKS + 1) * CHUNK_SIZE));
    std::vector<ChunkJob*> pending = TakePending();
    ASSERT_EQ(pending.size(), 1u);
    EXPECT_EQ(pending[0]->index, static_cast<int32_t>(MAX_CHUNKS));
    EXPECT_EQ(Done(), MAX_CHUNKS * CHUNK_SIZE);
    pending[0]->done = true;
    m_manager.PushFinished(pending[0]);
    EXPECT_EQ(m_manager.CollectFinished(m_flags), &m_job);
    // The progress counts the extra chunk all the same, so it still reaches the full size.
    EXPECT_EQ(Done(), (MAX_CHUNKS + 1) * CHUNK_SIZE);
}

TEST_F(Manager, CollectAccountsEveryWaitingChunkAndReturnsTheJobOnce)
{
    ASSERT_TRUE(Start(6 * CHUNK_SIZE));
    std::vector<ChunkJob*> pending = TakePending();
    ASSERT_EQ(pending.size(), 6u);
    std::rotate(pending.begin(), pending.begin() + 1, pending.end());  // by index
    for (int i = 0; i < 5; ++i) {
        pending[i]->done = true;
        m_manager.PushFinished(pending[i]);
    }
    EXPECT_EQ(m_manager.CollectFinished(m_flags), nullptr);
    EXPECT_EQ(Done(), 5 * CHUNK_SIZE);
    EXPECT_EQ(m_job.outstanding, 1);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(m_flags.flags[i], 1) << i;
    EXPECT_EQ(m_manager.CollectFinished(m_flags), nullptr);

    m_manager.PushFinished(pending[5]);  // done clear: its view could not be mapped
    EXPECT_EQ(m_manager.CollectFinished(m_flags), &m_job);
    EXPECT_EQ(m_job.mapping, nullptr);
    EXPECT_EQ(m_job.outstanding, 0);
    EXPECT_EQ(m_flags.flags[5], 0);
    EXPECT_EQ(Done(), 5 * CHUNK_SIZE);
    EXPECT_EQ(m_manager.CollectFinished(m_flags), nullptr);
    // The mapping is closed and the file still held: nobody else can rename
    // it, its own handle can.
    EXPECT_FALSE(MoveFileA("client.zip.tmp", "client.zip"));
    EXPECT_TRUE(RenameHeldFile(m_job.file, WideFromAnsi(m_scene.Dir().File("client.zip"))));
    EXPECT_TRUE(FileExists("client.zip"));
    EXPECT_FALSE(FileExists("client.zip.tmp"));
}

TEST_F(Manager, AHurriedChunkIsTakenNextWhileItIsPending)
{
    ASSERT_TRUE(Start(5 * CHUNK_SIZE));
    ChunkJob* first = m_manager.PopPending();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->index, 4);
    EXPECT_TRUE(m_manager.HurryChunk(3));
    EXPECT_TRUE(m_manager.HurryChunk(2));
    EXPECT_FALSE(m_manager.HurryChunk(4));  // under way
    EXPECT_FALSE(m_manager.HurryChunk(5));  // never queued
    std::vector<int32_t> order;
    for (ChunkJob* chunk : TakePending()) order.push_back(chunk->index);
    EXPECT_EQ(order, (std::vector<int32_t>{2, 3, 0, 1}));
}

// With nothing queued, no finished chunk will ever arrive to trigger the return. CollectFinished
// must hand the job back without one, and only once.
TEST_F(Manager, AJobWithEveryChunkDoneComesBackAtOnce)
{
    m_flags.flags[0] = m_flags.flags[1] = 1;
    ASSERT_TRUE(Start(CHUNK_SIZE + 1));
    EXPECT_EQ(m_manager.PopPending(), nullptr);
    uint32_t total = 0, done = 0;
    m_manager.GetProgress(total, done);
    EXPECT_EQ(done, total);
    EXPECT_EQ(m_manager.CollectFinished(m_flags), &m_job);
    EXPECT_EQ(m_job.mapping, nullptr);
    EXPECT_EQ(m_manager.CollectFinished(m_flags), nullptr);
}

TEST_F(Manager, ProgressIsZeroBeforeStart)
{
    // Start at 1, so that the zeros below must have been written by GetProgress.
    uint32_t total = 1, done = 1;
    m_manager.GetProgress(total, done);
    EXPECT_EQ(total, 0u);
    EXPECT_EQ(done, 0u);
    EXPECT_EQ(m_manager.CollectFinished(m_flags), nullptr);
}

TEST_F(Manager, StopUnitsWithNoUnitsOrTwiceDoesNothing)
{
    m_manager.StopUnits();
    EXPECT_EQ(m_manager.PrepareUnits(), 2);
    // The second call finds the units already there and adds none.
    EXPECT_EQ(m_manager.PrepareUnits(), 2);
    m_manager.StopUnits();
    m_manager.StopUnits();
}

// The fetch thread prepares the units while a close (window thread) or the
// end of the extraction (install thread) stops them: no unit may be stopped
// or deleted twice, and none may be left running.
TEST_F(Manager, UnitsPreparedAndStoppedFromTwoThreadsAtOnce)
{
    constexpr int kRounds = 150;
    // One counter per thread, read only after both joins, so they need no lock.
    int mismatches[2] = {0, 0};
    auto churn = [this](int& mismatch) {
        for (int round = 0; round < kRounds; ++round) {
            // The count must be full even if the other thread stops the units right after they
            // were prepared.
            if (m_manager.PrepareUnits() != DownloadManager::kUnitCount) ++mismatch;
            m_manager.StopUnits();
        }
    };
    // std::thread copies its arguments; std::ref is needed for the int& parameter to reach the
    // counter here.
    std::thread fetch(churn, std::ref(mismatches[0]));
    std::thread close(churn, std::ref(mismatches[1]));
    fetch.join();
    close.join();
    EXPECT_EQ(mismatches[0] + mismatches[1], 0);
    // Each thread ends with StopUnits, so whichever finishes last leaves no unit behind.
    EXPECT_EQ(m_manager.UnitCount(), 0);
}

}  // namespace
