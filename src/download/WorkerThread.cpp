#include "download/WorkerThread.h"

WorkerThread::CreateThreadFn WorkerThread::s_createThread = ::CreateThread;

WorkerThread::WorkerThread(Runnable* target) : m_target(target) {}

void WorkerThread::Start()
{
    // Suspended until the handle is stored, so the members are complete
    // before the body runs.
    m_thread.Attach(s_createThread(nullptr, 0, ThreadEntry, this, CREATE_SUSPENDED, &m_threadId));
    if (m_thread.IsValid()) ResumeThread(m_thread);
}

void WorkerThread::Join()
{
    if (WaitForSingleObject(m_thread, INFINITE) == WAIT_OBJECT_0) m_thread.Close();
}

void WorkerThread::Sleep(DWORD milliseconds) { ::Sleep(milliseconds); }

DWORD WINAPI WorkerThread::ThreadEntry(LPVOID self)
{
    static_cast<WorkerThread*>(self)->m_target->Run();
    return 0;
}
