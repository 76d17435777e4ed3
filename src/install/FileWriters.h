// A few threads that write the extraction's small files while the walk goes
// on. Creating a file is a chain of round trips (to the file system, and
// under Wine to its server) in which one thread mostly waits: two threads
// creating files at once write 40,000 small files in 0.6 of one thread's
// time, and the walk inflates the next entries meanwhile.
#pragma once

#include <windows.h>

#include <cstddef>
#include <deque>
#include <functional>
#include <vector>

#include "platform/CriticalSection.h"
#include "platform/Handle.h"

class FileWriters {
public:
    // One job: writes one file; false when it failed.
    using Job = std::function<bool()>;

    // `threads` writers; the jobs queued and under way hold at most
    // `byteBudget` bytes between them (one job more when none runs). When no
    // thread can be started, Submit runs each job itself.
    FileWriters(unsigned threads, size_t byteBudget);
    // Drops the jobs not begun and waits for those under way.
    ~FileWriters();
    FileWriters(const FileWriters&) = delete;
    FileWriters& operator=(const FileWriters&) = delete;

    // Queues `job`, which holds `bytes`, waiting while the budget is spent.
    // False (the job dropped) once a job failed or Abandon was called.
    bool Submit(Job job, size_t bytes);
    // Whether a job failed so far.
    bool Failed();
    // Drops the jobs not begun; those under way finish.
    void Abandon();
    // Waits until every job queued has run and ends the threads; true when
    // none failed. Submit drops every job after it.
    bool Finish();

private:
    struct Queued {
        Job job;
        size_t bytes;
    };
    static DWORD WINAPI ThreadEntry(LPVOID self);
    void Work();
    bool Run(const Job& job);

    const size_t m_byteBudget;
    CriticalSection m_lock;
    CONDITION_VARIABLE m_changed = CONDITION_VARIABLE_INIT;
    std::deque<Queued> m_queue;  // under m_lock, as are the four below
    size_t m_bytes = 0;          // of the jobs queued and under way
    unsigned m_running = 0;
    bool m_failed = false;
    bool m_closed = false;  // no more jobs: Abandon or Finish
    std::vector<CHandle> m_threads;
};
