// Probe: what writing one shortcut costs, in a plain folder and in the
// desktop folder (where the install puts its login shortcut), through the
// install's own CreateShortcut. Under Wine a link saved in a desktop or
// start-menu folder also starts Wine's menu builder, a process of its own.
// Usage: shortcut_probe <plain folder> [count]. Prints one line per folder.
#include <windows.h>
#include <shlobj.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "encoding/TextConversion.h"
#include "install/ShellShortcuts.h"

namespace {

double Now()
{
    LARGE_INTEGER counter, frequency;
    QueryPerformanceCounter(&counter);
    QueryPerformanceFrequency(&frequency);
    return double(counter.QuadPart) * 1000.0 / double(frequency.QuadPart);
}

void Probe(const char* what, const std::wstring& folder, int count)
{
    std::vector<double> ms;
    for (int i = 0; i < count; ++i) {
        std::wstring link = folder + L"\\probe" + std::to_wstring(i) + L".lnk";
        double t0 = Now();
        CreateShortcut(link, L"C:\\windows\\", L"notepad.exe", L"");
        ms.push_back(Now() - t0);
        DeleteFileW(link.c_str());
    }
    std::sort(ms.begin(), ms.end());
    std::printf("%-16s median %7.1f ms  max %7.1f ms  (%d shortcuts)\n", what, ms[ms.size() / 2],
                ms.back(), count);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) return 1;
    int count = argc > 2 ? std::atoi(argv[2]) : 5;
    std::wstring folder = WideFromAnsi(argv[1]);
    CreateShortcut(folder + L"\\warm-up.lnk", L"C:\\windows\\", L"notepad.exe", L"");
    DeleteFileW((folder + L"\\warm-up.lnk").c_str());
    Probe("plain folder", folder, count);
    Probe("desktop folder", RealShellFolder(CSIDL_DESKTOPDIRECTORY), count);
    return 0;
}
