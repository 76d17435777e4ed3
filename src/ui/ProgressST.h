// CProgressST: a progress bar that, once it has a pattern bitmap, paints its
// filled part by tiling the pattern (magenta transparent) and never erases,
// so the window's picture shows through the unfilled part. Bounds and
// position are the class's own copies, changed only by its SetRange, SetPos
// and StepIt; painting uses them, not the control's.
#pragma once

#include "framework/GdiObject.h"
#include "framework/ProgressCtrl.h"

class CProgressST : public CProgressCtrl {
public:
    CProgressST();

    // Drops the pattern held, then loads bitmap resource `bitmap` (null for
    // none) with its palette. 1 on success or for none, 0 when the bitmap
    // cannot be loaded. With `repaint` exactly TRUE the bar is invalidated.
    int SetPatternBitmap(LPCWSTR bitmap, BOOL repaint = TRUE);
    int SetPatternBitmap(UINT id, BOOL repaint = TRUE)
    {
        return SetPatternBitmap(id != 0 ? MAKEINTRESOURCEW(id) : nullptr, repaint);
    }
    // Clamps to the class's bounds, stores, forwards; the control's answer.
    int SetPos(int pos);
    int SetRange(short lower, short upper);
    int SetStep(int step);
    int StepIt();

    // Paints the filled part into `dc` (origin at the bar's top-left corner).
    void DrawFilled(HDC dc);

protected:
    void OnPaint() override;
    BOOL OnEraseBkgnd(HDC dc) override;

private:
    bool LoadPattern(LPCWSTR bitmap);
    void TilePattern(HDC target, HDC pattern, int width, int height) const;

    int m_nLower;
    int m_nUpper;
    int m_nRange;
    int m_nStep;
    int m_nPos;
    CBitmap m_bmPattern;
    CPalette m_Palette;
    int m_nWidth;
    int m_nHeight;
};
