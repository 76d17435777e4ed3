/*
 * Decodes pictures into DIB sections and draws from them. Both Load calls end in CopyFromGdiplus,
 * which makes a section with Create and fills it; Create and LoadFromResource hand their bitmap to
 * Attach, which works out size, top line and pitch. Replacing a picture goes through Destroy and
 * so through Detach, which first closes the shared memory context, since GDI does not delete a
 * bitmap that is still selected. The two blits borrow that context through GetDC and ReleaseDC,
 * counted in m_dcUsers.
 */
#include "framework/Image.h"

#include <gdiplus.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// GDI+ starts on the first decode and stays up for the process's life.
bool StartGdiplus()
{
    static ULONG_PTR token = 0;
    static bool started = false;
    // A failed start is not remembered as final: the next decode tries again.
    if (!started) {
        Gdiplus::GdiplusStartupInput input;
        started = Gdiplus::GdiplusStartup(&token, &input, nullptr) == Gdiplus::Ok;
    }
    return started;
}

}  // namespace

BOOL CImage::Create(int width, int height, int bpp)
{
    // Done before the checks, so a refused size or depth also leaves the image empty.
    Destroy();
    if (width <= 0 || height <= 0 || (bpp != 24 && bpp != 32)) return FALSE;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = height;  // bottom-up
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = static_cast<WORD>(bpp);
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP bitmap = ::CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (bitmap == nullptr) return FALSE;
    Attach(bitmap);
    return TRUE;
}

void CImage::Attach(HBITMAP bitmap)
{
    Destroy();
    DIBSECTION section{};
    // GetObject fills a whole DIBSECTION for a DIB section only. For a device bitmap it answers
    // the smaller size of a BITMAP, and the image stays empty, as there are no bits to point at.
    if (bitmap == nullptr || ::GetObjectW(bitmap, sizeof(section), &section) != sizeof(section))
        return;
    m_bitmap = bitmap;
    m_width = section.dsBm.bmWidth;
    m_height = section.dsBm.bmHeight;
    m_bpp = section.dsBm.bmBitsPixel;
    int stride = section.dsBm.bmWidthBytes;
    BYTE* base = static_cast<BYTE*>(section.dsBm.bmBits);
    if (section.dsBmih.biHeight > 0) {  // bottom-up: memory starts with the last line
        m_bits = base + static_cast<ptrdiff_t>(m_height - 1) * stride;
        m_pitch = -stride;
    } else {
        m_bits = base;
        m_pitch = stride;
    }
}

// Closes the context however many GetDC callers are still open, so the bitmap leaves deselected
// and an HDC handed out earlier is no longer valid. The caller owns the bitmap afterwards.
HBITMAP CImage::Detach()
{
    while (m_dcUsers > 0) ReleaseDC();
    HBITMAP bitmap = m_bitmap;
    m_bitmap = nullptr;
    m_width = m_height = m_bpp = m_pitch = 0;
    m_bits = nullptr;
    return bitmap;
}

void CImage::Destroy()
{
    HBITMAP bitmap = Detach();
    if (bitmap != nullptr) ::DeleteObject(bitmap);
}

void CImage::LoadFromResource(HINSTANCE instance, UINT id)
{
    Destroy();
    // Without LR_CREATEDIBSECTION this would give a device bitmap, which Attach does not accept.
    // The zero sizes keep the resource's own width and height.
    HANDLE bitmap =
        ::LoadImageW(instance, MAKEINTRESOURCEW(id), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION);
    Attach(static_cast<HBITMAP>(bitmap));
}

// Copies a decoded GDI+ bitmap line by line into a new section.
static HRESULT CopyFromGdiplus(CImage& image, Gdiplus::Bitmap& source)
{
    // A constructor cannot answer failure, so a stream or file that GDI+ could not decode shows up
    // here.
    if (source.GetLastStatus() != Gdiplus::Ok) return E_FAIL;
    int width = static_cast<int>(source.GetWidth());
    int height = static_cast<int>(source.GetHeight());
    bool alpha = Gdiplus::IsAlphaPixelFormat(source.GetPixelFormat()) != FALSE;
    int bpp = alpha ? 32 : 24;
    if (!image.Create(width, height, bpp)) return E_FAIL;
    Gdiplus::Rect area(0, 0, width, height);
    Gdiplus::BitmapData data{};
    // LockBits converts to the format asked for, so a picture stored with a palette still arrives
    // in the layout of the section.
    Gdiplus::PixelFormat format = alpha ? PixelFormat32bppARGB : PixelFormat24bppRGB;
    if (source.LockBits(&area, Gdiplus::ImageLockModeRead, format, &data) != Gdiplus::Ok) {
        image.Destroy();
        return E_FAIL;
    }
    // Pixel bytes without the padding at the line's end: 5 pixels of 24 bits are 15 bytes, in a
    // section line of 16. The two sides may step differently, so each line is copied on its own.
    size_t lineBytes = static_cast<size_t>(width) * static_cast<size_t>(bpp / 8);
    for (int y = 0; y < height; ++y) {
        const BYTE* from =
            static_cast<const BYTE*>(data.Scan0) + static_cast<ptrdiff_t>(y) * data.Stride;
        // Starts at the top line and, with the negative pitch Create's sections have, moves
        // backwards through memory; the signed cast keeps that sign.
        BYTE* to =
            static_cast<BYTE*>(image.GetBits()) + static_cast<ptrdiff_t>(y) * image.GetPitch();
        memcpy(to, from, lineBytes);
    }
    source.UnlockBits(&data);
    return S_OK;
}

HRESULT CImage::Load(IStream* stream)
{
    Destroy();
    if (stream == nullptr || !StartGdiplus()) return E_FAIL;
    Gdiplus::Bitmap source(stream);
    return CopyFromGdiplus(*this, source);
}

HRESULT CImage::Load(LPCWSTR fileName)
{
    Destroy();
    if (fileName == nullptr || !StartGdiplus()) return E_FAIL;
    Gdiplus::Bitmap source(fileName);
    return CopyFromGdiplus(*this, source);
}

// Each call that answers a context needs one ReleaseDC. The null for an empty image is not counted
// and needs none.
HDC CImage::GetDC() const
{
    if (m_bitmap == nullptr) return nullptr;
    if (m_dcUsers++ == 0) {
        m_dc = ::CreateCompatibleDC(nullptr);
        m_oldBitmap = ::SelectObject(m_dc, m_bitmap);
    }
    return m_dc;
}

void CImage::ReleaseDC() const
{
    // Without a user this does nothing, so the count cannot go below zero; with nested users only
    // the last one goes on to close the context.
    if (m_dcUsers == 0 || --m_dcUsers > 0) return;
    ::SelectObject(m_dc, m_oldBitmap);
    ::DeleteDC(m_dc);
    m_dc = nullptr;
    m_oldBitmap = nullptr;
}

BOOL CImage::StretchBlt(HDC dest, int x, int y, int width, int height, int srcX, int srcY,
                        int srcWidth, int srcHeight, DWORD rop) const
{
    HDC source = GetDC();
    if (source == nullptr) return FALSE;
    BOOL ok = ::StretchBlt(dest, x, y, width, height, source, srcX, srcY, srcWidth, srcHeight, rop);
    ReleaseDC();
    return ok;
}

BOOL CImage::TransparentBlt(HDC dest, int x, int y, int width, int height, int srcX, int srcY,
                            int srcWidth, int srcHeight, UINT transparent) const
{
    HDC source = GetDC();
    if (source == nullptr) return FALSE;
    BOOL ok = ::TransparentBlt(dest, x, y, width, height, source, srcX, srcY, srcWidth, srcHeight,
                               transparent);
    ReleaseDC();
    return ok;
}
