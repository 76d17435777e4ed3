// The install thread and its steps: the install folder, the unpacking of the
// package, the uninstaller copy, the shortcuts, and the uninstall entry the
// window thread writes afterwards.
#include "app/VarnelDlg.h"
#include "app/ManifestFetch.h"

#include "download/DownloadManager.h"
#include "download/ResumeIdentity.h"
#include "framework/FileRetry.h"
#include "framework/Paths.h"
#include "install/InstallLocation.h"
#include "install/InstallNames.h"
#include "install/PackageExtraction.h"
#include "install/InstalledRelease.h"
#include "install/ShellShortcuts.h"
#include "install/UninstallEntry.h"
#include "log/LogWriter.h"
#include "texts/MessageBox.h"
#include "texts/UserTexts.h"

std::wstring CVarnelDlg::PickInstallDrive() { return ChooseInstallDrive(InstallDriveQueries()); }

std::wstring CVarnelDlg::BuildInstallFolder()
{
    return PickInstallDrive() + kGamesFolderName + L"\\" + kInstallFolderName + L"\\";
}

std::wstring CVarnelDlg::PrepareInstallFolder()
{
    std::wstring path = BuildInstallFolder();
    m_installDir = path;
    // A link would send the elevated install's files wherever it points.
    if (HasLinkedLevel(path)) {
        WriteLog(LOG_ERROR, L"Install folder or its parent is a link : " + path);
        return std::wstring();  // the install-failure box follows
    }
    if (EnsureFolderExists(path)) {
        SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
        return path;
    }
    DWORD error = GetLastError();
    ShowMessageBox(
        FormatUserText(kFolderNotMadeFormat, path.c_str(), static_cast<unsigned>(error)).c_str(),
        kCaptionException, MB_OK);
    m_bInstallFailureReported.store(TRUE, std::memory_order_relaxed);
    return std::wstring();
}

bool CVarnelDlg::FinishPackageInstall()
{
    if (m_pTask == nullptr) return false;
    // A close stops the extraction between entries; the next start, finding
    // the package, unpacks it again over what was written. The package is
    // unpacked through the handle it was checked through, then let go.
    bool extracted =
        ExtractOpenArchive(m_checkedPackage, m_installDir, &g_manifestAbandoned, &m_unpackedBytes);
    m_checkedPackage.Close();
    // The download is over either way; a failed install keeps the package,
    // which the next start checks and installs without the resume table.
    if (m_pDownloadManager != nullptr) m_pDownloadManager->StopUnits();
    DeleteResumeFiles();
    return extracted;
}

DWORD WINAPI CVarnelDlg::InstallThreadProc(LPVOID param)
{
    CVarnelDlg* dlg = static_cast<CVarnelDlg*>(param);
    bool folderMade = !dlg->PrepareInstallFolder().empty();
    bool installed = folderMade && dlg->FinishPackageInstall();
    // A failed install places nothing that points at it (no uninstaller, no
    // shortcuts); the timer then writes no uninstall entry and hands nothing over.
    if (installed) dlg->PlaceInstallPointers();
    (installed ? dlg->m_bInstallDone : dlg->m_bInstallFailed)
        .store(TRUE, std::memory_order_release);
    dlg->PromptTick();  // the timer acts on the outcome at once, not a period later
    return 1;
}

void CVarnelDlg::PlaceInstallPointers()
{
    using Step = void (*)(CVarnelDlg&);
    // The entry first: a close between steps never leaves a shortcut to a
    // game the installed programs list lacks. After a close nothing more is
    // placed; the next start installs again and places all.
    // clang-format off
    const Step steps[] = {
        [](CVarnelDlg& dlg) { dlg.WriteUninstallEntry(); },
        [](CVarnelDlg& dlg) { dlg.RecordRelease(); },
        [](CVarnelDlg& dlg) { dlg.PlaceUninstaller(); },
        [](CVarnelDlg& dlg) { dlg.AddStartMenuLoginShortcut(kLauncherName); },
        [](CVarnelDlg& dlg) { dlg.AddStartMenuUninstallShortcut(UninstallerFileName()); },
        [](CVarnelDlg& dlg) { dlg.AddDesktopLoginShortcut(kLauncherName); },
    };
    // clang-format on
    for (Step step : steps) {
        if (g_manifestAbandoned) return;
        step(*this);
    }
}

void CVarnelDlg::PlaceUninstaller()
{
    std::wstring self = OwnProgramPath();
    if (self.empty()) return;
    std::wstring gameFolder = m_installDir + L"game\\";
    CopyFileRetrying(self, gameFolder + UninstallerFileName());
    CreateShortcut(gameFolder + kUninstallShortcutVerb + kGameName + L".lnk", gameFolder,
                   UninstallerFileName(), kUninstallArguments);
}

void CVarnelDlg::AddStartMenuLoginShortcut(const std::wstring& targetName)
{
    std::wstring path = StartMenuLoginShortcutPath();
    if (path.empty()) return;
    MakeShortcutGroup(path);
    CreateShortcut(path, m_installDir, targetName, std::wstring());
}

void CVarnelDlg::AddStartMenuUninstallShortcut(const std::wstring& targetName)
{
    std::wstring path = StartMenuUninstallShortcutPath();
    if (path.empty()) return;
    MakeShortcutGroup(path);
    CreateShortcut(path, m_installDir + L"game\\", targetName, kUninstallArguments);
}

void CVarnelDlg::AddDesktopLoginShortcut(const std::wstring& targetName)
{
    std::wstring path = DesktopLoginShortcutPath();
    if (path.empty()) return;
    CreateShortcut(path, m_installDir, targetName, std::wstring());
}

void CVarnelDlg::WriteUninstallEntry() { ::WriteUninstallEntry(m_installDir, m_unpackedBytes); }

void CVarnelDlg::RecordRelease()
{
    if (m_pReleaseStatement == nullptr) return;  // an unsigned release has no number
    if (!RecordInstalledRelease(m_pReleaseStatement->release))
        WriteLog(LOG_WARNING, "Installed release number could not be recorded");
}
