// The desktop's shell for tests under Wine, whose explorer registers no shell
// window: a hidden window made the shell window (SetShellWindow, as a
// desktop shell does at logon), in a process of the session's user, started
// from outside the program as the player's shell is. (Wine gives it an
// administrator's token, as it gives every program.)
//   desktop_shell.exe SECONDS
// Prints "shell <process id>" once its window is the shell window (or
// "refused <error>" and ends with 1), then ends after SECONDS (at most six
// hours) or when its window is closed.
#include <windows.h>

#include <cstdio>
#include <cstdlib>

// Exported by user32 for desktop shells; no SDK header declares it.
extern "C" BOOL WINAPI SetShellWindow(HWND window);

namespace {

constexpr unsigned long kLongestSeconds = 6 * 3600;

LRESULT CALLBACK ShellProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_TIMER || message == WM_CLOSE) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace

int main(int argc, char** argv)
{
    unsigned long seconds = argc == 2 ? std::strtoul(argv[1], nullptr, 10) : 0;
    if (seconds == 0 || seconds > kLongestSeconds) {
        std::fprintf(stderr, "usage: desktop_shell.exe SECONDS (1 to %lu)\n", kLongestSeconds);
        return 2;
    }
    WNDCLASSW shellClass = {};
    shellClass.lpfnWndProc = ShellProc;
    shellClass.hInstance = GetModuleHandleW(nullptr);
    shellClass.lpszClassName = L"Progman";
    RegisterClassW(&shellClass);
    HWND window = CreateWindowExW(WS_EX_TOOLWINDOW, L"Progman", L"Program Manager", WS_POPUP, 0, 0,
                                  0, 0, nullptr, nullptr, shellClass.hInstance, nullptr);
    if (!window || !SetShellWindow(window)) {
        std::printf("refused %lu\n", GetLastError());
        return 1;
    }
    std::printf("shell %lu\n", GetCurrentProcessId());
    std::fflush(stdout);
    SetTimer(window, 1, seconds * 1000, nullptr);
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) DispatchMessageW(&message);
    DestroyWindow(window);
    return 0;
}
