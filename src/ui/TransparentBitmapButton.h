// CTransparentBitmapButton: an owner-drawn picture button of its normal
// picture's size. It tracks whether the mouse is over it and paints the
// picture of the current state with magenta transparent, then its caption.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include "ui/ImageButton.h"

class CTransparentBitmapButton : public CImageButton {
public:
    CTransparentBitmapButton();

    const CRuntimeClass* GetRuntimeClass() const override { return &classCTransparentBitmapButton; }
    static const CRuntimeClass classCTransparentBitmapButton;

    // Runs when the owner's data exchange attaches the button: makes it
    // owner-drawn and moves it to the parent's (0, 0) at the normal
    // picture's size (0 x 0 without one).
    void PreSubclassWindow() override;
    // Chooses the picture for the hover flag and the item state, copies it
    // with magenta transparent and draws the caption over it; draws nothing
    // when that picture is empty.
    void DrawItem(LPDRAWITEMSTRUCT item) override;
    // Draws the caption centred about the item's middle line (when the
    // draw-text flag is set and the item has a context).
    void DrawButtonText(LPDRAWITEMSTRUCT item, int offset, UINT format);

    void SetTextColor(COLORREF colour) { m_textColor = colour; }
    void SetDrawText(bool draw) { m_bDrawText = draw; }
    BOOL IsHovering() const { return m_bHover; }
    // The picture the last DrawItem chose.
    const CImage* CurrentImage() const { return m_pCurrentImage; }

    // Asks for WM_MOUSELEAVE; tests count the requests.
    using TrackMouseEventFn = BOOL(WINAPI*)(LPTRACKMOUSEEVENT);
    static TrackMouseEventFn s_trackMouseEvent;

protected:
    void OnMouseMove(UINT flags, CPoint point) override;
    LRESULT OnMouseLeave() override;

private:
    const CImage* ChooseImage(UINT itemState) const;

    COLORREF m_textColor;
    bool m_bDrawText;
    const CImage* m_pCurrentImage;
    BOOL m_bHover;
};
