// Runs one Runnable's body on an operating-system thread of its own.
#pragma once

#include <windows.h>

#include "download/Runnable.h"
#include "platform/Handle.h"

class WorkerThread {
public:
    // The thread-creation call; tests substitute one that fails.
    using CreateThreadFn = HANDLE(WINAPI*)(LPSECURITY_ATTRIBUTES, SIZE_T, LPTHREAD_START_ROUTINE,
                                           LPVOID, DWORD, LPDWORD);
    static CreateThreadFn s_createThread;

    // Does not own the target.
    explicit WorkerThread(Runnable* target);
    // Does not end the thread: the owner calls Join first.
    ~WorkerThread() = default;
    WorkerThread(const WorkerThread&) = delete;
    WorkerThread& operator=(const WorkerThread&) = delete;

    // Creates the thread suspended, stores its handle, then resumes it. If
    // creation fails the body never runs and a later Join returns at once.
    void Start();
    // Waits without time limit for the body to return; closes the handle only
    // when the wait succeeded. A second Join finds no handle and returns.
    void Join();
    static void Sleep(DWORD milliseconds);

private:
    static DWORD WINAPI ThreadEntry(LPVOID self);

    DWORD m_threadId = 0;
    CHandle m_thread;
    Runnable* m_target;
};
