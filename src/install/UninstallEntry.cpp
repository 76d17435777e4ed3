#include "install/UninstallEntry.h"

#include <windows.h>
#include <shlobj.h>

#include "platform/Paths.h"
#include "platform/RegKey.h"
#include "install/HandOverFile.h"
#include "install/InstallNames.h"
#include "install/ShellShortcuts.h"
#include "install/UninstallEntryDetails.h"

namespace {

constexpr wchar_t kUninstallStringValue[] = L"UninstallString";
constexpr wchar_t kInstallLocationValue[] = L"InstallLocation";

// Quoted: Program Files holds a blank, and an unquoted command would be
// looked for at "C:\Program.exe" first.
std::wstring UninstallCommand() { return L"\"" + UninstallerPath() + L"\" " + kUninstallArguments; }

// The earlier layout's command: "<installDir>game\<uninstaller> uninstall".
std::wstring EarlierUninstallCommand(const std::wstring& installDir)
{
    return installDir + L"game\\" + UninstallerFileName() + L" " + kUninstallArguments;
}

// A REG_SZ value of `key`; false when it is missing or of another type.
bool ReadStringValue(HKEY key, const wchar_t* name, std::wstring& value)
{
    DWORD type = 0, size = 0;
    if (RegQueryValueExW(key, name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS ||
        type != REG_SZ)
        return false;
    // One character more than the reported bytes fill: 5 bytes give room for 3 characters (6
    // bytes), and 0 bytes still give one, so text[0] exists.
    std::wstring text(size / sizeof(wchar_t) + 1, L'\0');
    if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&text[0]), &size) !=
            ERROR_SUCCESS ||
        type != REG_SZ)
        return false;
    // The second query has set size to the bytes really read.
    text.resize(size / sizeof(wchar_t));
    // A stored string need not end with its zero.
    while (!text.empty() && text.back() == L'\0') text.pop_back();
    value = text;
    return true;
}

bool OpenEntry(CRegKey& key)
{
    return key.Open(HKEY_LOCAL_MACHINE, kUninstallKeyPath, KEY_READ | KEY_WOW64_32KEY) ==
           ERROR_SUCCESS;
}

// "X:\..." or "\\server\share\...", ending with "brisk-kesto".
bool IsInstallFolderPath(const std::wstring& folder)
{
    bool full = (folder.size() > 3 && folder[1] == L':' && folder[2] == L'\\') ||
                folder.compare(0, 2, L"\\\\") == 0;
    return full && EndsWith(folder, std::wstring(L"\\") + kInstallFolderName);
}

std::wstring FolderOfEarlierCommand(const std::wstring& command)
{
    const std::wstring tail = EarlierUninstallCommand(L"");
    if (command.size() <= tail.size() || !EndsWith(command, tail)) return std::wstring();
    std::wstring folder = command.substr(0, command.size() - tail.size());
    if (folder.back() != L'\\') return std::wstring();
    folder.pop_back();
    return folder;
}

}  // namespace

std::wstring UninstallEntryName() { return std::wstring(kInstallFolderName) + L"Uninstall"; }

std::wstring UninstallerFileName() { return UninstallEntryName() + L".exe"; }

std::wstring HandOverFileName() { return UninstallEntryName() + L"Config"; }

std::wstring UninstallerFolder()
{
    std::wstring programFiles = ShellFolderSeam()(CSIDL_PROGRAM_FILES);
    if (programFiles.empty()) return programFiles;
    while (programFiles.size() > 3 && programFiles.back() == L'\\') programFiles.pop_back();
    return JoinPath(JoinPath(programFiles, kGamesFolderName), kInstallFolderName);
}

std::wstring UninstallerPath()
{
    std::wstring folder = UninstallerFolder();
    return folder.empty() ? folder : folder + L"\\" + UninstallerFileName();
}

std::wstring HandedOverInstallFolder(const std::wstring& folder)
{
    std::wstring installFolder = ReadHandOverFile(folder + L"\\" + HandOverFileName());
    return IsInstallFolderPath(installFolder) ? installFolder : std::wstring();
}

std::wstring RegisteredInstallFolder()
{
    CRegKey key;
    if (!OpenEntry(key)) return std::wstring();
    std::wstring folder, command;
    if (ReadStringValue(key, kInstallLocationValue, folder)) {
        while (folder.size() > 3 && folder.back() == L'\\') folder.pop_back();
    } else if (ReadStringValue(key, kUninstallStringValue, command)) {
        folder = FolderOfEarlierCommand(command);
    }
    return IsInstallFolderPath(folder) ? folder : std::wstring();
}

bool IsEarlierEntryLayout()
{
    CRegKey key;
    std::wstring value;
    return OpenEntry(key) && !ReadStringValue(key, kInstallLocationValue, value) &&
           ReadStringValue(key, kUninstallStringValue, value);
}

bool WriteUninstallEntry(const std::wstring& installDir, unsigned long long unpackedBytes)
{
    if (UninstallerPath().empty()) return false;
    CRegKey key;
    if (key.Create(HKEY_LOCAL_MACHINE, kUninstallKeyPath, KEY_ALL_ACCESS | KEY_WOW64_32KEY) !=
        ERROR_SUCCESS)
        return false;
    // The folder first: an entry whose command names the new place always
    // says where the game is.
    return SetRegistryString(key, L"DisplayName", kGameName) &&
           SetRegistryString(key, kInstallLocationValue, installDir) &&
           SetRegistryString(key, kUninstallStringValue, UninstallCommand()) &&
           WriteUninstallEntryDetails(key, UninstallerPath(), unpackedBytes);
}

void RemoveUninstallEntry()
{
    RegDeleteKeyExW(HKEY_LOCAL_MACHINE, kUninstallKeyPath, KEY_WOW64_32KEY, 0);
}
