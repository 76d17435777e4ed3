#include "app/DllSearch.h"

#include <windows.h>

#include <delayimp.h>

#include <cstring>
#include <string>

namespace {

using SetDefaultDllDirectoriesCall = BOOL(WINAPI*)(DWORD);

// The DLLs the build delay-loads (cmake/DelayImports.cmake), comma-separated.
constexpr char kDelayLoadedDlls[] = VARNEL_DELAY_LOADED_DLLS;

// Loads a system DLL by its full path in the system folder; its own imports
// are then looked for in that folder first.
HMODULE LoadSystemDll(const char* name, int nameLength)
{
    wchar_t folder[MAX_PATH];
    UINT length = GetSystemDirectoryW(folder, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return nullptr;
    std::wstring path(folder, length);
    path += L'\\';
    path.append(name, name + nameLength);  // DLL names are ASCII
    return LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
}

// The delay-load helper asks here before it loads a DLL by its bare name (a
// search that starts in the program's own folder): the DLL comes from the
// system folder instead.
FARPROC WINAPI LoadFromSystemFolder(unsigned notice, PDelayLoadInfo info)
{
    if (notice != dliNotePreLoadLibrary) return nullptr;
    return reinterpret_cast<FARPROC>(LoadSystemDll(info->szDll, static_cast<int>(std::strlen(info->szDll))));
}

// System DLLs load some of these by name themselves (Schannel loads crypt32).
// Where SetDefaultDllDirectories is missing that search starts in the
// program's folder, and under Wine a builtin DLL's own delay loads ignore the
// restriction; but a DLL of that name already loaded is used whatever the
// search order. So they are all loaded from the system folder at start.
void LoadDelayLoadedDlls()
{
    const char* name = kDelayLoadedDlls;
    while (*name) {
        int length = 0;
        while (name[length] && name[length] != ',') ++length;
        LoadSystemDll(name, length);
        name += name[length] ? length + 1 : length;
    }
}

}  // namespace

PfnDliHook __pfnDliNotifyHook2 = LoadFromSystemFolder;

void RestrictDllSearch()
{
    HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
    auto restrict = reinterpret_cast<SetDefaultDllDirectoriesCall>(
        reinterpret_cast<void*>(GetProcAddress(kernel, "SetDefaultDllDirectories")));
    if (!restrict || !restrict(LOAD_LIBRARY_SEARCH_SYSTEM32)) SetDllDirectoryW(L"");
    LoadDelayLoadedDlls();
}
