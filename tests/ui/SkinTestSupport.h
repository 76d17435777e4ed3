// Helpers of the skinned-control tests: message pumping until a condition,
// pixels of the screen or of a memory picture, solid test pictures.
#pragma once

#include <windows.h>

#include <functional>
#include <string>

#include "framework/Image.h"
#include "framework/Wnd.h"

// Dispatches this thread's messages until `done` (checked between rounds)
// or about 5 seconds; returns done().
bool PumpUntil(const std::function<bool()>& done);
// Dispatches what is queued now, then once more after the window manager
// had a moment (paints that follow paints).
void PumpPending();

// A copy of a screen rectangle (the screen DC, read through GDI).
class ScreenPixels {
public:
    ScreenPixels(int left, int top, int width, int height);
    COLORREF At(int x, int y) const;  // coordinates relative to the rectangle
    int Width() const { return m_image.GetWidth(); }
    int Height() const { return m_image.GetHeight(); }
    // Writes a 24-bit BMP file; false when it cannot.
    bool SaveBmp(const std::string& path) const;

private:
    CImage m_image;
};

// The colour of pixel (x, y) of a 24- or 32-bit image.
COLORREF ImagePixel(const CImage& image, int x, int y);
// Sets pixel (x, y) of a 24- or 32-bit image; `alpha` goes into the fourth byte.
void SetImagePixel(CImage& image, int x, int y, COLORREF colour, BYTE alpha = 255);
// A picture of one colour.
void FillImage(CImage& image, int width, int height, int bpp, COLORREF colour);

// A window that paints itself in one colour and never erases.
class SolidColourWindow : public CWnd {
public:
    explicit SolidColourWindow(COLORREF colour) : m_colour(colour) {}

protected:
    BOOL OnEraseBkgnd(HDC) override { return TRUE; }
    void OnPaint() override;

private:
    COLORREF m_colour;
};
