// Riding out a short hold on a file of ours. A virus scanner opens a file the
// moment it is written or renamed, an exe most of all, and holds it for a
// moment: the next step on that file then fails with ERROR_ACCESS_DENIED
// (mostly) or ERROR_SHARING_VIOLATION. Every step that creates, writes,
// renames, copies or deletes a file of ours, or starts a program, goes
// through RetryWhileHeld on the thread that does it.
#pragma once

#include <windows.h>

#include <atomic>
#include <functional>
#include <string>

// How often and how far apart a held step is tried again: 4 retries, 1 s
// apart, as installers that meet scanners do.
struct FileRetryPolicy {
    int retries;
    DWORD delayMs;
};
constexpr FileRetryPolicy kFileRetryPolicy{4, 1000};

// Runs `step`, which does `what` ("rename", "copy", ...) to the file at
// `path` and answers whether it succeeded, leaving its error in
// GetLastError. While it fails with one of the two errors it is run again,
// up to kFileRetryPolicy.retries times, each retry logged with the file and
// the error. No retry where waiting cannot help:
//  - ERROR_ACCESS_DENIED on a file marked read-only: the mark refuses, not
//    a scanner (steps that replace such files clear the mark themselves);
//  - a file that refused every retry is remembered: later steps on it run
//    once, without retries, so a real denial costs the wait once per file.
// The waits pass their time in the registered pause (SetFileRetryPause: the
// window layer's dispatches the thread's messages, so a window on this
// thread keeps painting and takes its clicks) and end as soon as
// FileRetriesAbandoned() is set, after which the step is not run again.
// Answers the step's last result, with its error in GetLastError.
bool RetryWhileHeld(const wchar_t* what, const std::wstring& path,
                    const std::function<bool()>& step);

// DeleteFile through RetryWhileHeld.
bool DeleteFileRetrying(const std::wstring& path);
// CopyFile over any file at `to`, through RetryWhileHeld (logged with `to`).
bool CopyFileRetrying(const std::wstring& from, const std::wstring& to);
// ShellExecute "open" of `program` by its full path, with `parameters`, in
// `folder` (empty: none), through RetryWhileHeld: a scanner may hold an exe
// just written. Answers ShellExecute's last result (above 32: started).
INT_PTR StartProgramRetrying(const std::wstring& program, const std::wstring& parameters,
                             const std::wstring& folder);

// How a retry's wait spends one slice of at most `ms` milliseconds. False
// when the wait must end at once (the thread was asked to quit).
using FileRetryPause = bool (*)(DWORD ms);
// The pause of every wait from now on, registered once at the start by the
// layer that owns the windows; without one (null) a wait sleeps its slices.
// The slices are at most 50 ms: FileRetriesAbandoned() is looked at between them.
void SetFileRetryPause(FileRetryPause pause);

// Set when the program is closing (the window's close): waits end and no
// step is retried any more, so the close stays prompt. Any thread.
std::atomic<bool>& FileRetriesAbandoned();
