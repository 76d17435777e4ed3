// CImage: the section's layout, the borrowed context, decoding from files.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "TestFiles.h"
#include "encoding/TextConversion.h"
#include "framework/Image.h"

namespace {

// A 24-bit BMP file of 2 x 2 pixels: top line red, green; bottom line blue, white.
std::string TinyBmp()
{
    BITMAPFILEHEADER file{};
    BITMAPINFOHEADER info{};
    const int stride = 8;  // 6 bytes of pixels, padded to 4
    file.bfType = 0x4D42;
    // A 24-bit file has no palette, so the pixels follow the two headers directly: 14 + 40 = 54
    // bytes in, and 54 + 2 * 8 = 70 bytes in all.
    file.bfOffBits = sizeof(file) + sizeof(info);
    file.bfSize = file.bfOffBits + stride * 2;
    info.biSize = sizeof(info);
    info.biWidth = 2;
    // A positive height means the lines are stored from the bottom up, which is why the bottom
    // line is appended first.
    info.biHeight = 2;
    info.biPlanes = 1;
    info.biBitCount = 24;
    std::string bytes(reinterpret_cast<const char*>(&file), sizeof(file));
    bytes.append(reinterpret_cast<const char*>(&info), sizeof(info));
    const unsigned char bottom[stride] = {255, 0, 0, 255, 255, 255, 0, 0};  // blue, white (B, G, R)
    const unsigned char top[stride] = {0, 0, 255, 0, 255, 0, 0, 0};         // red, green
    bytes.append(reinterpret_cast<const char*>(bottom), stride);
    bytes.append(reinterpret_cast<const char*>(top), stride);
    return bytes;
}

COLORREF BitsPixel(const CImage& image, int x, int y)
{
    const BYTE* p =
        static_cast<const BYTE*>(image.GetBits()) + y * image.GetPitch() + x * (image.GetBPP() / 8);
    // The bytes lie in memory as blue, green, red, while RGB takes red first.
    return RGB(p[2], p[1], p[0]);
}

TEST(Image, NewSectionIsBottomUpWithTheTopLineAtGetBits)
{
    CImage image;
    ASSERT_TRUE(image.Create(3, 2, 32));
    // 3 pixels of 4 bytes make 12 bytes a line; the sign is negative because each lower line sits
    // at a lower address.
    EXPECT_EQ(-12, image.GetPitch());
    BYTE* top = static_cast<BYTE*>(image.GetBits());
    top[0] = 0x11;  // blue of pixel (0, 0)
    HDC dc = image.GetDC();
    EXPECT_EQ(dc, image.GetDC());  // nested borrowers share one context
    // The byte written through GetBits is read back through GDI at (0, 0), so both see the same
    // memory and GetBits is the top line.
    EXPECT_EQ(RGB(0, 0, 0x11), ::GetPixel(dc, 0, 0));
    // One ReleaseDC for each GetDC above.
    image.ReleaseDC();
    image.ReleaseDC();
    EXPECT_FALSE(image.Create(3, 2, 8));  // only 24 and 32 bits
    // The refused Create also dropped the 3 x 2 section made before.
    EXPECT_TRUE(image.IsNull());
}

TEST(Image, FileWithoutAlphaDecodesTo24BitsInPictureOrder)
{
    ScratchDir dir;
    ASSERT_TRUE(WriteWholeFile(dir.File("tiny.bmp"), TinyBmp()));
    CImage image;
    ASSERT_EQ(S_OK, image.Load(WideFromAnsi(dir.File("tiny.bmp")).c_str()));
    EXPECT_EQ(24, image.GetBPP());
    EXPECT_EQ(RGB(255, 0, 0), BitsPixel(image, 0, 0));
    EXPECT_EQ(RGB(0, 255, 0), BitsPixel(image, 1, 0));
    EXPECT_EQ(RGB(0, 0, 255), BitsPixel(image, 0, 1));
    EXPECT_EQ(RGB(255, 255, 255), BitsPixel(image, 1, 1));
}

TEST(Image, FailedDecodeLeavesTheImageEmpty)
{
    ScratchDir dir;
    ASSERT_TRUE(WriteWholeFile(dir.File("bad.png"), "not a picture"));
    CImage image;
    // Gives the image something to lose, so the check after the failed Load proves that the old
    // picture is gone.
    ASSERT_TRUE(image.Create(4, 4, 24));
    EXPECT_EQ(E_FAIL, image.Load(WideFromAnsi(dir.File("bad.png")).c_str()));
    EXPECT_TRUE(image.IsNull());
    EXPECT_EQ(E_FAIL, image.Load(WideFromAnsi(dir.File("missing.png")).c_str()));
}

}  // namespace
