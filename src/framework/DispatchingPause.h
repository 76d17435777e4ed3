// The file door's retry waits on a window thread: the thread's messages are
// dispatched meanwhile, so its windows keep painting and take their clicks.
#pragma once

#include <windows.h>

// Waits up to `ms` milliseconds for a message to this thread and dispatches
// every one that came. False when the thread was asked to quit: the request
// is put back for the loop that owns it.
bool PauseDispatching(DWORD ms);

// Makes PauseDispatching the pause of every file retry's wait
// (SetFileRetryPause); AfxWinMain does so before InitInstance.
void DispatchDuringFileRetries();
