// What a program elevated by its manifest finds of the desktop's shell, and
// what a program started with the shell's token gets: the shell window and
// its process, the elevation of our token and of the shell's, and a copy of
// this probe started with CreateProcessWithTokenW, which prints its own.
// Plain Win32 calls only.
//   shell_token_probe.exe            (the probe)
//   shell_token_probe.exe --child    (the copy it starts)
#include <windows.h>
#include <tlhelp32.h>

#include <cstdio>
#include <string>

namespace {

std::string Elevation(HANDLE token)
{
    TOKEN_ELEVATION elevation{};
    TOKEN_ELEVATION_TYPE type{};
    DWORD size = 0;
    if (!GetTokenInformation(token, TokenElevation, &elevation, sizeof elevation, &size) ||
        !GetTokenInformation(token, TokenElevationType, &type, sizeof type, &size))
        return "unreadable (" + std::to_string(GetLastError()) + ")";
    const char* types[] = {"?", "default", "full", "limited"};
    return std::string(elevation.TokenIsElevated ? "elevated" : "not elevated") + ", type " +
           types[type >= 1 && type <= 3 ? type : 0];
}

std::wstring ProcessName(DWORD pid)
{
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    std::wstring name = L"?";
    for (BOOL more = Process32FirstW(snapshot, &entry); more;
         more = Process32NextW(snapshot, &entry))
        if (entry.th32ProcessID == pid) name = entry.szExeFile;
    CloseHandle(snapshot);
    return name;
}

std::string OwnElevation()
{
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return "no token";
    std::string text = Elevation(token);
    CloseHandle(token);
    return text;
}

int Child()
{
    wchar_t folder[MAX_PATH] = L"";
    GetCurrentDirectoryW(MAX_PATH, folder);
    std::printf("child: %s, parent's variable %s, folder %ls\n", OwnElevation().c_str(),
                GetEnvironmentVariableA("SHELL_TOKEN_PROBE", nullptr, 0) ? "inherited" : "absent",
                folder);
    std::printf("child: command line %ls\n", GetCommandLineW());
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc > 1 && std::string(argv[1]) == "--child") return Child();
    std::printf("probe: %s\n", OwnElevation().c_str());
    HWND shell = GetShellWindow();
    DWORD pid = 0;
    if (shell) GetWindowThreadProcessId(shell, &pid);
    char className[64] = "";
    if (shell) GetClassNameA(shell, className, sizeof className);
    std::printf("shell window %p, class \"%s\", process %lu (%ls); desktop window %p\n",
                static_cast<void*>(shell), className, pid, pid ? ProcessName(pid).c_str() : L"-",
                static_cast<void*>(GetDesktopWindow()));
    if (!pid) return 0;
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
    HANDLE token = nullptr;
    HANDLE primary = nullptr;
    if (!process || !OpenProcessToken(process, TOKEN_DUPLICATE | TOKEN_QUERY, &token) ||
        !DuplicateTokenEx(token, TOKEN_QUERY | TOKEN_DUPLICATE | TOKEN_ASSIGN_PRIMARY |
                                     TOKEN_ADJUST_DEFAULT | TOKEN_ADJUST_SESSIONID,
                          nullptr, SecurityImpersonation, TokenPrimary, &primary)) {
        std::printf("shell's token: refused (%lu)\n", GetLastError());
        return 0;
    }
    std::printf("shell's token: %s\n", Elevation(primary).c_str());
    TOKEN_LINKED_TOKEN linked{};
    DWORD size = 0;
    HANDLE own = nullptr;
    OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &own);
    if (GetTokenInformation(own, TokenLinkedToken, &linked, sizeof linked, &size))
        std::printf("our linked token: %s\n", Elevation(linked.LinkedToken).c_str());
    else
        std::printf("our linked token: none (%lu)\n", GetLastError());
    if (argc > 1 && std::string(argv[1]) == "--linked" && linked.LinkedToken) {
        HANDLE duplicate = nullptr;
        DuplicateTokenEx(linked.LinkedToken, MAXIMUM_ALLOWED, nullptr, SecurityImpersonation, TokenPrimary, &duplicate);
        std::printf("starting with our linked token instead: %s\n", Elevation(duplicate).c_str());
        primary = duplicate;
    }
    wchar_t self[MAX_PATH] = L"";
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring text = L"\"" + std::wstring(self) + L"\" --child";
    SetEnvironmentVariableA("SHELL_TOKEN_PROBE", "1");
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started{};
    wchar_t windows[MAX_PATH] = L"";
    GetWindowsDirectoryW(windows, MAX_PATH);
    std::fflush(stdout);
    if (!CreateProcessWithTokenW(primary, 0, self, &text[0], 0, nullptr, windows, &startup,
                                 &started)) {
        std::printf("CreateProcessWithTokenW failed (%lu)\n", GetLastError());
        return 0;
    }
    WaitForSingleObject(started.hProcess, 10000);
    std::printf("CreateProcessWithTokenW started process %lu\n", started.dwProcessId);
    CloseHandle(started.hThread);
    CloseHandle(started.hProcess);
    CloseHandle(primary);
    CloseHandle(token);
    CloseHandle(process);
    return 0;
}
