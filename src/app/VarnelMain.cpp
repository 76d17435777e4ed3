// Process entry of the launcher: picks the run mode from the command line.
#include <windows.h>

#include "RunMode.h"
#include "VarnelDlg.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR commandLineTail, int)
{
    // The uninstaller runs on a controller whose window is never created.
    if (IsUninstallCommandLine(commandLineTail)) {
        CVarnelDlg uninstaller;
        uninstaller.RunUninstall();
    }
    return 0;
}
