#include "app/VarnelApp.h"

#include <windows.h>
#include <commctrl.h>

#include <string>

#include "app/LauncherLock.h"
#include "app/RunMode.h"
#include "app/VarnelDlg.h"
#include "encoding/TextConversion.h"
#include "support/CrashReport.h"
#include "support/RunLog.h"
#include "texts/MessageBox.h"
#include "texts/UserTexts.h"
#include "web/OccManager.h"

CVarnelApp theApp;

namespace {

// How the run ended and the last box it showed, when there was one.
std::wstring RunEndLine(const std::string& how, const std::wstring& lastBox)
{
    std::wstring line = WideFromAnsi(how.empty() ? "the window ended" : how);
    return lastBox.empty() ? line : line + L", last box \"" + lastBox + L"\"";
}

}  // namespace

BOOL CVarnelApp::InitInstance()
{
    InitCommonControls();
    CWinApp::InitInstance();
    AfxEnableControlContainer();  // dialogs may host the web-browser control
    SetRegistryKey(L"应用程序向导生成的本地应用程序");
    const bool uninstall = IsUninstallCommandLine(m_lpCmdLine);
    RunLog runLog(uninstall ? "uninstall" : "launch");  // outlives the window and its threads
    InstallCrashReport(runLog.Folder(), runLog.Stem());
    std::string how;
    {
        CVarnelDlg dlg;
        m_pMainWnd = &dlg;
        if (uninstall) {
            dlg.RunUninstall();  // the window is never created
        } else {
            LauncherLock lock;  // held until the dialog has ended and been torn down
            // The lock taken but no window to raise: another user's launcher, or
            // a program squatting on the name. Say so rather than end silently.
            if (lock.Held())
                dlg.DoModal();
            else if (!BringRunningLauncherToFront())
                ShowTaskModalBox(kLauncherElsewhere, kCaptionWarning, MB_ICONWARNING);
            else
                how = "another launcher runs: brought to the front";
        }
        m_pMainWnd = nullptr;
        if (how.empty()) how = dlg.RunEnd();
    }
    runLog.End(RunEndLine(how, LastBoxText()));
    return FALSE;
}
