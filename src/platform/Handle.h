// Owners of kernel handles. The API answers "no handle" in two ways: null
// for threads, processes, mutexes, events and file mappings, and
// INVALID_HANDLE_VALUE for CreateFile and CreateToolhelp32Snapshot. CHandle
// and CFileHandle start at their API's value, cannot be copied, and close in
// their destructor through a Close() that is safe to call twice; the
// destructor keeps GetLastError as it was, so a caller's failure cause
// survives the cleanup of its locals.
#pragma once

#include <windows.h>

#include <utility>

struct NullMeansNoHandle {
    static HANDLE None() { return nullptr; }
};

struct InvalidValueMeansNoHandle {
    static HANDLE None() { return INVALID_HANDLE_VALUE; }
};

template <class Flavour>
class CHandleOwner {
public:
    CHandleOwner() = default;
    explicit CHandleOwner(HANDLE handle) : m_handle(handle) {}
    ~CHandleOwner()
    {
        DWORD error = ::GetLastError();
        Close();
        ::SetLastError(error);
    }
    CHandleOwner(const CHandleOwner&) = delete;
    CHandleOwner& operator=(const CHandleOwner&) = delete;
    CHandleOwner(CHandleOwner&& other) noexcept : m_handle(other.Detach()) {}
    CHandleOwner& operator=(CHandleOwner&& other) noexcept
    {
        if (this != &other) Attach(other.Detach());
        return *this;
    }

    HANDLE Get() const { return m_handle; }
    operator HANDLE() const { return m_handle; }
    bool IsValid() const { return m_handle != Flavour::None(); }

    // Takes ownership of `handle`; a handle held before is closed.
    void Attach(HANDLE handle)
    {
        Close();
        m_handle = handle;
    }
    // Gives up ownership: the caller closes the handle.
    HANDLE Detach() { return std::exchange(m_handle, Flavour::None()); }
    // TRUE when nothing was held or the handle closed; the owner is empty
    // afterwards either way.
    BOOL Close()
    {
        if (!IsValid()) return TRUE;
        return ::CloseHandle(Detach());
    }

private:
    HANDLE m_handle = Flavour::None();
};

// Threads, processes, mutexes, events, file mappings: null means none.
using CHandle = CHandleOwner<NullMeansNoHandle>;
// Files and snapshots: INVALID_HANDLE_VALUE means none.
using CFileHandle = CHandleOwner<InvalidValueMeansNoHandle>;

// The two handles CreateProcess returns, closed together.
struct CProcessHandles {
    CHandle process;
    CHandle thread;
    // Takes ownership of both handles in `info`.
    void Attach(const PROCESS_INFORMATION& info)
    {
        process.Attach(info.hProcess);
        thread.Attach(info.hThread);
    }
};
