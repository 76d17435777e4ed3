// The hand-over to the installed game's own launcher.
#include "VarnelDlg.h"

#include <shellapi.h>

#include "LauncherParameters.h"
#include "PackageCheck.h"

void CVarnelDlg::HandOffToLauncher()
{
    char startFolder[MAX_PATH] = {};
    GetCurrentDirectoryA(MAX_PATH, startFolder);
    if (m_pTask) DeleteFileA(JoinPath(startFolder, m_pTask->fileName).c_str());
    std::string parameters = BuildLauncherParameters(startFolder, m_webPage.GetCompletedUrl());
    SetCurrentDirectoryA(m_installDir.c_str());
    HINSTANCE started = ShellExecuteA(nullptr, "open", "Launcher.exe", parameters.c_str(), nullptr,
                                      SW_SHOW);
    if (reinterpret_cast<INT_PTR>(started) <= 32) {
        // A second attempt through another call, with the launcher's full
        // path; never a name that came from the manifest.
        std::string command = "\"" + m_installDir + "Launcher.exe\" " + parameters;
        WinExec(command.c_str(), SW_SHOW);
    }
    PostQuitMessage(1);
    EndDialog(IDCANCEL);
}
