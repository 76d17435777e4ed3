#include "app/UnelevatedStart.h"

#include <cstdlib>
#include <vector>

#include "app/BuiltInAddresses.h"

namespace {

// The process that owns the desktop's shell window; 0 when there is none.
// A test build may name another process, or none.
DWORD ShellProcessId()
{
    const std::string asked = TestSetting(TestSettingName::ShellProcess);
    if (asked == "none") return 0;
    if (!asked.empty()) return std::strtoul(asked.c_str(), nullptr, 10);
    DWORD process = 0;
    if (HWND shell = GetShellWindow()) GetWindowThreadProcessId(shell, &process);
    return process;
}

}  // namespace

DesktopUserToken TakeDesktopUserToken()
{
    DesktopUserToken taken;
    taken.shellProcess = ShellProcessId();
    if (taken.shellProcess == 0) return taken;
    CHandle shell(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, taken.shellProcess));
    HANDLE opened = nullptr;
    if (shell.IsValid() && OpenProcessToken(shell, TOKEN_DUPLICATE, &opened)) {
        CHandle shellToken(opened);
        HANDLE primary = nullptr;
        // The rights CreateProcessWithTokenW needs of it, and the ones it
        // uses to fit the token to the new process.
        if (DuplicateTokenEx(shellToken,
                             TOKEN_QUERY | TOKEN_DUPLICATE | TOKEN_ASSIGN_PRIMARY |
                                 TOKEN_ADJUST_DEFAULT | TOKEN_ADJUST_SESSIONID,
                             nullptr, SecurityImpersonation, TokenPrimary, &primary))
            taken.token.Attach(primary);
    }
    if (!taken.token.IsValid()) taken.error = GetLastError();
    return taken;
}

bool StartWithToken(HANDLE token, const std::wstring& program, const std::wstring& commandLine,
                    const std::wstring& folder)
{
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_SHOW;
    PROCESS_INFORMATION started{};
    std::vector<wchar_t> text(commandLine.begin(), commandLine.end());  // may be written to
    text.push_back(L'\0');
    // No environment of ours: Windows makes one for the token's user, who
    // may not be the elevated account.
    if (!CreateProcessWithTokenW(token, 0, program.c_str(), text.data(), 0, nullptr,
                                 folder.c_str(), &startup, &started))
        return false;
    CProcessHandles handles;
    handles.Attach(started);
    return true;
}
