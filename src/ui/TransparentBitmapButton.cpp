/*
 * Runs an owner-drawn picture button around one hover flag. Mouse moves set or clear the flag and
 * repaint only when it changes; the leave message clears it as well. Each draw combines the flag
 * with the item state to choose a picture. The normal picture must be loaded before the button is
 * attached, because attaching takes the button's size from it.
 */
#include "ui/TransparentBitmapButton.h"

#include "framework/DC.h"
#include "ui/ImageResource.h"

const CRuntimeClass CTransparentBitmapButton::classCTransparentBitmapButton = {
    "CTransparentBitmapButton", &CImageButton::classCImageButton};

CTransparentBitmapButton::TrackMouseEventFn CTransparentBitmapButton::s_trackMouseEvent =
    ::_TrackMouseEvent;

CTransparentBitmapButton::CTransparentBitmapButton()
    : m_textColor(RGB(0, 0, 0)), m_bDrawText(true), m_pCurrentImage(&m_imgNormal), m_bHover(FALSE)
{}

void CTransparentBitmapButton::PreSubclassWindow()
{
    ModifyStyle(0, BS_OWNERDRAW);
    MoveWindow(0, 0, m_imgNormal.GetWidth(), m_imgNormal.GetHeight(), TRUE);
    m_bHover = FALSE;
}

const CImage* CTransparentBitmapButton::ChooseImage(UINT itemState) const
{
    // The item state overrides hover: disabled wins over pressed, and pressed over hover. Focus
    // alone shows the normal picture.
    const CImage* image = m_bHover ? &m_imgHover : &m_imgNormal;
    if (itemState & ODS_DISABLED)
        image = &m_imgDisabled;
    else if (itemState & ODS_SELECTED)
        image = &m_imgPressed;
    else if ((itemState & ODS_FOCUS) && !m_bHover)
        image = &m_imgNormal;
    return image;
}

void CTransparentBitmapButton::DrawItem(LPDRAWITEMSTRUCT item)
{
    m_pCurrentImage = ChooseImage(item->itemState);
    if (m_pCurrentImage->IsNull()) return;
    const CRect r(item->rcItem);
    HDC pictureDC = m_pCurrentImage->GetDC();  // borrowed for the copy and the caption
    ::TransparentBlt(item->hDC, r.left, r.top, r.Width(), r.Height(), pictureDC, r.left, r.top,
                     r.Width(), r.Height(), kSkinKeyColour);
    DrawButtonText(item, 0, DT_CENTER);
    m_pCurrentImage->ReleaseDC();
}

void CTransparentBitmapButton::DrawButtonText(LPDRAWITEMSTRUCT item, int offset, UINT format)
{
    CRect r(item->rcItem);
    r.left += offset;
    if (!m_bDrawText || item->hDC == nullptr) return;
    // Starts the text 7 pixels above the middle line: an item from 0 to 30 gives 15 - 7 = 8.
    r.top = r.top + (r.bottom - r.top) / 2 - 7;
    std::wstring caption = GetWindowText();
    ::SetTextColor(item->hDC, m_textColor);
    ::SetBkMode(item->hDC, TRANSPARENT);
    ::DrawTextW(item->hDC, caption.c_str(), -1, &r, format);
}

void CTransparentBitmapButton::OnMouseMove(UINT flags, CPoint point)
{
    CImageButton::OnMouseMove(flags, point);
    // WindowFromPoint needs screen coordinates. While the mouse is captured, moves can arrive from
    // outside the button, and this test then ends the hover.
    ClientToScreen(&point);
    if (::WindowFromPoint(point) == m_hWnd) {
        if (!m_bHover) {
            m_bHover = TRUE;
            Invalidate(TRUE);
            // One request yields one WM_MOUSELEAVE, so it is made again each time the mouse comes
            // in.
            TRACKMOUSEEVENT track{};
            track.cbSize = sizeof(track);
            track.dwFlags = TME_LEAVE;
            track.hwndTrack = m_hWnd;
            s_trackMouseEvent(&track);
        }
    } else if (m_bHover) {
        m_bHover = FALSE;
        Invalidate(TRUE);
    }
}

LRESULT CTransparentBitmapButton::OnMouseLeave()
{
    if (m_bHover) {
        m_bHover = FALSE;
        Invalidate(TRUE);
    }
    return 0;
}
