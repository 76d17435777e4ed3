// The hand-over to the installed game's own launcher.
#include "app/VarnelDlg.h"

#include "app/LauncherParameters.h"
#include "framework/FileRetry.h"
#include "framework/Paths.h"
#include "framework/UnfollowedFile.h"
#include "install/InstallNames.h"
#include "log/LogWriter.h"
#include "texts/MessageBox.h"
#include "texts/UserTexts.h"

namespace {

bool IsExistingFile(const std::string& path)
{
    DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace

bool CVarnelDlg::StartGameLauncher(const std::string& installFolder, const std::string& parameters)
{
    // Always by its full path: Windows looks a bare name up in this
    // program's own folder first and then along the search path, where a
    // stray Launcher.exe would run with our administrator rights.
    std::string launcher = installFolder + kLauncherName;
    if (!IsExistingFile(launcher)) {
        WriteLog(LOG_ERROR, "No game launcher at " + launcher);
        return false;
    }
    INT_PTR shellResult = StartProgramRetrying(launcher, parameters, installFolder);
    if (shellResult > 32) return true;
    WriteLog(LOG_ERROR, "The game launcher could not be started (" + std::to_string(shellResult) +
                            ") : " + launcher);
    return false;
}

void CVarnelDlg::HandOffToLauncher()
{
    std::string startFolder = CurrentFolderPath();
    std::string parameters = BuildLauncherParameters(startFolder, m_webPage.GetCompletedUrl());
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
