// The uninstaller: stage A (the uninstaller in its own folder, which only
// administrators can change) asks, copies itself into a fresh folder of its
// own in the temp folder and starts that copy; stage B (the temp copy)
// removes the shortcuts, the install folder, the uninstaller's folder and
// last the uninstall entry, so a removal cut short can be run again.
#include "app/VarnelDlg.h"

#include <cstdio>

#include "app/BuiltInAddresses.h"
#include "platform/FileRetry.h"
#include "platform/Paths.h"
#include "platform/ProtectedFolder.h"
#include "platform/UnfollowedFile.h"
#include "install/FolderRemoval.h"
#include "install/HandOverFile.h"
#include "install/InstallLocation.h"
#include "install/InstallNames.h"
#include "install/InstalledRelease.h"
#include "install/RunningGame.h"
#include "install/ShellShortcuts.h"
#include "install/UninstallEntry.h"
#include "encoding/Utf8.h"
#include "texts/MessageBox.h"
#include "texts/UserTexts.h"

namespace {

constexpr int kRemovalAttempts = 10;
constexpr DWORD kRemovalRetryMs = 300;
constexpr DWORD kFreshFolderAttempts = 100;
constexpr DWORD kTestPauseStepMs = 100;
constexpr DWORD kTestPauseLimitMs = 120000;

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

// The test build's seam: at `point` the program waits while the file
// VARNEL_TEST_PAUSE_FILE exists (two minutes at most), so a test can act on
// the temp copy's folder at that moment. Nothing in the shipping exe.
void PauseForTest(const char* point)
{
    if (TestSetting(TestSettingName::PauseAt) != point) return;
    std::wstring file;
    if (!Utf8ToUtf16(TestSetting(TestSettingName::PauseFile), file) || file.empty()) return;
    for (DWORD waited = 0; PathExists(file) && waited < kTestPauseLimitMs;
         waited += kTestPauseStepMs)
        Sleep(kTestPauseStepMs);
}

// A folder made now under `parent` (ends with "\"), administrators only,
// that no other process can have prepared: the making fails on any name
// that exists. Empty when none could be made (the cause in GetLastError).
std::wstring MakeFreshTempCopyFolder(const std::wstring& parent)
{
    DWORD seed = GetTickCount() ^ (GetCurrentProcessId() << 16);
    for (DWORD attempt = 0; attempt < kFreshFolderAttempts; ++attempt) {
        std::wstring folder = parent + TempCopyFolderStem() + std::to_wstring(seed + attempt);
        if (CreateProtectedFolder(folder, FolderReaders::AdministratorsOnly)) return folder;
        if (GetLastError() != ERROR_ALREADY_EXISTS) return std::wstring();
    }
    return std::wstring();
}

// Copies the program into a folder of its own, made now in the temp folder
// and held in `held` (nobody can rename it while the copy and the hand-over
// file are written and stage B is started): nothing another process left in
// the temp folder lies beside the copy. The temp folder is the user's, who
// may swap any name in it until it is held, so the folder held is checked
// before the copy is written. The copy's folder, or empty after the
// copy-error box.
std::wstring PlaceTempCopy(const std::wstring& self, const std::wstring& tempFolder,
                           CFileHandle& held)
{
    std::wstring folder = MakeFreshTempCopyFolder(tempFolder);
    DWORD error = GetLastError();
    if (!folder.empty()) {
        PauseForTest("temp-folder-made");
        held = HoldProtectedFolder(folder);
        error = GetLastError();
        PauseForTest("temp-folder-held");
    }
    std::wstring tempCopy = (folder.empty() ? tempFolder + TempCopyFolderStem() : folder) + L"\\" +
                            UninstallerFileName();
    if (held.IsValid() && CopyIntoProtectedFolder(self, tempCopy)) return folder;
    if (held.IsValid()) error = GetLastError();
    ShowCopyError(self, tempCopy, error);
    return std::wstring();
}

// Deletes the folder `name` of the held `parent`, again while a program that
// is ending still holds a file in it (Windows refuses to delete a running
// program's file: stage A's). True when nothing of that name is left.
bool DeleteFolderTreeRetrying(const CHeldFolder& parent, const std::wstring& name)
{
    bool removed = DeleteFolderTree(parent, name);
    for (int attempt = 1;
         !removed && attempt < kRemovalAttempts && HoldsPlainFolder(parent, name); ++attempt) {
        Sleep(kRemovalRetryMs);
        removed = DeleteFolderTree(parent, name);
    }
    return removed || parent.ChildAttributes(name) == INVALID_FILE_ATTRIBUTES;
}

// Removes the tree at the full path `folder`, reached through its parent,
// held and checked: every level below is opened through the handle of the
// one above it, so no path can lead elsewhere while it is removed. The
// parent goes too when it is the games folder, left empty. A missing parent
// is a tree already gone.
bool RemoveTreeThroughParent(const std::wstring& folder)
{
    std::wstring parent = folder;
    if (!CutAtLastBackslash(parent)) return false;
    std::wstring name = folder.substr(parent.size() + 1);
    CHeldFolder heldParent;
    FolderReach reach = CHeldFolder::Hold(parent, heldParent, FolderUse::Remove);
    if (reach == FolderReach::Missing) return true;
    if (reach != FolderReach::Held) return false;
    bool removed = DeleteFolderTreeRetrying(heldParent, name);
    if (EndsWith(parent, kGamesFolderName) && heldParent.IsEmpty()) heldParent.Remove();
    return removed;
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
        RemoveTheGame();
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

void CVarnelDlg::RemoveTheGame()
{
    // An entry of the earlier layout names an uninstaller inside the tree:
    // the uninstaller is placed in its own folder and the entry rewritten
    // first, so an entry that survives a cut keeps naming a working one.
    if (IsEarlierEntryLayout() && PlaceProtectedUninstaller())
        ::WriteUninstallEntry(m_installDir + L"\\");
    RemoveDesktopLoginShortcut();
    RemoveStartMenuLoginShortcut();
    RemoveStartMenuUninstallShortcut();
    bool removed = RemoveInstallFolder() && RemoveUninstallerFolder();
    m_runEnd = removed ? "uninstall stage B: the game removed" : "uninstall stage B: files remain";
    if (!removed) {
        // The entry and the uninstaller stay, so the user can run it again
        // once the files are free.
        ShowMessageBox(kUninstallFilesRemain, kCaptionUninstaller, MB_OK | MB_ICONWARNING);
        return;
    }
    ForgetInstalledRelease();
    RemoveUninstallEntry();  // last: everything it points to is gone
    ShowMessageBox(kUninstallDone, kCaptionUninstaller, MB_OK);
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
    // Held and checked before the hand-over file is read: a folder the user
    // could have changed or swapped is no stage B's.
    CFileHandle held = HoldProtectedFolder(programFolder);
    if (!held.IsValid()) return false;
    // The tree to remove is the one the uninstall entry names; a hand-over
    // file that names another is no stage B's.
    std::wstring installFolder = HandedOverInstallFolder(programFolder);
    std::wstring registered = RegisteredInstallFolder();
    if (installFolder.empty() || registered.empty() || !IsSameFolder(installFolder, registered))
        return false;
    m_installDir = registered;
    m_heldCopyFolder = std::move(held);
    return true;
}

bool CVarnelDlg::RelaunchFromTemp()
{
    std::wstring self = OwnProgramPath();
    std::wstring tempFolder = TempFolderPath();
    if (self.empty() || tempFolder.empty()) return false;
    CFileHandle held;  // the copy's folder, until stage B has been started
    std::wstring copyFolder = PlaceTempCopy(self, tempFolder, held);
    if (copyFolder.empty()) return false;
    // The game the entry names, whichever copy of the program asks: the
    // install folder may be gone in part or whole after a removal cut short.
    std::wstring installFolder = RegisteredInstallFolder();
    if (installFolder.empty()) return false;
    if (!WriteHandOverFile(copyFolder + L"\\" + HandOverFileName(), installFolder)) return false;
    SetCurrentDirectoryW(copyFolder.c_str());
    // By its full path: a bare name is looked up in this program's own folder
    // first, which would start the installed copy again instead of the temp one.
    std::wstring tempCopy = copyFolder + L"\\" + UninstallerFileName();
    return StartProgramRetrying(tempCopy, kUninstallArguments, std::wstring()) > 32;
}

bool CVarnelDlg::RemoveInstallFolder() { return RemoveTreeThroughParent(m_installDir); }

bool CVarnelDlg::RemoveUninstallerFolder()
{
    std::wstring folder = UninstallerFolder();
    if (folder.find(L'\\') == std::wstring::npos) return true;  // no Program Files: none there
    // Stage A, the uninstaller there, may still be ending.
    return RemoveTreeThroughParent(folder);
}
