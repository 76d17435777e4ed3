// A DLL that only records being loaded: tests copy it beside the program
// under the names of system DLLs. When loaded it appends its own path and a
// line end to the file %VARNEL_LOAD_RECORD%.
#include <windows.h>

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID)
{
    if (reason != DLL_PROCESS_ATTACH) return TRUE;
    char record[MAX_PATH];
    char self[MAX_PATH + 2];
    DWORD length = GetModuleFileNameA(instance, self, MAX_PATH);
    if (!GetEnvironmentVariableA("VARNEL_LOAD_RECORD", record, MAX_PATH) || length == 0)
        return TRUE;
    lstrcpyA(self + length, "\r\n");
    HANDLE file = CreateFileA(record, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return TRUE;
    DWORD written = 0;
    WriteFile(file, self, length + 2, &written, nullptr);
    CloseHandle(file);
    return TRUE;
}
