/*
 * Each load or create call passes its new handle to Attach, which first deletes the object held
 * before, so a wrapper owns one handle at a time. When the call fails, Attach gets null: the old
 * object is gone all the same, the wrapper is left empty and the caller gets FALSE.
 */
#include "framework/GdiObject.h"

BOOL CGdiObject::Attach(HGDIOBJ h)
{
    DeleteObject();
    m_hObject = h;
    return h != nullptr;
}

HGDIOBJ CGdiObject::Detach()
{
    HGDIOBJ h = m_hObject;
    m_hObject = nullptr;
    return h;
}

BOOL CGdiObject::DeleteObject()
{
    if (m_hObject == nullptr) return FALSE;
    BOOL ok = ::DeleteObject(m_hObject);
    // Cleared even when the delete fails, so a handle is handed to GDI for deletion once.
    m_hObject = nullptr;
    return ok;
}

BOOL CBitmap::LoadBitmap(HINSTANCE instance, LPCWSTR name)
{
    return Attach(::LoadBitmapW(instance, name));
}

BOOL CBitmap::CreateCompatibleBitmap(HDC dc, int width, int height)
{
    return Attach(::CreateCompatibleBitmap(dc, width, height));
}

int CBitmap::GetBitmap(BITMAP* info) const { return ::GetObjectW(m_hObject, sizeof(BITMAP), info); }

BOOL CRgn::CreateRectRgn(int left, int top, int right, int bottom)
{
    return Attach(::CreateRectRgn(left, top, right, bottom));
}

// The result is written into the region held here, so one must exist already, from CreateRectRgn
// for instance.
int CRgn::CombineRgn(HRGN a, HRGN b, int mode) { return ::CombineRgn(*this, a, b, mode); }

BOOL CRgn::PtInRegion(int x, int y) const { return ::PtInRegion(*this, x, y); }

BOOL CPalette::CreatePalette(const LOGPALETTE* palette) { return Attach(::CreatePalette(palette)); }

BOOL CPalette::CreateHalftonePalette(HDC dc) { return Attach(::CreateHalftonePalette(dc)); }
