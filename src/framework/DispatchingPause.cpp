#include "framework/DispatchingPause.h"

#include "platform/FileRetry.h"

bool PauseDispatching(DWORD ms)
{
    if (MsgWaitForMultipleObjects(0, nullptr, FALSE, ms, QS_ALLINPUT) != WAIT_OBJECT_0)
        return true;
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            PostQuitMessage(static_cast<int>(msg.wParam));
            return false;
        }
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    return true;
}

void DispatchDuringFileRetries() { SetFileRetryPause(&PauseDispatching); }
