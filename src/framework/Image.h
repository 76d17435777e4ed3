// CImage: a picture held in a DIB section. Pictures are decoded through GDI+
// (PNG, BMP, JPEG, GIF, ...): those with an alpha channel become 32 bits per
// pixel (blue, green, red, alpha), others 24. GetBits is the top line and
// GetPitch the step from one line to the next (negative: the section is
// bottom-up, its memory starts with the bottom line).
#pragma once

#include <windows.h>
#include <objidl.h>

class CImage {
public:
    CImage() = default;
    ~CImage() { Destroy(); }
    CImage(const CImage&) = delete;
    CImage& operator=(const CImage&) = delete;

    bool IsNull() const { return m_bitmap == nullptr; }
    operator HBITMAP() const { return m_bitmap; }
    int GetWidth() const { return m_width; }
    int GetHeight() const { return m_height; }
    int GetBPP() const { return m_bpp; }
    int GetPitch() const { return m_pitch; }
    void* GetBits() const { return m_bits; }

    // Decoders; S_OK when a picture was loaded, E_FAIL otherwise (the image
    // then stays empty). A picture held before is destroyed first.
    HRESULT Load(IStream* stream);
    HRESULT Load(LPCWSTR fileName);
    // Reads a bitmap resource as a DIB section; a missing one leaves the
    // image empty.
    void LoadFromResource(HINSTANCE instance, UINT id);
    // Creates an empty bottom-up section of 24 or 32 bits per pixel.
    BOOL Create(int width, int height, int bpp);
    // Takes ownership of a DIB section.
    void Attach(HBITMAP bitmap);
    HBITMAP Detach();
    void Destroy();

    // A memory context with the picture selected, shared by nested callers
    // and kept until the last ReleaseDC.
    HDC GetDC() const;
    void ReleaseDC() const;

    BOOL StretchBlt(HDC dest, int x, int y, int width, int height, int srcX, int srcY, int srcWidth,
                    int srcHeight, DWORD rop = SRCCOPY) const;
    BOOL TransparentBlt(HDC dest, int x, int y, int width, int height, int srcX, int srcY,
                        int srcWidth, int srcHeight, UINT transparent) const;

private:
    HBITMAP m_bitmap = nullptr;
    int m_width = 0;
    int m_height = 0;
    int m_bpp = 0;
    int m_pitch = 0;
    void* m_bits = nullptr;
    mutable HDC m_dc = nullptr;
    mutable HGDIOBJ m_oldBitmap = nullptr;
    mutable int m_dcUsers = 0;
};
