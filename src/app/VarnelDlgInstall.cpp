// Installation steps: the install thread's body, the uninstaller copy, the
// shortcuts and the uninstall entry the controller writes afterwards.
#include <windows.h>
#include <shlobj.h>

#include "InstallNames.h"
#include "ProgramPaths.h"
#include "ShellShortcuts.h"
#include "VarnelDlg.h"

namespace {

// Creates the start-menu group folder of a shortcut path and announces it
// when it is new.
void MakeGroupFolder(const std::string& shortcutPath)
{
    std::string group = shortcutPath.substr(0, shortcutPath.rfind('\\'));
    if (CreateDirectoryA(group.c_str(), nullptr))
        SHChangeNotify(SHCNE_MKDIR, SHCNF_PATHA, group.c_str(), nullptr);
}

void SetStringValue(HKEY key, const char* name, const std::string& value)
{
    RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                   static_cast<DWORD>(value.size() + 1));  // the terminating zero counts
}

}  // namespace

std::string CVarnelDlg::UninstallEntryName()
{
    return std::string(kInstallFolderName) + "Uninstall";
}

DWORD WINAPI CVarnelDlg::InstallThreadProc(LPVOID param)
{
    CVarnelDlg* dlg = static_cast<CVarnelDlg*>(param);
    bool folderMade = !dlg->PrepareInstallFolder().empty();  // reports its own failure
    bool installed = folderMade && dlg->FinishPackageInstall();
    // A failed install places nothing that points at it (no uninstaller, no
    // shortcuts); the timer then writes no uninstall entry and hands nothing over.
    if (installed) {
        dlg->PlaceUninstaller();
        dlg->AddStartMenuLoginShortcut(kLauncherName);
        dlg->AddStartMenuUninstallShortcut(UninstallEntryName() + ".exe");
        dlg->AddDesktopLoginShortcut(kLauncherName);
    }
    if (!folderMade) dlg->m_bInstallFailureReported.store(TRUE, std::memory_order_relaxed);
    (installed ? dlg->m_bInstallDone : dlg->m_bInstallFailed).store(TRUE, std::memory_order_release);
    dlg->PromptTick();  // the timer acts on the outcome at once, not a period later
    return 1;
}

void CVarnelDlg::PlaceUninstaller()
{
    std::string self = OwnProgramPath();
    if (self.empty()) return;
    std::string gameFolder = m_installDir + "game\\";
    CopyFileA(self.c_str(), (gameFolder + UninstallEntryName() + ".exe").c_str(), FALSE);
    CreateShortcut(gameFolder + "卸载" + kGameName + ".lnk", gameFolder,
                   UninstallEntryName() + ".exe", kUninstallArguments);
}

void CVarnelDlg::AddStartMenuLoginShortcut(const std::string& targetName)
{
    std::string path = StartMenuLoginShortcutPath();
    if (path.empty()) return;
    MakeGroupFolder(path);
    CreateShortcut(path, m_installDir, targetName, std::string());
}

void CVarnelDlg::AddStartMenuUninstallShortcut(const std::string& targetName)
{
    std::string path = StartMenuUninstallShortcutPath();
    if (path.empty()) return;
    MakeGroupFolder(path);
    CreateShortcut(path, m_installDir + "game\\", targetName, kUninstallArguments);
}

void CVarnelDlg::AddDesktopLoginShortcut(const std::string& targetName)
{
    std::string path = DesktopLoginShortcutPath();
    if (path.empty()) return;
    CreateShortcut(path, m_installDir, targetName, std::string());
}

void CVarnelDlg::WriteUninstallEntry()
{
    HKEY key = nullptr;
    if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, kUninstallKeyPath, 0, nullptr,
                        REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS | KEY_WOW64_32KEY, nullptr, &key,
                        nullptr) != ERROR_SUCCESS)
        return;
    SetStringValue(key, "DisplayName", kGameName);
    SetStringValue(key, "UninstallString",
                   m_installDir + "game\\" + UninstallEntryName() + ".exe " + kUninstallArguments);
    RegCloseKey(key);
}
