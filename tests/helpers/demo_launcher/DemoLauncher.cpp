// Demo game launcher, installed as "Launcher.exe" by the demo and test
// packages. It records how it was started (full command line, working
// folder and its own file's path, UTF-8, one "key=value" line each, then the
// command line as an ANSI program reads it, in hex; every start appends its
// record) and shows a small window saying that the game
// started, which closes by itself.
//
// The record goes to %VARNEL_LAUNCHER_RECORD% if set, else to
// "LauncherStarted.txt" beside the exe. The window stays up for
// %VARNEL_LAUNCHER_SECONDS% seconds (default 3).
#include <windows.h>

#include "encoding/Utf8.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

std::wstring RecordPath()
{
    if (const wchar_t* path = _wgetenv(L"VARNEL_LAUNCHER_RECORD")) return path;
    wchar_t exe[MAX_PATH];
    DWORD n = GetModuleFileNameW(nullptr, exe, MAX_PATH);
    std::wstring folder(exe, n);
    return folder.substr(0, folder.find_last_of(L'\\') + 1) + L"LauncherStarted.txt";
}

// The bytes GetCommandLineA gives, in hex: what a launcher built for the
// ANSI code page reads.
std::string AnsiCommandLineHex()
{
    std::string hex;
    for (const char* c = GetCommandLineA(); *c; ++c) {
        char pair[3];
        std::snprintf(pair, sizeof pair, "%02x", static_cast<unsigned char>(*c));
        hex += pair;
    }
    return hex;
}

void WriteRecord()
{
    wchar_t folder[MAX_PATH] = {};
    GetCurrentDirectoryW(MAX_PATH, folder);
    wchar_t self[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    FILE* record = _wfopen(RecordPath().c_str(), L"ab");
    if (!record) return;
    std::fprintf(record, "commandline=%s\ndirectory=%s\nmodule=%s\nansicommandline=%s\n",
                 Utf16ToUtf8(GetCommandLineW()).c_str(), Utf16ToUtf8(folder).c_str(),
                 Utf16ToUtf8(self).c_str(), AnsiCommandLineHex().c_str());
    std::fclose(record);
}

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_TIMER || message == WM_CLOSE) {
        DestroyWindow(window);
        return 0;
    }
    if (message == WM_DESTROY) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

void ShowStartedWindow(HINSTANCE instance, UINT seconds)
{
    WNDCLASSW windowClass = {};
    windowClass.lpfnWndProc = WindowProc;
    windowClass.hInstance = instance;
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    windowClass.lpszClassName = L"VarnelDemoGame";
    RegisterClassW(&windowClass);
    HWND window =
        CreateWindowW(L"VarnelDemoGame", L"Quorrin", WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU,
                      CW_USEDEFAULT, CW_USEDEFAULT, 360, 140, nullptr, nullptr, instance, nullptr);
    CreateWindowW(L"STATIC", L"\x6e38\x620f\x5df2\x542f\x52a8 (the game has started)",
                  WS_CHILD | WS_VISIBLE | SS_CENTER, 10, 35, 330, 24, window, nullptr, instance,
                  nullptr);
    ShowWindow(window, SW_SHOW);
    SetTimer(window, 1, seconds * 1000, nullptr);
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) DispatchMessageW(&message);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, LPWSTR, int)
{
    WriteRecord();
    const wchar_t* seconds = _wgetenv(L"VARNEL_LAUNCHER_SECONDS");
    ShowStartedWindow(instance, seconds ? static_cast<UINT>(_wtoi(seconds)) : 3);
    return 0;
}
