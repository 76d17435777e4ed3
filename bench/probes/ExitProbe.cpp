// Probe: what ending a shown top-level window costs in this process, with
// plain Win32 calls and none of ours: hiding it (SetWindowPos with
// SWP_HIDEWINDOW, as a modal loop's end used to do) and destroying it, and
// destroying it while still shown. Each for a plain popup window of the
// skin's size and for one that hosts the web-browser control (through the
// system's ATL host window, "AtlAxWin", on a blank page): whether the time
// a window takes to go is the page control's or the window system's.
// Usage: exit_probe [repeats, default 3]. Prints one line per operation.
#include <windows.h>

#include <cstdio>
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "ProbeTiming.h"

namespace {

constexpr int kWidth = 945;
constexpr int kHeight = 707;

using AtlAxWinInitProc = BOOL(WINAPI*)();

void PumpFor(double ms)
{
    double until = ProbeNow() + ms;
    MSG msg;
    while (ProbeNow() < until) {
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        Sleep(5);
    }
}

HWND ShowProbeWindow(bool withControl)
{
    HWND window = CreateWindowExW(0, L"ExitProbe", L"exit probe", WS_POPUP | WS_CLIPCHILDREN, 100,
                                  100, kWidth, kHeight, nullptr, nullptr, GetModuleHandleW(nullptr),
                                  nullptr);
    if (window && withControl &&
        !CreateWindowExW(0, L"AtlAxWin", L"about:blank", WS_CHILD | WS_VISIBLE, 10, 10, 600, 400,
                         window, nullptr, GetModuleHandleW(nullptr), nullptr)) {
        DestroyWindow(window);
        return nullptr;
    }
    ShowWindow(window, SW_SHOWNORMAL);
    UpdateWindow(window);
    PumpFor(500);  // shown, painted, the page loaded
    return window;
}

double Timed(void (*step)(HWND), HWND window)
{
    double start = ProbeNow();
    step(window);
    return ProbeNow() - start;
}

void Hide(HWND window)
{
    SetWindowPos(window, nullptr, 0, 0, 0, 0,
                 SWP_HIDEWINDOW | SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE | SWP_NOZORDER);
}

void Destroy(HWND window) { DestroyWindow(window); }

void Probe(const char* what, bool withControl, bool hideFirst, int repeats)
{
    std::vector<double> hides, destroys;
    for (int i = 0; i < repeats; ++i) {
        HWND window = ShowProbeWindow(withControl);
        if (window == nullptr) {
            std::printf("%s: could not be made\n", what);
            return;
        }
        if (hideFirst) hides.push_back(Timed(Hide, window));
        destroys.push_back(Timed(Destroy, window));
        PumpFor(100);
    }
    char label[96];
    std::snprintf(label, sizeof label, "%s: hide", what);
    ReportTimes(label, hides, 56);
    std::snprintf(label, sizeof label, "%s: destroy%s", what, hideFirst ? " after hide" : " shown");
    ReportTimes(label, destroys, 56);
}

}  // namespace

int main(int argc, char** argv)
{
    int repeats = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    OleInitialize(nullptr);
    WNDCLASSW wc = {};
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH));
    wc.lpszClassName = L"ExitProbe";
    RegisterClassW(&wc);
    bool control = false;
    if (HMODULE atl = LoadLibraryW(L"atl.dll")) {
        auto init = reinterpret_cast<AtlAxWinInitProc>(
            reinterpret_cast<void*>(GetProcAddress(atl, "AtlAxWinInit")));
        control = init != nullptr && init();
    }
    Probe("plain window", false, true, repeats);
    Probe("plain window", false, false, repeats);
    if (!control) {
        std::printf("web-browser control: the ATL host window is not available\n");
        return 0;
    }
    Probe("window with the web-browser control", true, true, repeats);
    Probe("window with the web-browser control", true, false, repeats);
    return 0;
}
