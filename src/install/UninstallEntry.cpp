#include "install/UninstallEntry.h"

#include <windows.h>

#include "framework/Paths.h"
#include "framework/RegKey.h"
#include "install/HandOverFile.h"
#include "install/InstallNames.h"

namespace {

void SetStringValue(HKEY key, const char* name, const std::string& value)
{
    RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                   static_cast<DWORD>(value.size() + 1));  // the terminating zero counts
}

std::string UninstallCommand(const std::string& installDir)
{
    return installDir + "game\\" + UninstallerFileName() + " " + kUninstallArguments;
}

}  // namespace

std::string UninstallEntryName() { return std::string(kInstallFolderName) + "Uninstall"; }

std::string UninstallerFileName() { return UninstallEntryName() + ".exe"; }

std::string HandOverFileName() { return UninstallEntryName() + "Config"; }

std::string HandedOverInstallFolder(const std::string& folder)
{
    std::string installFolder = ReadHandOverFile(folder + "\\" + HandOverFileName());
    if (installFolder.empty() || !PathExists(installFolder) ||
        !EndsWith(installFolder, kInstallFolderName))
        return std::string();
    return installFolder;
}

std::string RegisteredInstallFolder()
{
    CRegKey key;
    if (key.Open(HKEY_LOCAL_MACHINE, kUninstallKeyPath, KEY_READ | KEY_WOW64_32KEY) !=
        ERROR_SUCCESS)
        return std::string();
    char command[MAX_PATH + 64];
    DWORD type = 0, size = sizeof command - 1;
    if (RegQueryValueExA(key, "UninstallString", nullptr, &type, reinterpret_cast<BYTE*>(command),
                         &size) != ERROR_SUCCESS ||
        type != REG_SZ)
        return std::string();
    command[size] = '\0';  // a stored string need not end with its zero
    std::string text(command);
    const std::string tail = UninstallCommand("");
    if (text.size() <= tail.size() || !EndsWith(text, tail)) return std::string();
    std::string folder = text.substr(0, text.size() - tail.size() - 1);  // without its "\"
    if (text[folder.size()] != '\\' || !EndsWith(folder, kInstallFolderName) ||
        !PathExists(folder))
        return std::string();
    return folder;
}

void WriteUninstallEntry(const std::string& installDir)
{
    CRegKey key;
    if (key.Create(HKEY_LOCAL_MACHINE, kUninstallKeyPath, KEY_ALL_ACCESS | KEY_WOW64_32KEY) !=
        ERROR_SUCCESS)
        return;
    SetStringValue(key, "DisplayName", kGameName);
    SetStringValue(key, "UninstallString", UninstallCommand(installDir));
}

void RemoveUninstallEntry()
{
    RegDeleteKeyExA(HKEY_LOCAL_MACHINE, kUninstallKeyPath, KEY_WOW64_32KEY, 0);
}
