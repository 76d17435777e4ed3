// Process entry of the launcher: the application object does the rest.
#include <windows.h>

#include "app/DllSearch.h"
#include "framework/WinApp.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE previous, LPWSTR commandLineTail, int show)
{
    RestrictDllSearch();
    return AfxWinMain(instance, previous, commandLineTail, show);
}
