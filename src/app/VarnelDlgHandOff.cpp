// The hand-over to the installed game's own launcher.
#include "app/VarnelDlg.h"

#include "app/LauncherParameters.h"
#include "app/UnelevatedStart.h"
#include "platform/FileRetry.h"
#include "platform/Paths.h"
#include "platform/UnfollowedFile.h"
#include "install/InstallNames.h"
#include "log/LogWriter.h"
#include "texts/MessageBox.h"
#include "texts/UserTexts.h"
#include "encoding/TextConversion.h"

namespace {

// The text the shell gave the launcher before: its path quoted, a blank,
// the parameters.
std::wstring LauncherCommandLine(const std::wstring& launcher, const std::wstring& parameters)
{
    return L"\"" + launcher + L"\" " + parameters;
}

std::wstring WhyNoDesktopUser(const DesktopUserToken& user)
{
    if (user.shellProcess == 0) return L"no desktop shell to start it as the player";
    return L"the desktop shell's token was refused (shell process " +
           std::to_wstring(user.shellProcess) + L", error " + std::to_wstring(user.error) + L")";
}

}  // namespace

bool CVarnelDlg::StartGameLauncher(const std::wstring& installFolder,
                                   const std::wstring& parameters)
{
    // Always by its full path: Windows looks a bare name up in this
    // program's own folder first and then along the search path, where a
    // stray Launcher.exe would run with our administrator rights.
    std::wstring launcher = installFolder + kLauncherName;
    if (!IsFileAt(launcher)) {
        WriteLog(LOG_ERROR, L"No game launcher at " + launcher);
        return false;
    }
    // As the player, never as administrator: the install folder is writable
    // by any user. The shell's token with CreateProcessWithTokenW rather than
    // a ShellExecute through the shell's own window: it takes our exact
    // command line and folder, and it answers whether the program started
    // and why not, so a scanner's hold is retried and a failure reported.
    DesktopUserToken user = TakeDesktopUserToken();
    if (!user.token.IsValid()) {
        WriteLog(LOG_ERROR, L"Game launcher not started: " + WhyNoDesktopUser(user));
        return false;
    }
    std::wstring text = LauncherCommandLine(launcher, parameters);
    // A scanner may hold the exe just written: the start is retried.
    if (RetryWhileHeld(L"start", launcher,
                       [&] { return StartWithToken(user.token, launcher, text, installFolder); })) {
        WriteLog(LOG_NORMAL, L"Game launcher started as the desktop's user (shell process " +
                                 std::to_wstring(user.shellProcess) + L")");
        return true;
    }
    WriteLog(LOG_ERROR, L"The game launcher could not be started (" +
                            std::to_wstring(GetLastError()) + L") : " + launcher);
    return false;
}

void CVarnelDlg::HandOffToLauncher()
{
    std::wstring startFolder = CurrentFolderPath();
    std::wstring parameters =
        BuildLauncherParameters(startFolder, WideFromAnsi(m_webPage.GetCompletedUrl()));
    bool started = StartGameLauncher(m_installDir, parameters);
    m_webPage.ClearCompletedUrl();  // the player's session: passed on, no longer ours to hold
    if (started) {
        m_runEnd = "handed off to the game's launcher";
        if (m_pTask) RemoveOwnFileRetrying(JoinPath(startFolder, m_pTask->fileName));
    } else if (!FileRetriesAbandoned()) {  // closed during a retry: nobody to tell
        // The verified package stays: the next start installs it again
        // without downloading.
        m_runEnd = "the game's launcher did not start";
        ShowTaskModalBox(kLauncherNotStarted, kCaptionWarning, MB_ICONWARNING);
    }
    PostQuitMessage(1);
    EndDialog(IDCANCEL);
}
