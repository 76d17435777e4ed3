/*
 * Keeps a label's background in a memory context. The first erase fills it from the context handed
 * in, and later text changes copy it back before the parent repaints. Text is drawn with a
 * transparent background and a hollow brush, so the picture stays visible around the letters.
 */
#include "ui/TransparentStatic.h"

const CRuntimeClass CTransparentStatic::classCTransparentStatic = {"CTransparentStatic",
                                                                   &CStatic::classCStatic};

CTransparentStatic::~CTransparentStatic()
{
    // Deselect before the context goes, and the context before the bitmap.
    if (m_oldBitmap != nullptr) ::SelectObject(m_dcBackground, m_oldBitmap);
    m_dcBackground.DeleteDC();
    m_bmBackground.DeleteObject();
}

HBRUSH CTransparentStatic::CtlColor(HDC dc, UINT)
{
    ::SetBkMode(dc, TRANSPARENT);
    ::SetTextColor(dc, m_crTextColor);
    // A stock brush needs no deletion, so it can be handed out on each call.
    return static_cast<HBRUSH>(::GetStockObject(NULL_BRUSH));
}

BOOL CTransparentStatic::OnEraseBkgnd(HDC dc)
{
    if (!m_bCaptured) {
        CRect client;
        GetClientRect(&client);
        m_dcBackground.CreateCompatibleDC(dc);
        m_bmBackground.CreateCompatibleBitmap(dc, client.Width(), client.Height());
        m_oldBitmap = ::SelectObject(m_dcBackground, m_bmBackground.GetSafeHandle());
        ::BitBlt(m_dcBackground, 0, 0, client.Width(), client.Height(), dc, 0, 0, SRCCOPY);
        m_bCaptured = true;
    }
    return TRUE;
}

LRESULT CTransparentStatic::OnSetText(WPARAM, LPARAM)
{
    // The control takes the new text first, so the repaint below already shows it.
    LRESULT result = Default();
    CRect place;
    // These are screen coordinates; the parent is invalidated in its own client coordinates, hence
    // the mapping.
    GetWindowRect(&place);
    HWND parentWnd = ::GetParent(m_hWnd);
    ::MapWindowPoints(nullptr, parentWnd, reinterpret_cast<LPPOINT>(&place), 2);
    if (m_bCaptured) {
        CClientDC dc(m_hWnd);
        ::BitBlt(dc, 0, 0, place.Width(), place.Height(), m_dcBackground, 0, 0, SRCCOPY);
    }
    ::InvalidateRect(parentWnd, &place, TRUE);
    ::UpdateWindow(parentWnd);
    return result;
}
