#include "app/DllSearch.h"

#include <windows.h>

#include <delayimp.h>

namespace {

using SetDefaultDllDirectoriesCall = BOOL(WINAPI*)(DWORD);

// The delay-load helper asks here before it loads a DLL by its bare name (a
// search that starts in the program's own folder): the DLL is loaded from
// the system folder by its full path instead, and its own imports are then
// looked for in that folder first. Works on every Windows version, before
// RestrictDllSearch too.
FARPROC WINAPI LoadFromSystemFolder(unsigned notice, PDelayLoadInfo info)
{
    if (notice != dliNotePreLoadLibrary) return nullptr;
    char path[MAX_PATH];
    UINT length = GetSystemDirectoryA(path, MAX_PATH);
    if (length == 0 || length + 1 + lstrlenA(info->szDll) >= MAX_PATH) return nullptr;
    lstrcatA(path, "\\");
    lstrcatA(path, info->szDll);
    return reinterpret_cast<FARPROC>(LoadLibraryExA(path, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH));
}

}  // namespace

PfnDliHook __pfnDliNotifyHook2 = LoadFromSystemFolder;

void RestrictDllSearch()
{
    HMODULE kernel = GetModuleHandleA("kernel32.dll");
    auto restrict = reinterpret_cast<SetDefaultDllDirectoriesCall>(
        reinterpret_cast<void*>(GetProcAddress(kernel, "SetDefaultDllDirectories")));
    if (!restrict || !restrict(LOAD_LIBRARY_SEARCH_SYSTEM32)) SetDllDirectoryA("");
}
