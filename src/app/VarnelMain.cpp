// Process entry of the launcher: the application object does the rest.
#include <windows.h>

#include "app/DllSearch.h"
#include "framework/WinApp.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLineTail, int show)
{
    RestrictDllSearch();
    return AfxWinMain(instance, previous, commandLineTail, show);
}
