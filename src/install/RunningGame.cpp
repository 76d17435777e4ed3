#include "install/RunningGame.h"

#include <windows.h>
#include <tlhelp32.h>

#include "framework/Handle.h"
#include "install/InstallNames.h"

namespace {

bool IsGameProcessName(const char* exeName)
{
    return lstrcmpiA(exeName, "Dunmere.exe") == 0 || lstrcmpiA(exeName, kLauncherName) == 0;
}

}  // namespace

bool IsGameRunning()
{
    CFileHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    if (!snapshot.IsValid()) return false;
    PROCESSENTRY32 entry = {};
    entry.dwSize = sizeof entry;
    bool found = false;
    for (BOOL more = Process32First(snapshot, &entry); more && !found;
         more = Process32Next(snapshot, &entry))
        found = IsGameProcessName(entry.szExeFile);
    return found;
}
