// Stands in for a running game process (copied as Launcher.exe or
// DUNMERE.EXE): idles until the test ends it, at most a minute.
#include <windows.h>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int)
{
    Sleep(60000);
    return 0;
}
