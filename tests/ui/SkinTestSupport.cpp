/*
 * Reads the real screen and memory pictures through one address calculation, so that colours from
 * either can be compared directly. ScreenPixels copies a screen rectangle into a 32-bit picture
 * once; reading and saving then work on that copy. A capture holds only what has been painted by
 * then, so pumping messages comes before a capture that is to show new drawing.
 */
#include "SkinTestSupport.h"

#include "framework/DC.h"

#include <fstream>
#include <vector>

namespace {

BYTE* PixelAddress(const CImage& image, int x, int y)
{
    // The arithmetic is signed, so a negative pitch (rows stored bottom-up) works too. The
    // coordinates must lie inside the picture; in a 24-bit one, column 5 starts 15 bytes into the
    // row.
    return static_cast<BYTE*>(image.GetBits()) + static_cast<ptrdiff_t>(y) * image.GetPitch() +
           static_cast<ptrdiff_t>(x) * (image.GetBPP() / 8);
}

void DispatchQueued()
{
    MSG msg;
    // The null window takes messages for any window of this thread, and the loop ends when the
    // queue is empty.
    while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        ::TranslateMessage(&msg);
        ::DispatchMessageA(&msg);
    }
}

}  // namespace

bool PumpUntil(const std::function<bool()>& done)
{
    // 500 rounds of at most 10 ms make the time limit. `done` can run twice in a round, so it must
    // bear repeated calls.
    for (int round = 0; round < 500 && !done(); ++round) {
        DispatchQueued();
        if (!done()) ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
    return done();
}

void PumpPending()
{
    DispatchQueued();
    ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
    DispatchQueued();
}

ScreenPixels::ScreenPixels(int left, int top, int width, int height)
{
    m_image.Create(width, height, 32);
    HDC screen = ::GetDC(nullptr);
    HDC target = m_image.GetDC();
    ::BitBlt(target, 0, 0, width, height, screen, left, top, SRCCOPY);
    m_image.ReleaseDC();
    ::ReleaseDC(nullptr, screen);
}

COLORREF ScreenPixels::At(int x, int y) const { return ImagePixel(m_image, x, y); }

bool ScreenPixels::SaveBmp(const std::string& path) const
{
    const int width = m_image.GetWidth();
    const int height = m_image.GetHeight();
    // BMP rows are padded to a multiple of four bytes: 945 pixels take 2835 bytes, so the row
    // becomes 2836.
    const int stride = (width * 3 + 3) & ~3;
    BITMAPFILEHEADER file{};
    BITMAPINFOHEADER info{};
    file.bfType = 0x4D42;  // "BM"
    file.bfOffBits = sizeof(file) + sizeof(info);
    file.bfSize = file.bfOffBits + static_cast<DWORD>(stride * height);
    info.biSize = sizeof(info);
    info.biWidth = width;
    info.biHeight = height;
    info.biPlanes = 1;
    info.biBitCount = 24;
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(&file), sizeof(file));
    out.write(reinterpret_cast<const char*>(&info), sizeof(info));
    std::vector<char> line(static_cast<size_t>(stride), 0);
    // A positive biHeight means that the bottom row comes first in the file.
    for (int y = height - 1; y >= 0; --y) {
        for (int x = 0; x < width; ++x) {
            const BYTE* p = PixelAddress(m_image, x, y);
            line[x * 3] = static_cast<char>(p[0]);
            line[x * 3 + 1] = static_cast<char>(p[1]);
            line[x * 3 + 2] = static_cast<char>(p[2]);
        }
        out.write(line.data(), stride);
    }
    // A failed open or write leaves the stream in a failed state, so this one check covers the
    // steps above.
    return static_cast<bool>(out);
}

COLORREF ImagePixel(const CImage& image, int x, int y)
{
    const BYTE* p = PixelAddress(image, x, y);
    // Memory holds blue, green, red, while RGB takes red first.
    return RGB(p[2], p[1], p[0]);
}

void SetImagePixel(CImage& image, int x, int y, COLORREF colour, BYTE alpha)
{
    BYTE* p = PixelAddress(image, x, y);
    p[0] = GetBValue(colour);
    p[1] = GetGValue(colour);
    p[2] = GetRValue(colour);
    // A 24-bit pixel has no fourth byte; writing one would change the next pixel's blue.
    if (image.GetBPP() == 32) p[3] = alpha;
}

void FillImage(CImage& image, int width, int height, int bpp, COLORREF colour)
{
    image.Create(width, height, bpp);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) SetImagePixel(image, x, y, colour);
    }
}

void SolidColourWindow::OnPaint()
{
    CPaintDC dc(m_hWnd);
    HBRUSH brush = ::CreateSolidBrush(m_colour);
    ::FillRect(dc, &dc.PaintStruct().rcPaint, brush);
    ::DeleteObject(brush);
}
