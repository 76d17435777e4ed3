// Probe: what one synchronous repaint costs in this process, with plain Win32
// calls and none of ours: a popup window of the skin's size (945 x 707)
// whose WM_PAINT copies the dirty part from a memory picture, as the skinned
// window does. Timed: a spot the size of a percentage label invalidated and
// painted at once (InvalidateRect + UpdateWindow), the same with a paint
// that draws nothing, and the whole window; each for a plain rectangular
// window, one shaped by a region of many row runs (as a skin's region from
// its picture is), one with eight child controls (ours has two bars, three
// labels, two buttons and the web page), and one with both. Under Wine every
// paint goes through its X11 driver and its visible-region work; the tick's
// label repaint can be read against these floors.
// Usage: paint_probe [repeats, default 100]. Prints one line per operation.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "ProbeTiming.h"

namespace {

constexpr int kWidth = 945;
constexpr int kHeight = 707;
constexpr RECT kLabelSpot = {163, 278, 163 + 115, 278 + 13};

HDC g_picture = nullptr;  // the memory picture WM_PAINT copies from
bool g_drawNothing = false;

LRESULT CALLBACK ProbeWindowProc(HWND window, UINT message, WPARAM wp, LPARAM lp)
{
    if (message != WM_PAINT) return DefWindowProcW(window, message, wp, lp);
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(window, &paint);
    const RECT& area = paint.rcPaint;
    if (!g_drawNothing)
        BitBlt(dc, area.left, area.top, area.right - area.left, area.bottom - area.top, g_picture,
               area.left, area.top, SRCCOPY);
    EndPaint(window, &paint);
    return 0;
}

// A picture of the window's size with a pattern, so that copies move real pixels.
HBITMAP MakePicture(HDC screen)
{
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = kWidth;
    info.bmiHeader.biHeight = -kHeight;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP picture = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (picture)
        for (int i = 0; i < kWidth * kHeight; ++i)
            static_cast<DWORD*>(bits)[i] = DWORD(i * 2654435761u);
    return picture;
}

void Pump()
{
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
}

std::vector<double> TimeRepaints(HWND window, const RECT* spot, int repeats)
{
    std::vector<double> ms;
    for (int i = 0; i < repeats; ++i) {
        double start = ProbeNow();
        InvalidateRect(window, spot, FALSE);
        UpdateWindow(window);
        ms.push_back(ProbeNow() - start);
        Pump();
    }
    return ms;
}

// A region of many row runs with ragged edges, like one built from a skin picture.
HRGN ShapedRegion()
{
    HRGN region = CreateRectRgn(0, 0, 0, 0);
    for (int y = 0; y < kHeight; y += 2) {
        HRGN row = CreateRectRgn(y % 7, y, kWidth - y % 5, y + 2);
        CombineRgn(region, region, row, RGN_OR);
        DeleteObject(row);
    }
    return region;
}

void MeasureWindow(const char* kind, bool shaped, bool children, int repeats)
{
    HWND window =
        CreateWindowExW(0, L"PaintProbe", L"paint probe", WS_POPUP | WS_VISIBLE, 0, 0, kWidth,
                        kHeight, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    if (!window) {
        std::printf("%s: no window\n", kind);
        return;
    }
    if (shaped) SetWindowRgn(window, ShapedRegion(), TRUE);  // the window owns the region
    for (int i = 0; children && i < 8; ++i)
        CreateWindowExW(0, L"STATIC", L"50%", WS_CHILD | WS_VISIBLE, 100 + i * 60, 400, 50, 14,
                        window, nullptr, nullptr, nullptr);
    UpdateWindow(window);
    Pump();
    std::printf("%s:\n", kind);
    ReportTimes("  label spot (115x13) copied from the picture",
                TimeRepaints(window, &kLabelSpot, repeats), 46);
    g_drawNothing = true;
    ReportTimes("  label spot, paint that draws nothing",
                TimeRepaints(window, &kLabelSpot, repeats), 46);
    g_drawNothing = false;
    ReportTimes("  whole window (945x707) copied", TimeRepaints(window, nullptr, repeats), 46);
    DestroyWindow(window);
    Pump();
}

}  // namespace

int main(int argc, char** argv)
{
    int repeats = argc > 1 ? std::max(1, std::atoi(argv[1])) : 100;
    WNDCLASSW windowClass = {};
    windowClass.lpfnWndProc = ProbeWindowProc;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = L"PaintProbe";
    RegisterClassW(&windowClass);
    HDC screen = GetDC(nullptr);
    g_picture = CreateCompatibleDC(screen);
    HBITMAP picture = MakePicture(screen);
    HGDIOBJ before = SelectObject(g_picture, picture);
    ReleaseDC(nullptr, screen);

    MeasureWindow("rectangular window", false, false, repeats);
    MeasureWindow("shaped window", true, false, repeats);
    MeasureWindow("rectangular window, eight children", false, true, repeats);
    MeasureWindow("shaped window, eight children", true, true, repeats);

    SelectObject(g_picture, before);
    DeleteObject(picture);
    DeleteDC(g_picture);
    return 0;
}
