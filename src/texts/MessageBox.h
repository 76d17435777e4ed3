// The one door through which message boxes reach the screen. Every box of
// the program is shown by ShowMessageBox; tests that want to see a box
// without a watcher process replace the call behind it through the seam.
#pragma once

#include <windows.h>

#include <string>

// The call that shows a box, with MessageBoxA's parameters and answer.
using MessageBoxCall = int(WINAPI*)(HWND owner, LPCSTR text, LPCSTR caption, UINT type);

// MessageBoxA unless a test has replaced it.
MessageBoxCall& MessageBoxSeam();

// The text of the last box shown (empty before the first): how a run ended
// is often the box it ended with. Any thread.
std::string LastBoxText();

// Shows an ownerless box; answers the button pressed (0 when the box could
// not be shown).
int ShowMessageBox(const char* text, const char* caption, UINT type);
// An ownerless, task-modal box with an OK button and `icon`.
int ShowTaskModalBox(const char* text, const char* caption, UINT icon);
