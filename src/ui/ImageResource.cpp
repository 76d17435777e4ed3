#include "ui/ImageResource.h"

#include <cstdint>
#include <cstring>
#include <cstdlib>

#include "platform/ComPtr.h"
#include "framework/WinApp.h"
#include "ui/PixelRuns.h"

namespace {

bool IsBitmapLikeType(LPCWSTR type)
{
    // A type given by name is a pointer to text, so it is ruled out before the value is compared
    // as a number.
    if (!IS_INTRESOURCE(type)) return false;
    UINT_PTR value = reinterpret_cast<UINT_PTR>(type);
    return value == 1 || value == 2 || value == 3;  // RT_CURSOR, RT_BITMAP, RT_ICON
}

// A movable copy of the resource bytes for a stream to own; null on failure.
HGLOBAL CopyToGlobal(const void* data, DWORD size)
{
    HGLOBAL block = ::GlobalAlloc(GMEM_FIXED, size);
    if (block == nullptr) return nullptr;
    void* bytes = ::GlobalLock(block);
    memcpy(bytes, data, size);
    ::GlobalUnlock(block);
    return block;
}

bool DecodeResourceBytes(const void* data, DWORD size, CImage* image)
{
    HGLOBAL block = CopyToGlobal(data, size);
    if (block == nullptr) return false;
    CComPtr<IStream> stream;  // frees the block when it goes
    if (::CreateStreamOnHGlobal(block, TRUE, stream.Receive()) != S_OK) {
        ::GlobalFree(block);  // no stream took it over
        return false;
    }
    return SUCCEEDED(image->Load(stream.Get())) && !image->IsNull();
}

}  // namespace

bool LoadImageFromResource(UINT id, LPCWSTR type, CImage* image)
{
    if (!image->IsNull()) image->Destroy();
    HINSTANCE module = AfxGetResourceHandle();
    if (IsBitmapLikeType(type)) {
        image->LoadFromResource(module, id);
        return true;
    }
    HRSRC resource = ::FindResourceW(module, MAKEINTRESOURCEW(id), type);
    if (resource == nullptr) return false;
    DWORD size = ::SizeofResource(module, resource);
    HGLOBAL loaded = ::LoadResource(module, resource);
    const void* data = loaded != nullptr ? ::LockResource(loaded) : nullptr;
    if (size == 0 || data == nullptr) return false;
    return DecodeResourceBytes(data, size, image);
}

bool BuildRegionFromImage(CImage* image, CRgn* region, COLORREF key)
{
    // Only 24- and 32-bit pixels carry the three colour bytes the rule reads.
    if (image->IsNull() || image->GetBPP() < 24) return false;
    const int width = image->GetWidth();
    const int height = image->GetHeight();
    const int bytesPerPixel = image->GetBPP() / 8;
    const int stride = (std::abs(image->GetPitch()) + 3) & ~3;
    // Memory order: a bottom-up section starts with the picture's last line.
    const uint8_t* memory = static_cast<const uint8_t*>(image->GetBits());
    // With a negative pitch the bits pointer is at the top line, which lies last in memory. For
    // 100 lines and a pitch of -400 this steps back 39600 bytes to the lowest address.
    if (image->GetPitch() < 0) memory += static_cast<ptrdiff_t>(height - 1) * image->GetPitch();
    for (int row = 0; row < height; ++row) {
        // Turns the memory row back into a picture line: bottom-up with height 100, row 0 is y 99.
        const int y = image->GetPitch() < 0 ? height - 1 - row : row;
        const uint8_t* line = memory + static_cast<size_t>(row) * stride;
        for (const auto& run : FindNonKeyRuns(line, width, bytesPerPixel, key)) {
            // A region's right and bottom edges are exclusive, like the run's end, so the
            // rectangle covers just this line.
            HRGN rect = ::CreateRectRgn(run.first, y, run.second, y + 1);
            if (rect == nullptr) return false;
            ::CombineRgn(*region, *region, rect, RGN_OR);
            ::DeleteObject(rect);
        }
    }
    return true;
}
