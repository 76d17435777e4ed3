// The one door through which message boxes reach the screen. Every box of
// the program is shown by ShowMessageBox; tests that want to see a box
// without a watcher process replace the call behind it through the seam.
#pragma once

#include <windows.h>

#include <string>

// The call that shows a box, with MessageBoxW's parameters and answer.
using MessageBoxCall = int(WINAPI*)(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type);

// MessageBoxW unless a test has replaced it.
MessageBoxCall& MessageBoxSeam();

// The text of the last box shown (empty before the first): how a run ended
// is often the box it ended with. Any thread.
std::wstring LastBoxText();

// Shows an ownerless box; answers the button pressed (0 when the box could
// not be shown).
int ShowMessageBox(const wchar_t* text, const wchar_t* caption, UINT type);
// An ownerless, task-modal box with an OK button and `icon`.
int ShowTaskModalBox(const wchar_t* text, const wchar_t* caption, UINT icon);

// A text of UserTexts.h with its printf fields filled in (%ls for a wide
// text), however long it comes out.
std::wstring FormatUserText(const wchar_t* format, ...);
