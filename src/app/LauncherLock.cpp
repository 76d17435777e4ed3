/*
 * A process-wide claim is made by creating a named mutex and judging the error code it leaves. A
 * launcher that finds the name taken can then poll for the other one's window and raise it.
 */
#include "app/LauncherLock.h"

#include <string>

#include "app/VarnelDlg.h"
#include "install/InstallNames.h"

namespace {

constexpr DWORD kWindowPollMs = 100;

std::wstring LockName()
{
    return std::wstring(L"Global\\") + kGamesFolderName + L"." + kInstallFolderName + L".launcher";
}

}  // namespace

LauncherLock::LauncherLock()
    : m_mutex(CreateMutexW(nullptr, FALSE, LockName().c_str())), m_held(true)
{
    // A mutex made by another user's elevated launcher may deny us access.
    DWORD error = GetLastError();
    // A valid handle to an existing mutex and a refused one both mean another launcher was first.
    if (m_mutex.IsValid() ? error == ERROR_ALREADY_EXISTS : error == ERROR_ACCESS_DENIED)
        m_held = false;
}

bool BringRunningLauncherToFront(DWORD waitMs)
{
    for (DWORD waited = 0;; waited += kWindowPollMs) {
        HWND window = FindWindowW(CVarnelDlg::kWindowClass, CVarnelDlg::kWindowTitle);
        if (window) {
            if (IsIconic(window)) ShowWindow(window, SW_RESTORE);
            SetForegroundWindow(window);
            return true;
        }
        // Tested after the search, so a wait of 0 still looks once and 3000 looks 31 times.
        if (waited >= waitMs) return false;
        Sleep(kWindowPollMs);
    }
}
