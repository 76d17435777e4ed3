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

void WriteUninstallEntry(const std::string& installDir)
{
    CRegKey key;
    if (key.Create(HKEY_LOCAL_MACHINE, kUninstallKeyPath, KEY_ALL_ACCESS | KEY_WOW64_32KEY) !=
        ERROR_SUCCESS)
        return;
    SetStringValue(key, "DisplayName", kGameName);
    SetStringValue(key, "UninstallString",
                   installDir + "game\\" + UninstallerFileName() + " " + kUninstallArguments);
}

void RemoveUninstallEntry()
{
    RegDeleteKeyExA(HKEY_LOCAL_MACHINE, kUninstallKeyPath, KEY_WOW64_32KEY, 0);
}
