// The uninstaller: stage A (the installed copy) asks, copies itself into a
// fresh folder in the temp folder and starts that copy; stage B (the temp copy) removes the
// install folder and the shortcuts, and the uninstall entry once the folder
// is gone.
#include "app/VarnelDlg.h"

#include <sddl.h>

#include <cstdio>
#include <memory>

#include "framework/FileRetry.h"
#include "framework/Paths.h"
#include "framework/UnfollowedFile.h"
#include "install/FolderRemoval.h"
#include "install/HandOverFile.h"
#include "install/InstallLocation.h"
#include "install/InstallNames.h"
#include "install/InstalledRelease.h"
#include "install/RunningGame.h"
#include "install/ShellShortcuts.h"
#include "install/UninstallEntry.h"
#include "texts/MessageBox.h"
#include "texts/UserTexts.h"

namespace {

constexpr int kRemovalAttempts = 10;
constexpr DWORD kRemovalRetryMs = 300;
constexpr DWORD kFreshFolderAttempts = 100;

// A folder path as Windows compares it: the long form of each level (the
// temp folder often comes in its 8.3 form), no final "\".
std::wstring ComparableFolder(std::wstring path)
{
    std::wstring longPath(kLongPathLimit, L'\0');
    DWORD length = GetLongPathNameW(path.c_str(), &longPath[0], kLongPathLimit);
    if (length > 0 && length < kLongPathLimit) path.assign(longPath, 0, length);
    while (path.size() > 3 && path.back() == L'\\') path.pop_back();
    return path;
}

// Folder names are compared without regard to case, as Windows does.
bool IsSameFolder(const std::wstring& a, const std::wstring& b)
{
    return lstrcmpiW(ComparableFolder(a).c_str(), ComparableFolder(b).c_str()) == 0;
}

void ShowCopyError(const std::wstring& self, const std::wstring& tempCopy, DWORD error)
{
    std::wstring text =
        FormatUserText(kCopyFailedFormat, self.c_str(), tempCopy.c_str(), static_cast<int>(error));
    ShowTaskModalBox(text.c_str(), kCaptionError, MB_ICONERROR);
}

// The temp copy's folder: "<uninstaller name>.<number>" in the temp folder.
std::wstring TempCopyFolderStem() { return UninstallEntryName() + L"."; }

// Administrators and SYSTEM only, nothing inherited from the user's temp
// folder: between stage A's writes and stage B's start no process of the
// user (unelevated) can swap the copy or the hand-over file.
constexpr wchar_t kAdministratorsOnly[] = L"D:P(A;OICI;FA;;;BA)(A;OICI;FA;;;SY)";

// A folder made now under `parent` (ends with "\"), that no other process
// can have prepared: CreateDirectory fails on any name that exists. Empty
// when none could be made (the cause in GetLastError).
std::wstring MakeFreshTempCopyFolder(const std::wstring& parent)
{
    SECURITY_ATTRIBUTES security = {sizeof security, nullptr, FALSE};
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(
            kAdministratorsOnly, SDDL_REVISION_1, &security.lpSecurityDescriptor, nullptr))
        return std::wstring();
    std::unique_ptr<void, decltype(&LocalFree)> descriptor(security.lpSecurityDescriptor,
                                                          &LocalFree);
    DWORD seed = GetTickCount() ^ (GetCurrentProcessId() << 16);
    for (DWORD attempt = 0; attempt < kFreshFolderAttempts; ++attempt) {
        std::wstring folder = parent + TempCopyFolderStem() + std::to_wstring(seed + attempt);
        if (CreateDirectoryW(LongPathForm(folder).c_str(), &security)) return folder;
        if (GetLastError() != ERROR_ALREADY_EXISTS) return std::wstring();
    }
    return std::wstring();
}

// Copies the program into a folder of its own, made now in the temp folder:
// nothing another process left in the temp folder (a DLL, a prepared copy)
// lies beside the copy. The copy's folder, or empty after the copy-error box.
std::wstring PlaceTempCopy(const std::wstring& self, const std::wstring& tempFolder)
{
    std::wstring folder = MakeFreshTempCopyFolder(tempFolder);
    DWORD error = GetLastError();
    std::wstring tempCopy = (folder.empty() ? tempFolder + TempCopyFolderStem() : folder) + L"\\" +
                            UninstallerFileName();
    if (!folder.empty() && CopyFileRetrying(self, tempCopy)) return folder;
    if (!folder.empty()) error = GetLastError();
    ShowCopyError(self, tempCopy, error);
    return std::wstring();
}

}  // namespace

void CVarnelDlg::RunUninstall()
{
    if (IsGameRunning()) {
        m_runEnd = "uninstall refused: the game is running";
        ShowMessageBox(kGameRunning, kCaptionUninstallFailed, MB_OK);
        return;
    }
    if (ResumeFromTempCopy()) {
        bool removed = RemoveInstallFolder();
        RemoveDesktopLoginShortcut();
        RemoveStartMenuLoginShortcut();
        RemoveStartMenuUninstallShortcut();
        m_runEnd = removed ? "uninstall stage B: the game removed"
                           : "uninstall stage B: files remain";
        if (removed) {
            RemoveUninstallEntry();
            ForgetInstalledRelease();
            ShowMessageBox(kUninstallDone, kCaptionUninstaller, MB_OK);
        } else {
            // The entry stays and points at an uninstaller again, so the
            // user can run it once the files are free.
            RestoreUninstaller();
            ShowMessageBox(kUninstallFilesRemain, kCaptionUninstaller, MB_OK | MB_ICONWARNING);
        }
        return;
    }
    // Only a clear OK removes anything; a box that could not be shown does not.
    m_runEnd = "uninstall stage A: cancelled by the player";
    if (ShowMessageBox(kUninstallConfirm, kCaptionUninstaller, MB_OKCANCEL) != IDOK) return;
    bool handedOver = RelaunchFromTemp();
    m_runEnd = handedOver ? "uninstall stage A: handed over to the temp copy"
                          : "uninstall stage A: the temp copy could not be started";
    if (!handedOver) ShowMessageBox(kUninstallNotStarted, kCaptionUninstaller, MB_OK);
}

bool CVarnelDlg::ResumeFromTempCopy()
{
    std::wstring programFolder = OwnProgramPath();
    std::wstring tempFolder = TempFolderPath();
    if (programFolder.empty() || tempFolder.empty()) return false;
    if (!CutAtLastBackslash(programFolder)) return false;
    OutputDebugStringW(
        (L"longTmpFilePath=" + tempFolder + L", processFilePath=" + programFolder).c_str());
    // Stage B runs from a folder of its own directly in the temp folder.
    std::wstring parent = programFolder;
    if (!CutAtLastBackslash(parent) || !IsSameFolder(parent, tempFolder) ||
        programFolder.compare(parent.size() + 1, TempCopyFolderStem().size(),
                              TempCopyFolderStem()) != 0)
        return false;
    // The tree to remove is the one the uninstall entry names; a hand-over
    // file that names another is no stage B's.
    std::wstring installFolder = HandedOverInstallFolder(programFolder);
    std::wstring registered = RegisteredInstallFolder();
    if (installFolder.empty() || registered.empty() || !IsSameFolder(installFolder, registered))
        return false;
    m_installDir = registered;
    return true;
}

bool CVarnelDlg::RelaunchFromTemp()
{
    std::wstring self = OwnProgramPath();
    std::wstring tempFolder = TempFolderPath();
    if (self.empty() || tempFolder.empty()) return false;
    std::wstring copyFolder = PlaceTempCopy(self, tempFolder);
    if (copyFolder.empty()) return false;
    std::wstring tempCopy = copyFolder + L"\\" + UninstallerFileName();
    std::wstring installFolder = self;  // ...\brisk-kesto\game\brisk-kestoUninstall.exe
    if (!CutAtLastBackslash(installFolder) || !CutAtLastBackslash(installFolder)) return false;
    if (!EndsWith(installFolder, kInstallFolderName)) return false;
    if (!WriteHandOverFile(copyFolder + L"\\" + HandOverFileName(), installFolder)) return false;
    SetCurrentDirectoryW(copyFolder.c_str());
    // By its full path: a bare name is looked up in this program's own folder
    // first, which would start the installed copy again instead of the temp one.
    return StartProgramRetrying(tempCopy, kUninstallArguments, std::wstring()) > 32;
}

bool CVarnelDlg::RemoveInstallFolder()
{
    // The tree is reached through its parent, held and checked as well: every
    // level below is opened through the handle of the one above it, so no
    // path can lead elsewhere while it is removed.
    std::wstring parent = m_installDir;
    if (!CutAtLastBackslash(parent)) return false;
    std::wstring name = m_installDir.substr(parent.size() + 1);
    CHeldFolder heldParent;
    if (CHeldFolder::Hold(parent, heldParent, FolderUse::Remove) != FolderReach::Held) return false;
    // Stage A may still be ending while its file in the game folder is in
    // use (Windows refuses to delete a running program's file): try again.
    bool removed = DeleteFolderTree(heldParent, name);
    for (int attempt = 1;
         !removed && attempt < kRemovalAttempts && HoldsPlainFolder(heldParent, name); ++attempt) {
        Sleep(kRemovalRetryMs);
        removed = DeleteFolderTree(heldParent, name);
    }
    if (EndsWith(parent, kGamesFolderName) && heldParent.IsEmpty()) heldParent.Remove();
    return removed;
}

void CVarnelDlg::RestoreUninstaller()
{
    std::wstring gameFolder = m_installDir + L"\\game\\";
    std::wstring uninstaller = gameFolder + UninstallerFileName();
    std::wstring self = OwnProgramPath();
    if (self.empty() || IsLinkByName(m_installDir) || PathExists(uninstaller) ||
        !EnsureFolderExists(gameFolder))
        return;
    CopyFileRetrying(self, uninstaller);
}
