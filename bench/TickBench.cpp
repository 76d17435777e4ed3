// Benchmark driver: runs the real main window through a whole launch and
// times every tick of its 200 ms timer. Prints the tick count and the median,
// 95th percentile and largest tick in milliseconds, leaving out the tick that
// finalised the package (its MD5 pass is measured by md5_bench).
#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "OccManager.h"
#include "VarnelDlg.h"

namespace {

class TimedDlg : public CVarnelDlg {
public:
    void OnTimer(UINT_PTR id) override
    {
        LARGE_INTEGER start, end;
        BOOL readyBefore = m_bPackageReady;
        QueryPerformanceCounter(&start);
        CVarnelDlg::OnTimer(id);
        QueryPerformanceCounter(&end);
        bool finalised = !readyBefore && m_bPackageReady;
        if (!finalised && m_totalBytes > 0) ticks.push_back(double(end.QuadPart - start.QuadPart));
    }
    std::vector<double> ticks;
};

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int)
{
    InitCommonControls();
    AfxEnableControlContainer();
    TimedDlg dlg;
    dlg.DoModal();
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    std::vector<double> ms;
    for (double t : dlg.ticks) ms.push_back(t * 1000.0 / double(frequency.QuadPart));
    std::sort(ms.begin(), ms.end());
    if (ms.empty()) {
        std::printf("no download ticks\n");
        return 1;
    }
    std::printf("ticks %zu median %.3f ms p95 %.3f ms max %.3f ms\n", ms.size(), ms[ms.size() / 2],
                ms[ms.size() * 95 / 100], ms.back());
    return 0;
}
