// skin_demo.exe: opens the skinned window from the real resources (bars at
// 40 and 70 percent) until its close button is pressed.
#include <windows.h>
#include <commctrl.h>

#include "SkinDemoDlg.h"
#include "framework/WinApp.h"

class CSkinDemoApp : public CWinApp {
public:
    BOOL InitInstance() override
    {
        ::InitCommonControls();
        CSkinDemoDlg dlg;
        m_pMainWnd = &dlg;
        dlg.DoModal();
        return FALSE;
    }
};

CSkinDemoApp theApp;

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE previous, LPWSTR cmdLine, int cmdShow)
{
    return AfxWinMain(instance, previous, cmdLine, cmdShow);
}
