#include "install/FileWriters.h"

#include <utility>

FileWriters::FileWriters(unsigned threads, size_t byteBudget) : m_byteBudget(byteBudget)
{
    for (unsigned i = 0; i < threads; ++i) {
        CHandle thread(CreateThread(nullptr, 0, ThreadEntry, this, 0, nullptr));
        if (!thread.IsValid()) break;
        m_threads.push_back(std::move(thread));
    }
}

FileWriters::~FileWriters()
{
    Abandon();
    Finish();
}

DWORD WINAPI FileWriters::ThreadEntry(LPVOID self)
{
    static_cast<FileWriters*>(self)->Work();
    return 0;
}

void FileWriters::Work()
{
    ScopedLock held(m_lock);
    for (;;) {
        while (m_queue.empty() && !m_closed)
            SleepConditionVariableCS(&m_changed, m_lock.Native(), INFINITE);
        if (m_queue.empty()) return;
        Queued next = std::move(m_queue.front());
        m_queue.pop_front();
        ++m_running;
        m_lock.Leave();
        bool done = next.job();
        m_lock.Enter();
        --m_running;
        m_bytes -= next.bytes;
        m_failed = m_failed || !done;
        WakeAllConditionVariable(&m_changed);
    }
}

bool FileWriters::Run(const Job& job)
{
    bool done = job();
    ScopedLock held(m_lock);
    m_failed = m_failed || !done;
    return done;
}

bool FileWriters::Submit(Job job, size_t bytes)
{
    {
        ScopedLock held(m_lock);
        while (!m_threads.empty() && !m_failed && !m_closed && m_bytes > 0 &&
               m_bytes + bytes > m_byteBudget)
            SleepConditionVariableCS(&m_changed, m_lock.Native(), INFINITE);
        if (m_failed || m_closed) return false;
        if (!m_threads.empty()) {
            m_queue.push_back({std::move(job), bytes});
            m_bytes += bytes;
            WakeAllConditionVariable(&m_changed);
            return true;
        }
    }
    return Run(job);
}

bool FileWriters::Failed()
{
    ScopedLock held(m_lock);
    return m_failed;
}

void FileWriters::Abandon()
{
    ScopedLock held(m_lock);
    for (const Queued& dropped : m_queue) m_bytes -= dropped.bytes;
    m_queue.clear();
    m_closed = true;
    WakeAllConditionVariable(&m_changed);
}

bool FileWriters::Finish()
{
    {
        ScopedLock held(m_lock);
        m_closed = true;  // the threads end once the queue is empty
        WakeAllConditionVariable(&m_changed);
    }
    for (CHandle& thread : m_threads) WaitForSingleObject(thread, INFINITE);
    m_threads.clear();
    return !Failed();
}
