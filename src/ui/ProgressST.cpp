/*
 * Draws a progress bar's filled part from a tiled bitmap. Loading a pattern stores the bitmap, its
 * palette and its tile size, while the range, step and position methods update the class's own
 * numbers and pass the change on to the control. On paint those numbers become a percentage and
 * then a width, and that much of the tiled pattern is copied to the bar. Without a pattern the
 * control paints itself.
 */
#include "ui/ProgressST.h"

#include <cstdlib>
#include <vector>

#include "framework/DC.h"
#include "framework/WinApp.h"
#include "ui/ImageResource.h"

namespace {

// Never returns 0, because painting divides by the range; equal bounds count as a range of 1.
int RangeOf(int lower, int upper)
{
    int range = std::abs(upper - lower);
    return range == 0 ? 1 : range;
}

// The palette of a DIB of at most 256 colours, else a halftone one.
void MakePalette(HBITMAP bitmap, const DIBSECTION& section, CPalette& palette)
{
    DWORD colours = section.dsBmih.biClrUsed;
    // A zero count means the full table for the bit depth: 8 bits give 256 colours, 24 bits give
    // 16777216 and so the halftone palette.
    if (colours == 0)
        colours = section.dsBmih.biBitCount < 32 ? (1u << section.dsBmih.biBitCount) : 0xFFFFFFFFu;
    CDC memory;
    memory.CreateCompatibleDC(nullptr);
    if (colours > 256) {
        palette.CreateHalftonePalette(memory);
        return;
    }
    std::vector<RGBQUAD> table(colours);
    // GetDIBColorTable reads the table of the section selected into the context, so the bitmap
    // must be selected first.
    CSelectObject select(memory, bitmap);
    UINT got = ::GetDIBColorTable(memory, 0, colours, table.data());
    // LOGPALETTE already contains one entry, so the buffer has room for one more than the table
    // needs.
    std::vector<BYTE> storage(sizeof(LOGPALETTE) + sizeof(PALETTEENTRY) * colours);
    LOGPALETTE* logical = reinterpret_cast<LOGPALETTE*>(storage.data());
    logical->palVersion = 0x300;
    logical->palNumEntries = static_cast<WORD>(got);
    for (UINT i = 0; i < got; ++i)
        logical->palPalEntry[i] = {table[i].rgbRed, table[i].rgbGreen, table[i].rgbBlue, 0};
    palette.CreatePalette(logical);
}

}  // namespace

CProgressST::CProgressST()
    : m_nLower(0), m_nUpper(100), m_nRange(100), m_nStep(10), m_nPos(0), m_nWidth(0), m_nHeight(0)
{}

bool CProgressST::LoadPattern(LPCWSTR bitmap)
{
    HANDLE loaded =
        ::LoadImageW(AfxGetInstanceHandle(), bitmap, IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION);
    if (loaded == nullptr) return false;
    m_bmPattern.Attach(loaded);
    DIBSECTION section{};
    ::GetObjectW(loaded, sizeof(section), &section);
    MakePalette(static_cast<HBITMAP>(loaded), section, m_Palette);
    return true;
}

int CProgressST::SetPatternBitmap(LPCWSTR bitmap, BOOL repaint)
{
    // The old pattern and palette go before the load, so after a failed load the bar has no
    // pattern and the control paints itself.
    m_bmPattern.DeleteObject();
    m_Palette.DeleteObject();
    int result = 1;
    if (bitmap != nullptr) {
        result = LoadPattern(bitmap) ? 1 : 0;
        if (result == 1) {
            BITMAP info{};
            m_bmPattern.GetBitmap(&info);
            m_nWidth = info.bmWidth;
            m_nHeight = info.bmHeight;
        }
    }
    if (repaint == TRUE) Invalidate(TRUE);
    return result;
}

int CProgressST::SetPos(int pos)
{
    // The clamp uses the bounds in force now, so a new range must be set before a position that
    // only fits the new one.
    m_nPos = pos < m_nLower ? m_nLower : (pos > m_nUpper ? m_nUpper : pos);
    return CProgressCtrl::SetPos(m_nPos);
}

int CProgressST::SetRange(short lower, short upper)
{
    m_nLower = lower;
    m_nUpper = upper;
    m_nRange = RangeOf(lower, upper);
    return static_cast<int>(SendMessage(PBM_SETRANGE, 0, MAKELPARAM(lower, upper)));
}

int CProgressST::SetStep(int step)
{
    m_nStep = step;
    return CProgressCtrl::SetStep(step);
}

int CProgressST::StepIt()
{
    m_nPos += m_nStep;
    // Passing the upper bound wraps round with the overshoot kept: with bounds 0 and 100, 95 plus
    // a step of 10 is 105 and becomes 5.
    if (m_nPos > m_nUpper) m_nPos = m_nPos + m_nLower - m_nUpper;
    return CProgressCtrl::StepIt();
}

BOOL CProgressST::OnEraseBkgnd(HDC)
{
    return TRUE;  // the unfilled part shows the window's picture
}

void CProgressST::OnPaint()
{
    if (m_bmPattern.IsNull()) {
        CProgressCtrl::OnPaint();
        return;
    }
    CPaintDC paint(m_hWnd);  // validates the update region
    // This context is not clipped to the update region, so each paint redraws the whole filled
    // part.
    CWindowDC dc(m_hWnd);
    DrawFilled(dc);
}

void CProgressST::TilePattern(HDC target, HDC pattern, int width, int height) const
{
    // Rounds up so that a last tile covers the remainder: a width of 50 with 20-pixel tiles gives
    // 2 + 1 = 3 columns.
    int columns = width / m_nWidth + (width % m_nWidth != 0 ? 1 : 0);
    int rows = height / m_nHeight + (height % m_nHeight != 0 ? 1 : 0);
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column)
            ::BitBlt(target, column * m_nWidth, row * m_nHeight, m_nWidth, m_nHeight, pattern, 0, 0,
                     SRCCOPY);
    }
}

void CProgressST::DrawFilled(HDC dc)
{
    if (m_bmPattern.IsNull() || m_nWidth <= 0 || m_nHeight <= 0) return;
    CDC patternDC;
    patternDC.CreateCompatibleDC(dc);
    CSelectObject selectPattern(patternDC, m_bmPattern.GetSafeHandle());
    CRect rect;
    GetClientRect(&rect);
    rect.bottom += 1;
    CBitmap offscreen;
    // A fresh memory context is monochrome. The pattern is already selected into this one, so the
    // off-screen bitmap gets the pattern's colour format.
    offscreen.CreateCompatibleBitmap(patternDC, rect.Width(), rect.Height());
    CDC offscreenDC;
    offscreenDC.CreateCompatibleDC(patternDC);
    CSelectObject selectOffscreen(offscreenDC, offscreen.GetSafeHandle());

    // With bounds 0 and 200, position 50 gives 50 * 0.5 = 25 percent; in a bar 378 pixels wide
    // that is 94.5, cut to 94.
    int percent = static_cast<int>((std::abs(m_nLower) + m_nPos) * (100.0 / m_nRange));
    float filled = static_cast<float>((rect.Width() / 100.0) * percent);
    int right = rect.left + static_cast<int>(filled);
    rect.right = right > rect.right ? rect.right - 1 : right;

    TilePattern(offscreenDC, patternDC, rect.Width(), rect.Height());
    HPALETTE oldPalette = nullptr;
    if ((::GetDeviceCaps(dc, RASTERCAPS) & RC_PALETTE) && !m_Palette.IsNull()) {
        oldPalette = ::SelectPalette(dc, m_Palette, FALSE);
        ::RealizePalette(dc);
    }
    if (!rect.IsRectEmpty())
        ::TransparentBlt(dc, 0, 0, rect.Width(), rect.Height(), offscreenDC, 0, 0, rect.Width(),
                         rect.Height(), kSkinKeyColour);
    if (oldPalette != nullptr) ::SelectPalette(dc, oldPalette, FALSE);
    // The guards restore the selections before the contexts and bitmap go.
}
