// CTransparentStatic: a text label drawn straight onto the window's picture
// in its own colour. It saves the picture beneath it at its first background
// erase; on every text change it puts that picture back and has the parent
// repaint the spot at once, so no trace of the old text stays.
#pragma once

#include "framework/DC.h"
#include "framework/GdiObject.h"
#include "framework/Static.h"

class CTransparentStatic : public CStatic {
public:
    CTransparentStatic() = default;
    ~CTransparentStatic() override;

    const CRuntimeClass* GetRuntimeClass() const override { return &classCTransparentStatic; }
    static const CRuntimeClass classCTransparentStatic;

    // Takes effect at the next paint.
    void SetTextColor(COLORREF colour) { m_crTextColor = colour; }
    COLORREF GetTextColor() const { return m_crTextColor; }
    bool HasSavedBackground() const { return m_bCaptured; }

protected:
    LRESULT OnSetText(WPARAM wp, LPARAM lp) override;
    HBRUSH CtlColor(HDC dc, UINT ctlColor) override;
    BOOL OnEraseBkgnd(HDC dc) override;

private:
    // Black until the owner assigns a colour.
    COLORREF m_crTextColor = RGB(0, 0, 0);
    CBitmap m_bmBackground;
    CDC m_dcBackground;
    HGDIOBJ m_oldBitmap = nullptr;
    bool m_bCaptured = false;
};
