// Shows two ownerless message boxes in a row and exits with the sum of the
// answers, so the watcher's test can check what it recorded and pressed.
#include <windows.h>

int main()
{
    int first = MessageBoxA(nullptr, "第一 first box", "WARNING!",
                            MB_OKCANCEL | MB_ICONWARNING | MB_TASKMODAL);
    int second = MessageBoxA(nullptr, "line one\nline two", "ERROR!",
                             MB_OKCANCEL | MB_ICONERROR | MB_TASKMODAL);
    return first * 10 + second;
}
