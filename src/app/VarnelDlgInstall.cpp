// The install thread and its steps: the install folder, the unpacking of the
// package, the uninstaller copy in its own folder, the shortcuts, and last
// the uninstall entry.
#include "app/VarnelDlg.h"
#include "app/ManifestFetch.h"
#include "app/StreamedInstall.h"

#include "download/DownloadManager.h"
#include "download/ResumeIdentity.h"
#include "platform/FileRetry.h"
#include "platform/Paths.h"
#include "platform/ProtectedFolder.h"
#include "platform/UnfollowedFile.h"
#include "install/FolderRemoval.h"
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
        std::wstring folder = path;
        CutAtLastBackslash(folder);
        OwnFolder made = HoldOwnFolder(folder, false, FILE_WRITE_ATTRIBUTES);
        if (made.held.IsValid()) MakePlain(made.held);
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
        m_bStreamedUnpacked ||
        ExtractOpenArchive(m_checkedPackage, m_installDir, &g_manifestAbandoned, &m_unpackedBytes);
    m_checkedPackage.Close();
    // The download is over either way; a failed install keeps the package,
    // which the next start checks and installs without the resume table.
    if (m_pDownloadManager != nullptr) m_pDownloadManager->StopUnits();
    DeleteResumeFiles();
    return extracted;
}

bool CVarnelDlg::AwaitStreamedPackage(bool folderMade)
{
    StreamedInstall& streamed = *m_pStreamed;
    m_bStreamedUnpacked = false;
    // Unchecked bytes go only where nothing of an earlier install can be
    // overwritten, and where removing the folder removes all of them.
    bool fresh = folderMade && !streamed.ChecksChunks() && IsFolderEmpty(m_installDir);
    if (folderMade && (streamed.ChecksChunks() || fresh)) {
        WriteLog(LOG_NORMAL, streamed.ChecksChunks()
                                 ? "Unpacking as the package arrives, each chunk checked"
                                 : "Unpacking as the package arrives, into a new install folder");
        m_bStreamedUnpacked = ExtractOpenArchive(streamed.File(), m_installDir,
                                                 &g_manifestAbandoned, &m_unpackedBytes, &streamed);
    } else if (folderMade) {
        WriteLog(LOG_NORMAL,
                 "Earlier install in the folder: unpacking once the package is checked");
    }
    streamed.LetGoOfFile();
    // A walk that ended whole had every chunk it needs: the last one is in,
    // so the check need not wait for the timer's next period.
    if (m_bStreamedUnpacked) PromptTick();
    if (streamed.WaitForVerdict()) return true;
    m_bStreamedUnpacked = false;
    std::wstring folder = m_installDir;
    while (!folder.empty() && folder.back() == L'\\') folder.pop_back();
    if (fresh && !DeleteFolderTree(folder))
        WriteLog(LOG_WARNING, L"Files of the refused package remain : " + m_installDir);
    return false;
}

DWORD WINAPI CVarnelDlg::InstallThreadProc(LPVOID param)
{
    CVarnelDlg* dlg = static_cast<CVarnelDlg*>(param);
    bool folderMade = !dlg->PrepareInstallFolder().empty();
    // A refused or stopped streamed install ends quietly: the round's end
    // tells the player.
    if (dlg->m_bStreaming && !dlg->AwaitStreamedPackage(folderMade)) return 1;
    bool installed = folderMade && dlg->FinishPackageInstall();
    // A failed install places nothing that points at it (no shortcuts, no
    // entry); the timer then shows the install-failure box and hands nothing
    // over. Failing to place a pointer fails the install the same way.
    installed = installed && dlg->PlaceInstallPointers();
    (installed ? dlg->m_bInstallDone : dlg->m_bInstallFailed)
        .store(TRUE, std::memory_order_release);
    dlg->PromptTick();  // the timer acts on the outcome at once, not a period later
    return 1;
}

bool CVarnelDlg::PlaceInstallPointers()
{
    using Step = bool (*)(CVarnelDlg&);
    // The uninstaller first and the entry last: the entry never names an
    // uninstaller that is not there. A step that fails, or a close between
    // steps, takes back the pointers already placed; the next start
    // installs again and places all.
    // clang-format off
    const Step steps[] = {
        [](CVarnelDlg& dlg) { return dlg.PlaceUninstaller(); },
        [](CVarnelDlg& dlg) { return dlg.AddStartMenuLoginShortcut(kLauncherName); },
        [](CVarnelDlg& dlg) { return dlg.AddStartMenuUninstallShortcut(UninstallerFileName()); },
        [](CVarnelDlg& dlg) { return dlg.AddDesktopLoginShortcut(kLauncherName); },
        [](CVarnelDlg& dlg) { dlg.RecordRelease(); return true; },
        [](CVarnelDlg& dlg) { return dlg.WriteUninstallEntry(); },
    };
    // clang-format on
    for (Step step : steps) {
        bool abandoned = g_manifestAbandoned;
        if (abandoned || !step(*this)) {
            TakeBackInstallPointers();
            return abandoned;  // a close is no failure to report
        }
    }
    return true;
}

namespace {

std::wstring InFolderUninstallShortcut(const std::wstring& installDir)
{
    return installDir + L"game\\" + kUninstallShortcutVerb + kGameName + L".lnk";
}

}  // namespace

void CVarnelDlg::TakeBackInstallPointers()
{
    RemoveUninstallEntry();
    RemoveOwnFile(InFolderUninstallShortcut(m_installDir));
    RemoveDesktopLoginShortcut();
    RemoveStartMenuLoginShortcut();
    RemoveStartMenuUninstallShortcut();
}

bool CVarnelDlg::PlaceUninstaller()
{
    if (!PlaceProtectedUninstaller()) {
        WriteLog(LOG_ERROR, L"Uninstaller not placed : " + UninstallerPath() + L" : error " +
                                std::to_wstring(GetLastError()));
        return false;
    }
    // The shortcut beside the game's files; a package without a game folder
    // gets none.
    if (!PathExists(m_installDir + L"game")) return true;
    return CreateShortcut(InFolderUninstallShortcut(m_installDir), UninstallerFolder() + L"\\",
                          UninstallerFileName(), kUninstallArguments);
}

bool CVarnelDlg::PlaceProtectedUninstaller()
{
    std::wstring self = OwnProgramPath();
    std::wstring folder = UninstallerFolder();
    std::wstring games = folder;
    if (self.empty() || !CutAtLastBackslash(games)) return false;
    // Both levels below Program Files are checked and held while the copy is
    // written: whoever could rename either could swap the uninstaller.
    CFileHandle heldGames =
        MakeProtectedFolder(games, FolderReaders::UsersReadAndRun, FolderMaking::ReuseChecked);
    CFileHandle held = heldGames.IsValid()
                           ? MakeProtectedFolder(folder, FolderReaders::UsersReadAndRun,
                                                 FolderMaking::ReuseChecked)
                           : CFileHandle();
    return held.IsValid() && CopyIntoProtectedFolder(self, UninstallerPath());
}

bool CVarnelDlg::AddStartMenuLoginShortcut(const std::wstring& targetName)
{
    std::wstring path = StartMenuLoginShortcutPath();
    if (path.empty()) return true;
    return MakeShortcutGroup(path) && CreateShortcut(path, m_installDir, targetName, std::wstring());
}

bool CVarnelDlg::AddStartMenuUninstallShortcut(const std::wstring& targetName)
{
    std::wstring path = StartMenuUninstallShortcutPath();
    if (path.empty()) return true;
    return MakeShortcutGroup(path) &&
           CreateShortcut(path, UninstallerFolder() + L"\\", targetName, kUninstallArguments);
}

bool CVarnelDlg::AddDesktopLoginShortcut(const std::wstring& targetName)
{
    std::wstring path = DesktopLoginShortcutPath();
    if (path.empty()) return true;
    return CreateShortcut(path, m_installDir, targetName, std::wstring());
}

bool CVarnelDlg::WriteUninstallEntry() { return ::WriteUninstallEntry(m_installDir, m_unpackedBytes); }

void CVarnelDlg::RecordRelease()
{
    if (m_pReleaseStatement == nullptr) return;  // an unsigned release has no number
    if (!RecordInstalledRelease(m_pReleaseStatement->release))
        WriteLog(LOG_WARNING, "Installed release number could not be recorded");
}
