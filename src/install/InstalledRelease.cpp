#include "install/InstalledRelease.h"

#include <windows.h>

#include "platform/RegKey.h"

namespace {

// Beside the uninstall entry's vendor name; only administrators can write
// under HKLM, so no process of the player can lower it.
constexpr wchar_t kReleaseKeyPath[] = L"SOFTWARE\\Calvorn\\brisk-kesto";
constexpr wchar_t kReleaseValueName[] = L"Release";
// Open, create and delete all pass this view, so 32-bit and 64-bit builds reach the same key.
constexpr REGSAM kView = KEY_WOW64_32KEY;

}  // namespace

uint64_t InstalledRelease()
{
    CRegKey key;
    if (key.Open(HKEY_LOCAL_MACHINE, kReleaseKeyPath, KEY_READ | kView) != ERROR_SUCCESS) return 0;
    uint64_t release = 0;
    DWORD type = 0, size = sizeof release;
    if (RegQueryValueExW(key, kReleaseValueName, nullptr, &type, reinterpret_cast<BYTE*>(&release),
                         &size) != ERROR_SUCCESS ||
        type != REG_QWORD || size != sizeof release)
        return 0;
    return release;
}

bool RecordInstalledRelease(uint64_t release)
{
    // With 7 stored, 5 and 7 return true without a write and 8 goes on.
    if (release <= InstalledRelease()) return true;
    CRegKey key;
    if (key.Create(HKEY_LOCAL_MACHINE, kReleaseKeyPath, KEY_WRITE | kView) != ERROR_SUCCESS)
        return false;
    return RegSetValueExW(key, kReleaseValueName, 0, REG_QWORD,
                          reinterpret_cast<const BYTE*>(&release),
                          sizeof release) == ERROR_SUCCESS;
}

void ForgetInstalledRelease()
{
    RegDeleteKeyExW(HKEY_LOCAL_MACHINE, kReleaseKeyPath, kView, 0);
}
