#include "app/VarnelApp.h"

#include <windows.h>
#include <commctrl.h>

#include "app/LauncherLock.h"
#include "app/RunMode.h"
#include "app/VarnelDlg.h"
#include "texts/MessageBox.h"
#include "texts/UserTexts.h"
#include "web/OccManager.h"

CVarnelApp theApp;

BOOL CVarnelApp::InitInstance()
{
    InitCommonControls();
    CWinApp::InitInstance();
    AfxEnableControlContainer();  // dialogs may host the web-browser control
    SetRegistryKey("应用程序向导生成的本地应用程序");
    CVarnelDlg dlg;
    m_pMainWnd = &dlg;
    if (IsUninstallCommandLine(m_lpCmdLine)) {
        dlg.RunUninstall();  // the window is never created
    } else {
        LauncherLock lock;  // held until the dialog has ended and been torn down
        // The lock taken but no window to raise: another user's launcher, or
        // a program squatting on the name. Say so rather than end silently.
        if (lock.Held())
            dlg.DoModal();
        else if (!BringRunningLauncherToFront())
            ShowTaskModalBox(kLauncherElsewhere, kCaptionWarning, MB_ICONWARNING);
    }
    m_pMainWnd = nullptr;
    return FALSE;
}
