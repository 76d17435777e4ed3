#include "platform/FileRetry.h"

#include <shellapi.h>

#include <set>

#include "platform/CriticalSection.h"
#include "platform/Paths.h"
#include "log/LogWriter.h"

std::atomic<bool>& FileRetriesAbandoned()
{
    static std::atomic<bool> abandoned{false};
    return abandoned;
}

namespace {

constexpr DWORD kStopPollMs = 50;

// Files that refused every retry, by their path in lower case; any thread.
class GivenUpFiles {
public:
    bool Contains(const std::wstring& path)
    {
        ScopedLock held(m_lock);
        return m_paths.count(Key(path)) != 0;
    }
    void Add(const std::wstring& path)
    {
        ScopedLock held(m_lock);
        m_paths.insert(Key(path));
    }

private:
    static std::wstring Key(std::wstring path)
    {
        if (!path.empty()) CharLowerBuffW(&path[0], static_cast<DWORD>(path.size()));
        return path;
    }
    CriticalSection m_lock;
    std::set<std::wstring> m_paths;
};

GivenUpFiles& GivenUp()
{
    static GivenUpFiles files;
    return files;
}

// Access denied by a read-only mark: no scanner's doing, so no wait helps.
bool WorthRetrying(DWORD error, const std::wstring& path)
{
    if (error == ERROR_SHARING_VIOLATION) return true;
    return error == ERROR_ACCESS_DENIED && !IsReadOnlyByName(path);
}

// ShellExecute's answer as a file step's: true when the program started;
// else a held file's error is left in GetLastError as a file step's would be.
bool ShellStarted(INT_PTR shellResult)
{
    if (shellResult > 32) return true;
    if (shellResult == SE_ERR_ACCESSDENIED) SetLastError(ERROR_ACCESS_DENIED);
    if (shellResult == SE_ERR_SHARE) SetLastError(ERROR_SHARING_VIOLATION);
    return false;
}

std::atomic<FileRetryPause>& RegisteredPause()
{
    static std::atomic<FileRetryPause> pause{nullptr};
    return pause;
}

// Waits `ms` milliseconds in slices of the registered pause; false as soon
// as the retries are abandoned (looked at every 50 ms) or the pause ends
// the wait.
bool PauseInSlices(DWORD ms)
{
    DWORD start = GetTickCount();
    for (;;) {
        if (FileRetriesAbandoned()) return false;
        DWORD elapsed = GetTickCount() - start;
        if (elapsed >= ms) return true;
        DWORD slice = ms - elapsed < kStopPollMs ? ms - elapsed : kStopPollMs;
        FileRetryPause pause = RegisteredPause();
        if (pause == nullptr)
            Sleep(slice);
        else if (!pause(slice))
            return false;
    }
}

}  // namespace

void SetFileRetryPause(FileRetryPause pause) { RegisteredPause() = pause; }

bool RetryWhileHeld(const wchar_t* what, const std::wstring& path,
                    const std::function<bool()>& step)
{
    bool done = step();
    DWORD error = done ? ERROR_SUCCESS : GetLastError();
    const int retries = GivenUp().Contains(path) ? 0 : kFileRetryPolicy.retries;
    int retry = 0;
    for (; !done && retry < retries && WorthRetrying(error, path); ++retry) {
        WriteLog(LOG_WARNING, L"File held (error " + std::to_wstring(error) + L"), " + what +
                                  L" retry " + std::to_wstring(retry + 1) + L" of " +
                                  std::to_wstring(retries) + L" : " + path);
        if (!PauseInSlices(kFileRetryPolicy.delayMs)) break;
        done = step();
        error = done ? ERROR_SUCCESS : GetLastError();
    }
    if (!done && retries > 0 && retry == retries && WorthRetrying(error, path)) {
        GivenUp().Add(path);
        WriteLog(LOG_ERROR, L"File still held (error " + std::to_wstring(error) + L"), " + what +
                                L" given up : " + path);
    }
    SetLastError(error);
    return done;
}

bool DeleteFileRetrying(const std::wstring& path)
{
    return RetryWhileHeld(L"delete", path, [&path] { return DeleteFileW(LongPathForm(path).c_str()) != FALSE; });
}

bool CopyFileRetrying(const std::wstring& from, const std::wstring& to)
{
    return RetryWhileHeld(L"copy", to, [&] { return CopyFileW(LongPathForm(from).c_str(), LongPathForm(to).c_str(), FALSE); });
}

INT_PTR StartProgramRetrying(const std::wstring& program, const std::wstring& parameters,
                             const std::wstring& folder)
{
    INT_PTR result = 0;
    RetryWhileHeld(L"start", program, [&] {
        result = reinterpret_cast<INT_PTR>(
            ShellExecuteW(nullptr, L"open", program.c_str(), parameters.c_str(),
                          folder.empty() ? nullptr : folder.c_str(), SW_SHOW));
        return ShellStarted(result);
    });
    return result;
}

