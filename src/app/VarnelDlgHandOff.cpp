// The hand-over to the installed game's own launcher.
#include "app/VarnelDlg.h"

#include <vector>

#include "app/LauncherParameters.h"
#include "framework/FileRetry.h"
#include "framework/Handle.h"
#include "framework/Paths.h"
#include "framework/UnfollowedFile.h"
#include "install/InstallNames.h"
#include "log/LogWriter.h"
#include "texts/MessageBox.h"
#include "texts/UserTexts.h"
#include "log/TextConversion.h"

namespace {

bool IsExistingFile(const std::wstring& path)
{
    DWORD attributes = GetFileAttributesW(LongPathForm(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// The text the shell gave the launcher before: its path quoted, a blank,
// the parameters.
std::wstring LauncherCommandLine(const std::wstring& launcher, const std::wstring& parameters)
{
    return L"\"" + launcher + L"\" " + parameters;
}

}  // namespace

bool CVarnelDlg::StartGameLauncher(const std::wstring& installFolder,
                                   const std::wstring& parameters)
{
    // Always by its full path: Windows looks a bare name up in this
    // program's own folder first and then along the search path, where a
    // stray Launcher.exe would run with our administrator rights.
    std::wstring launcher = installFolder + kLauncherName;
    if (!IsExistingFile(launcher)) {
        WriteLog(LOG_ERROR, L"No game launcher at " + launcher);
        return false;
    }
    std::wstring text = LauncherCommandLine(launcher, parameters);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_SHOW;
    PROCESS_INFORMATION started{};
    // A scanner may hold the exe just written: the start is retried.
    bool ok = RetryWhileHeld(L"start", launcher, [&] {
        std::vector<wchar_t> commandLine(text.begin(), text.end());  // CreateProcess may write to it
        commandLine.push_back(L'\0');
        return CreateProcessW(launcher.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0,
                              nullptr, installFolder.c_str(), &startup, &started) != FALSE;
    });
    if (ok) {
        CHandle process(started.hProcess);
        CHandle thread(started.hThread);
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
    if (StartGameLauncher(m_installDir, parameters)) {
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
