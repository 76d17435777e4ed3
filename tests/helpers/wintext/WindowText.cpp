// Window inspector for end-to-end tests: finds a top-level window by its
// title and prints what its controls show, or sends it a command or a key.
//
//   wintext --title TITLE [--wait SECONDS] [--command ID] [--key VK] [--close 1]
//
// Output (UTF-8): first "window<TAB>x,y,w,h<TAB>minimised (0/1)" (screen), then one line per
// child: id, class, visible (0/1), enabled (0/1), "x,y,w,h" in the window's
// client coordinates, and the text. --command posts WM_COMMAND with the id
// as a click would; --key posts a key press to the focused control of the
// window's thread, where the dialog manager sees it; --close posts WM_CLOSE,
// as the title bar's close button would, and ends at once, printing nothing
// (a closing window's controls are not asked). Exit code 1 when no
// window of that title appeared within the wait (default 10 s).
#include <windows.h>

#include "encoding/Utf8.h"

#include <cstdio>
#include <string>

namespace {

std::wstring TextOf(HWND window)
{
    wchar_t text[1024] = {};
    // WM_GETTEXT reaches controls of other processes, unlike GetWindowText.
    SendMessageTimeoutW(window, WM_GETTEXT, 1024, reinterpret_cast<LPARAM>(text), SMTO_ABORTIFHUNG,
                        2000, nullptr);
    return text;
}

struct Found {
    std::wstring title;
    HWND window = nullptr;
};

BOOL CALLBACK MatchTitle(HWND window, LPARAM param)
{
    auto* found = reinterpret_cast<Found*>(param);
    if (IsWindowVisible(window) && TextOf(window) == found->title) {
        found->window = window;
        return FALSE;
    }
    return TRUE;
}

BOOL CALLBACK PrintChild(HWND child, LPARAM param)
{
    HWND parent = reinterpret_cast<HWND>(param);
    if (GetParent(child) != parent) return TRUE;  // direct children only
    RECT r;
    GetWindowRect(child, &r);
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
    wchar_t cls[128] = {};
    GetClassNameW(child, cls, 128);
    std::printf("%d\t%s\t%d\t%d\t%ld,%ld,%ld,%ld\t%s\n", GetDlgCtrlID(child), Utf16ToUtf8(cls).c_str(),
                IsWindowVisible(child) ? 1 : 0, IsWindowEnabled(child) ? 1 : 0, r.left, r.top,
                r.right - r.left, r.bottom - r.top, Utf16ToUtf8(TextOf(child)).c_str());
    return TRUE;
}

void PostKey(HWND window, UINT key)
{
    GUITHREADINFO info = {};
    info.cbSize = sizeof info;
    HWND target = window;
    if (GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &info) && info.hwndFocus)
        target = info.hwndFocus;
    PostMessageW(target, WM_KEYDOWN, key, 1);
    PostMessageW(target, WM_KEYUP, key, 0xC0000001);
}

}  // namespace

int wmain(int argc, wchar_t** argv)
{
    Found found;
    int waitSeconds = 10, command = -1, key = -1;
    bool close = false;
    for (int i = 1; i + 1 < argc; i += 2) {
        std::wstring arg = argv[i];
        if (arg == L"--title")
            found.title = argv[i + 1];
        else if (arg == L"--wait")
            waitSeconds = _wtoi(argv[i + 1]);
        else if (arg == L"--command")
            command = _wtoi(argv[i + 1]);
        else if (arg == L"--key")
            key = _wtoi(argv[i + 1]);
        else if (arg == L"--close")
            close = _wtoi(argv[i + 1]) != 0;
    }
    DWORD start = GetTickCount();
    while (!found.window) {
        EnumWindows(MatchTitle, reinterpret_cast<LPARAM>(&found));
        if (found.window) break;
        if (GetTickCount() - start > DWORD(waitSeconds) * 1000) return 1;
        Sleep(100);
    }
    if (command >= 0) PostMessageW(found.window, WM_COMMAND, MAKEWPARAM(command, BN_CLICKED), 0);
    if (key >= 0) PostKey(found.window, static_cast<UINT>(key));
    if (close) return PostMessageW(found.window, WM_CLOSE, 0, 0) ? 0 : 2;
    RECT r;
    GetWindowRect(found.window, &r);
    std::printf("window\t%ld,%ld,%ld,%ld\t%d\n", r.left, r.top, r.right - r.left, r.bottom - r.top,
                IsIconic(found.window) ? 1 : 0);
    EnumChildWindows(found.window, PrintChild, reinterpret_cast<LPARAM>(found.window));
    return 0;
}
