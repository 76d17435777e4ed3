#include "install/UninstallEntry.h"

#include <windows.h>

#include "framework/Paths.h"
#include "framework/RegKey.h"
#include "install/HandOverFile.h"
#include "install/InstallNames.h"
#include "install/UninstallEntryDetails.h"

namespace {

void SetStringValue(HKEY key, const wchar_t* name, const std::wstring& value)
{
    // The size in bytes, the terminating zero counted.
    RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                   static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
}

std::wstring UninstallerPath(const std::wstring& installDir)
{
    return installDir + L"game\\" + UninstallerFileName();
}

std::wstring UninstallCommand(const std::wstring& installDir)
{
    return UninstallerPath(installDir) + L" " + kUninstallArguments;
}

// A REG_SZ value of `key`; false when it is missing or of another type.
bool ReadStringValue(HKEY key, const wchar_t* name, std::wstring& value)
{
    DWORD type = 0, size = 0;
    if (RegQueryValueExW(key, name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS ||
        type != REG_SZ)
        return false;
    std::wstring text(size / sizeof(wchar_t) + 1, L'\0');
    if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&text[0]), &size) !=
            ERROR_SUCCESS ||
        type != REG_SZ)
        return false;
    text.resize(size / sizeof(wchar_t));
    // A stored string need not end with its zero.
    while (!text.empty() && text.back() == L'\0') text.pop_back();
    value = text;
    return true;
}

}  // namespace

std::wstring UninstallEntryName() { return std::wstring(kInstallFolderName) + L"Uninstall"; }

std::wstring UninstallerFileName() { return UninstallEntryName() + L".exe"; }

std::wstring HandOverFileName() { return UninstallEntryName() + L"Config"; }

std::wstring HandedOverInstallFolder(const std::wstring& folder)
{
    std::wstring installFolder = ReadHandOverFile(folder + L"\\" + HandOverFileName());
    if (installFolder.empty() || !PathExists(installFolder) ||
        !EndsWith(installFolder, kInstallFolderName))
        return std::wstring();
    return installFolder;
}

std::wstring RegisteredInstallFolder()
{
    CRegKey key;
    if (key.Open(HKEY_LOCAL_MACHINE, kUninstallKeyPath, KEY_READ | KEY_WOW64_32KEY) !=
        ERROR_SUCCESS)
        return std::wstring();
    std::wstring text;
    if (!ReadStringValue(key, L"UninstallString", text)) return std::wstring();
    const std::wstring tail = UninstallCommand(L"");
    if (text.size() <= tail.size() || !EndsWith(text, tail)) return std::wstring();
    std::wstring folder = text.substr(0, text.size() - tail.size() - 1);  // without its "\"
    if (text[folder.size()] != L'\\' || !EndsWith(folder, kInstallFolderName) ||
        !PathExists(folder))
        return std::wstring();
    return folder;
}

void WriteUninstallEntry(const std::wstring& installDir, unsigned long long unpackedBytes)
{
    CRegKey key;
    if (key.Create(HKEY_LOCAL_MACHINE, kUninstallKeyPath, KEY_ALL_ACCESS | KEY_WOW64_32KEY) !=
        ERROR_SUCCESS)
        return;
    SetStringValue(key, L"DisplayName", kGameName);
    SetStringValue(key, L"UninstallString", UninstallCommand(installDir));
    WriteUninstallEntryDetails(key, UninstallerPath(installDir), installDir, unpackedBytes);
}

void RemoveUninstallEntry()
{
    RegDeleteKeyExW(HKEY_LOCAL_MACHINE, kUninstallKeyPath, KEY_WOW64_32KEY, 0);
}
