#include "install/RunningGame.h"

#include <windows.h>
#include <tlhelp32.h>

#include "platform/Handle.h"
#include "install/InstallNames.h"

namespace {

bool IsGameProcessName(const wchar_t* exeName)
{
    return lstrcmpiW(exeName, L"Dunmere.exe") == 0 || lstrcmpiW(exeName, kLauncherName) == 0;
}

}  // namespace

bool IsGameRunning()
{
    CFileHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    if (!snapshot.IsValid()) return false;
    PROCESSENTRY32W entry = {};
    // Process32FirstW fails unless the structure's size is set beforehand.
    entry.dwSize = sizeof entry;
    bool found = false;
    for (BOOL more = Process32FirstW(snapshot, &entry); more && !found;
         more = Process32NextW(snapshot, &entry))
        found = IsGameProcessName(entry.szExeFile);
    return found;
}
