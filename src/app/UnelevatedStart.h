// Starting a program as the player rather than as administrator. The program
// runs elevated, and the game's launcher lies in a folder any user can
// write: started with our token it would run whatever was put there with
// administrator rights. It is started with the token of the desktop's shell
// process instead, the unelevated token of the user logged on to the desktop.
#pragma once

#include <windows.h>

#include <string>

#include "platform/Handle.h"

// The desktop user's token, ready to start a program with.
struct DesktopUserToken {
    CHandle token;  // invalid when there is none
    DWORD shellProcess = 0;  // the shell's process id; 0: no shell window
    DWORD error = 0;  // why the token was refused
};

// The primary token of the process that owns the desktop's shell window
// (GetShellWindow). No shell window (another shell, or none running) or a
// token the system refuses leaves it invalid: then nothing may be started.
DesktopUserToken TakeDesktopUserToken();

// CreateProcessWithTokenW of `program` (a full path) with `commandLine`
// exactly as given, in `folder`, shown; the handles it returns are closed.
// Leaves the failure's cause in GetLastError.
bool StartWithToken(HANDLE token, const std::wstring& program, const std::wstring& commandLine,
                    const std::wstring& folder);
