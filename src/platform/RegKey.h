// Owner of an open registry key: starts empty, cannot be copied, closes in
// its destructor through a Close() that is safe to call twice. The registry
// calls answer an error code (ERROR_SUCCESS when done) rather than setting
// GetLastError; the wrappers pass it on.
#pragma once

#include <windows.h>

#include <utility>

class CRegKey {
public:
    CRegKey() = default;
    ~CRegKey() { Close(); }
    CRegKey(const CRegKey&) = delete;
    CRegKey& operator=(const CRegKey&) = delete;

    HKEY Get() const { return m_key; }
    operator HKEY() const { return m_key; }
    bool IsOpen() const { return m_key != nullptr; }

    // Opens `subKey` below `parent`, creating it when missing; a key held
    // before is closed first.
    LONG Create(HKEY parent, LPCWSTR subKey, REGSAM access)
    {
        Close();
        return ::RegCreateKeyExW(parent, subKey, 0, nullptr, REG_OPTION_NON_VOLATILE, access,
                                 nullptr, &m_key, nullptr);
    }
    // Opens an existing `subKey`; ERROR_FILE_NOT_FOUND when it is missing.
    LONG Open(HKEY parent, LPCWSTR subKey, REGSAM access)
    {
        Close();
        return ::RegOpenKeyExW(parent, subKey, 0, access, &m_key);
    }
    // Takes ownership of `key`; a key held before is closed.
    void Attach(HKEY key)
    {
        Close();
        m_key = key;
    }
    HKEY Detach() { return std::exchange(m_key, nullptr); }
    LONG Close()
    {
        if (m_key == nullptr) return ERROR_SUCCESS;
        return ::RegCloseKey(Detach());
    }

private:
    HKEY m_key = nullptr;
};
