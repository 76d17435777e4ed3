// The threads that write the extraction's small files.
#include <windows.h>

#include <atomic>
#include <thread>

#include <gtest/gtest.h>

#include "install/FileWriters.h"
#include "platform/Handle.h"

namespace {

// Jobs that wait until the test lets them go, and count how many ran.
struct Gate {
    CHandle open{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
    std::atomic<int> ran{0};
    FileWriters::Job Job()
    {
        return [this] {
            WaitForSingleObject(open, 10000);
            ++ran;
            return true;
        };
    }
};

TEST(FileWriters, RunEveryJobOnTheirThreadsOrInlineWhenThereAreNone)
{
    for (unsigned threads : {0u, 2u}) {
        SCOPED_TRACE(threads);
        FileWriters writers(threads, 1024);
        std::atomic<int> ran{0}, onCaller{0};
        DWORD caller = GetCurrentThreadId();
        for (int i = 0; i < 50; ++i)
            ASSERT_TRUE(writers.Submit(
                [&] {
                    onCaller += GetCurrentThreadId() == caller;
                    ++ran;
                    return true;
                },
                100));
        EXPECT_TRUE(writers.Finish());
        EXPECT_EQ(ran, 50);
        EXPECT_EQ(onCaller, threads == 0 ? 50 : 0);
        EXPECT_FALSE(writers.Submit([] { return true; }, 1)) << "a job after the finish";
    }
}

TEST(FileWriters, AFailedJobRefusesTheJobsAfterItAndFailsTheFinish)
{
    for (unsigned threads : {0u, 2u}) {
        SCOPED_TRACE(threads);
        FileWriters writers(threads, 1024);
        ASSERT_TRUE(writers.Submit([] { return true; }, 1));
        writers.Submit([] { return false; }, 1);
        // The failure is seen once its job ran.
        for (int i = 0; i < 1000 && !writers.Failed(); ++i) Sleep(5);
        EXPECT_TRUE(writers.Failed());
        std::atomic<int> ran{0};
        EXPECT_FALSE(writers.Submit([&] { return ++ran > 0; }, 1));
        EXPECT_FALSE(writers.Finish());
        EXPECT_EQ(ran, 0);
    }
}

TEST(FileWriters, AbandonDropsTheJobsNotBegun)
{
    FileWriters writers(1, 1024);
    Gate gate;
    ASSERT_TRUE(writers.Submit(gate.Job(), 1));  // under way: its thread waits at the gate
    ASSERT_TRUE(writers.Submit(gate.Job(), 1));
    ASSERT_TRUE(writers.Submit(gate.Job(), 1));
    writers.Abandon();
    SetEvent(gate.open);
    EXPECT_TRUE(writers.Finish());
    EXPECT_LE(gate.ran, 1);
}

TEST(FileWriters, ASubmitWaitsWhileTheBudgetIsSpent)
{
    FileWriters writers(2, 1000);
    Gate gate;
    ASSERT_TRUE(writers.Submit(gate.Job(), 600));
    std::atomic<bool> accepted{false};
    std::thread second([&] { accepted = writers.Submit([] { return true; }, 600); });
    Sleep(200);
    EXPECT_FALSE(accepted) << "1200 bytes at once, over the budget of 1000";
    SetEvent(gate.open);
    second.join();
    EXPECT_TRUE(accepted);
    // A job larger than the whole budget is taken when nothing else is held.
    EXPECT_TRUE(writers.Submit([] { return true; }, 5000));
    EXPECT_TRUE(writers.Finish());
}

}  // namespace
