#include "download/WorkerThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>

#include "WaitUntil.h"

namespace {

class RecordingBody : public Runnable {
public:
    void Run() override
    {
        threadId = GetCurrentThreadId();
        WorkerThread::Sleep(delayMs);
        ran = true;
    }
    DWORD delayMs = 0;
    std::atomic<DWORD> threadId{0};
    std::atomic<bool> ran{false};
};

TEST(WorkerThread, RunsTheBodyOnItsOwnThreadAndJoinWaits)
{
    RecordingBody body;
    body.delayMs = 200;
    WorkerThread thread(&body);
    thread.Start();
    thread.Join();
    EXPECT_TRUE(body.ran);
    EXPECT_NE(body.threadId, GetCurrentThreadId());
}

TEST(WorkerThread, JoinAfterTheBodyReturnedAndASecondJoinReturnAtOnce)
{
    RecordingBody body;
    WorkerThread thread(&body);
    thread.Start();
    ASSERT_TRUE(WaitUntil([&] { return body.ran.load(); }, 30000, 5));
    thread.Join();
    DWORD start = GetTickCount();
    thread.Join();  // no handle left: the wait fails at once, where a wait would last forever
    EXPECT_LT(GetTickCount() - start, 10000u);
}

HANDLE WINAPI FailingCreateThread(LPSECURITY_ATTRIBUTES, SIZE_T, LPTHREAD_START_ROUTINE, LPVOID,
                                  DWORD, LPDWORD)
{
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
}

TEST(WorkerThread, FailedCreationIsSurvivable)
{
    RecordingBody body;
    WorkerThread thread(&body);
    WorkerThread::s_createThread = FailingCreateThread;
    thread.Start();
    WorkerThread::s_createThread = ::CreateThread;
    thread.Join();
    Sleep(50);
    EXPECT_FALSE(body.ran);
}

TEST(WorkerThread, SleepSuspendsTheCaller)
{
    // GetTickCount lags under a loaded Wine (its tick is published by the
    // server); the performance counter does not.
    // Slept at all, not returned at once (its length: bench/waits.py).
    auto start = std::chrono::steady_clock::now();
    WorkerThread::Sleep(100);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(50));
}

}  // namespace
