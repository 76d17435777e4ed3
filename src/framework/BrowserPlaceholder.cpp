/*
 * Registers a window class with default behaviour under the placeholder's name; an already
 * existing class counts as success, and a failure is tried again on the next call.
 */
#include "framework/BrowserPlaceholder.h"

#include <windows.h>

bool RegisterBrowserPlaceholderClass()
{
    static bool registered = false;
    if (registered) return true;
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = ::DefWindowProcW;
    wc.hInstance = ::GetModuleHandleW(nullptr);
    wc.lpszClassName = L"" BROWSER_PLACEHOLDER_CLASS;
    registered = ::RegisterClassExW(&wc) != 0 || ::GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
    return registered;
}
