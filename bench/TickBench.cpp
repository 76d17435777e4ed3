// Benchmark driver: runs the real main window through a whole launch and
// times every tick of its 200 ms timer. Prints the tick count and the median,
// 95th percentile and largest tick in milliseconds, leaving out the tick that
// finalised the package (its MD5 pass is measured by md5_bench). After each
// downloading tick it also times, once more and apart, three parts of a tick
// (the resume file rewrite, one label's repaint and one bar's move) and a
// repaint of the whole window, and prints theirs; and
// where the start-up goes: process creation to the window's initialisation,
// the initialisation itself, and on to the first tick.
#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "web/OccManager.h"
#include "app/VarnelDlg.h"

namespace {

double Milliseconds(const LARGE_INTEGER& from, const LARGE_INTEGER& to)
{
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    return double(to.QuadPart - from.QuadPart) * 1000.0 / double(frequency.QuadPart);
}

template <typename Work>
double TimeOf(Work work)
{
    LARGE_INTEGER start, end;
    QueryPerformanceCounter(&start);
    work();
    QueryPerformanceCounter(&end);
    return Milliseconds(start, end);
}

bool Report(const char* what, std::vector<double> ms)
{
    std::sort(ms.begin(), ms.end());
    if (ms.empty()) return false;
    std::printf("%s %zu median %.3f ms p95 %.3f ms max %.3f ms\n", what, ms.size(),
                ms[ms.size() / 2], ms[ms.size() * 95 / 100], ms.back());
    return true;
}

// Milliseconds since this process was created.
double SinceProcessCreation()
{
    FILETIME created, exited, kernel, user, now;
    GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user);
    GetSystemTimeAsFileTime(&now);
    auto ticks = [](const FILETIME& t) {
        return (ULONGLONG(t.dwHighDateTime) << 32) | t.dwLowDateTime;
    };
    return double(ticks(now) - ticks(created)) / 10000.0;
}

class TimedDlg : public CVarnelDlg {
public:
    BOOL OnInitDialog() override
    {
        initStart = SinceProcessCreation();
        BOOL result = CVarnelDlg::OnInitDialog();
        initEnd = SinceProcessCreation();
        return result;
    }
    void OnTimer(UINT_PTR id) override
    {
        if (firstTick == 0) firstTick = SinceProcessCreation();
        BOOL readyBefore = m_bPackageReady;
        double took = TimeOf([&] { CVarnelDlg::OnTimer(id); });
        bool finalised = !readyBefore && m_bPackageReady;
        if (finalised || m_totalBytes == 0) return;
        ticks.push_back(took);
        if (m_bPackageReady) return;
        resumeRewrites.push_back(TimeOf([&] { SaveResumeFile(); }));
        std::wstring text = m_lblActivityPercent.GetWindowText();
        labelRepaints.push_back(TimeOf([&] { m_lblActivityPercent.SetWindowText(text.c_str()); }));
        int position = m_activityBar.GetPos();
        barMoves.push_back(TimeOf([&] { m_activityBar.SetPos(position == 0 ? 1 : position - 1); }));
        windowRepaints.push_back(TimeOf([&] {
            InvalidateRect(nullptr, FALSE);
            UpdateWindow();
        }));
    }
    std::vector<double> ticks, resumeRewrites, labelRepaints, barMoves, windowRepaints;
    double initStart = 0, initEnd = 0, firstTick = 0;
};

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int)
{
    InitCommonControls();
    AfxEnableControlContainer();
    TimedDlg dlg;
    dlg.DoModal();
    if (!Report("ticks", dlg.ticks)) {
        std::printf("no download ticks\n");
        return 1;
    }
    Report("  part: resume file rewrite", dlg.resumeRewrites);
    Report("  part: one label repainted", dlg.labelRepaints);
    Report("  part: one bar moved", dlg.barMoves);
    Report("  apart: whole window repainted", dlg.windowRepaints);
    std::printf(
        "  start: process created -> window initialisation %.0f ms, initialisation %.0f ms, "
        "-> first tick %.0f ms\n",
        dlg.initStart, dlg.initEnd - dlg.initStart, dlg.firstTick - dlg.initEnd);
    return 0;
}
