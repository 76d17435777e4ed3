// Regions cut out of pictures, pictures loaded from the resources, and the
// image dialog's background.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <string>
#include <vector>

#include "SkinTestSupport.h"
#include "TestFiles.h"
#include "encoding/TextConversion.h"
#include "resource.h"
#include "ui/ImageButton.h"
#include "ui/ImageDialog.h"
#include "ui/ImageResource.h"
#include "ui/PixelRuns.h"
#include "ui/ProgressST.h"
#include "ui/TransparentBitmapButton.h"
#include "ui/TransparentStatic.h"

namespace {

const COLORREF kKey = RGB(255, 0, 255);
// Differs from kKey in red, green and blue alike.
const COLORREF kInk = RGB(10, 20, 30);

// A picture drawn from text lines: 'k' key colour, 'a' key colour with
// another alpha byte, anything else a plain pixel. Line 0 is the top line.
struct RegionCase {
    const char* name;
    int bpp;
    // All lines must be as long as the first, which gives the picture its width.
    std::vector<std::string> lines;
};

// The pixels inside `region`, as lines of '#' (inside) and '.' (outside).
std::vector<std::string> RegionAsText(HRGN region, int width, int height)
{
    std::vector<std::string> text;
    for (int y = 0; y < height; ++y) {
        std::string line;
        // A region's right and bottom edges are exclusive, so asking pixel by pixel avoids any
        // off-by-one in reading its rectangles.
        for (int x = 0; x < width; ++x) line += ::PtInRegion(region, x, y) ? '#' : '.';
        text.push_back(line);
    }
    return text;
}

std::vector<std::string> ExpectedRegion(const std::vector<std::string>& lines)
{
    std::vector<std::string> text;
    for (std::string line : lines) {
        // An 'a' counts as key just like 'k', since alpha must not matter: "xaax" becomes "#..#".
        for (char& c : line) c = (c == 'k' || c == 'a') ? '.' : '#';
        text.push_back(line);
    }
    return text;
}

// Each case is painted into a picture, turned into a region and read back as text, so a failure
// prints both shapes line by line.
TEST(BuildRegionFromImage, RegionHoldsExactlyTheNonKeyPixels)
{
    // clang-format off
    const RegionCase cases[] = {
        {"no key pixel: the full rectangle", 32, {"xxxx", "xxxx", "xxxx"}},
        {"all key: empty", 32, {"kkkk", "kkkk"}},
        {"key inside a line splits it", 32, {"xxkxx", "xkkkx", "xxxxx"}},
        {"key at both ends leaves the middle", 32, {"kxxxk", "kkxkk"}},
        {"single non-key pixel in the last column", 32, {"kkkkx", "kkkkk", "xkkkx"}},
        {"alpha byte alone does not matter", 32, {"xaax", "aaaa"}},
        {"24 bits per pixel, odd width with padded lines", 24, {"xkx", "kxk", "xxk"}},
    };
    // clang-format on
    for (const RegionCase& c : cases) {
        SCOPED_TRACE(c.name);
        const int width = static_cast<int>(c.lines[0].size());
        const int height = static_cast<int>(c.lines.size());
        CImage image;
        ASSERT_TRUE(image.Create(width, height, c.bpp));
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                char p = c.lines[y][x];
                // An 'a' pixel has the key's three colour bytes but alpha 0x40, so a comparison of
                // all four bytes would wrongly keep it in the region.
                SetImagePixel(image, x, y, p == 'k' || p == 'a' ? kKey : kInk,
                              p == 'a' ? 0x40 : 0xFF);
            }
        }
        CRgn region;
        region.CreateRectRgn(0, 0, 0, 0);
        ASSERT_TRUE(BuildRegionFromImage(&image, &region, kKey));
        EXPECT_EQ(ExpectedRegion(c.lines), RegionAsText(region, width, height));
        RECT box{};
        int kind = ::GetRgnBox(region, &box);
        bool full =
            ExpectedRegion(c.lines) == std::vector<std::string>(height, std::string(width, '#'));
        // A picture without key pixels must collapse into one rectangle, which is what
        // SIMPLEREGION reports; the other cases may be empty or complex, so their kind is not
        // checked.
        if (full) {
            EXPECT_EQ(SIMPLEREGION, kind);
        }
    }
}

TEST(BuildRegionFromImage, OneRectanglePerRunOfEachLine)
{
    CImage image;
    FillImage(image, 6, 2, 32, kInk);
    SetImagePixel(image, 2, 0, kKey);  // line 0: two runs; line 1: one run
    CRgn region;
    region.CreateRectRgn(0, 0, 0, 0);
    ASSERT_TRUE(BuildRegionFromImage(&image, &region, kKey));
    // Called without a buffer, GetRegionData returns the size needed, header included; the second
    // call fills a buffer of that size.
    DWORD size = ::GetRegionData(region, 0, nullptr);
    std::vector<BYTE> data(size);
    ASSERT_EQ(size, ::GetRegionData(region, size, reinterpret_cast<RGNDATA*>(data.data())));
    const RGNDATA* rd = reinterpret_cast<const RGNDATA*>(data.data());
    const RECT* rects = reinterpret_cast<const RECT*>(rd->Buffer);
    ASSERT_EQ(3u, rd->rdh.nCount);
    EXPECT_EQ((RECT{0, 0, 2, 1}).right, rects[0].right);
    EXPECT_EQ(3, rects[1].left);
    EXPECT_EQ(6, rects[2].right);
}

TEST(BuildRegionFromImage, EmptyImageOrFewerThan24BitsGiveFalse)
{
    CImage empty;
    CRgn region;
    region.CreateRectRgn(0, 0, 0, 0);
    EXPECT_FALSE(BuildRegionFromImage(&empty, &region, kKey));
    // An 8-bit picture: the three-byte colour rule would read past its lines.
    BITMAPINFO info{};
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), 4, 4, 1, 8, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    CImage indexed;
    indexed.Attach(::CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
    // Without this check a failed section would also give false below, but for being empty rather
    // than for its depth.
    ASSERT_FALSE(indexed.IsNull());
    EXPECT_FALSE(BuildRegionFromImage(&indexed, &region, kKey));
}

TEST(PixelRuns, ColourIsRedGreenBlueFromBlueGreenRedBytes)
{
    // Blue comes first in memory, and the fourth byte, 0x99, must not reach the colour.
    const uint8_t pixel[4] = {0x30, 0x20, 0x10, 0x99};
    EXPECT_EQ(RGB(0x10, 0x20, 0x30), PixelColour(pixel));
}

TEST(LoadImageFromResource, MissingPictureGivesFalse)
{
    CImage image;
    EXPECT_FALSE(LoadImageFromResource(999, L"" RT_PNG_NAME, &image));
    EXPECT_TRUE(image.IsNull());
}

// For bitmap resources (type 2) the result does not reveal a missing id, so a caller has to check
// IsNull as well.
TEST(LoadImageFromResource, MissingBitmapReportsSuccessWithAnEmptyImage)
{
    CImage image;
    EXPECT_TRUE(LoadImageFromResource(999, MAKEINTRESOURCEW(2), &image));
    EXPECT_TRUE(image.IsNull());
}

TEST(LoadImageFromResource, BitmapResourceLoadsAsASection)
{
    CImage image;
    EXPECT_TRUE(LoadImageFromResource(IDB_PROGRESS_PATTERN, MAKEINTRESOURCEW(2), &image));
    EXPECT_EQ(378, image.GetWidth());
    // 24 bits is also the least depth BuildRegionFromImage accepts.
    EXPECT_EQ(24, image.GetBPP());
}

TEST(LoadImageFromResource, PngDecodesAtItsSizeWithAlphaAndReplacesThePictureHeld)
{
    CImage image;
    ASSERT_TRUE(LoadImageFromResource(IDR_PNG_CLOSE_NORMAL, L"" RT_PNG_NAME, &image));
    EXPECT_EQ(23, image.GetWidth());
    // Loads into the same object on purpose: the width going from 23 to 945 shows that the first
    // picture was replaced.
    ASSERT_TRUE(LoadImageFromResource(IDR_PNG_BACKGROUND, L"" RT_PNG_NAME, &image));
    EXPECT_EQ(945, image.GetWidth());
    EXPECT_EQ(707, image.GetHeight());
    EXPECT_EQ(32, image.GetBPP());
    EXPECT_EQ(kKey, ImagePixel(image, 0, 0));  // outside the window shape
}

TEST(LoadImageFromResource, ResourceThatIsNoPictureGivesFalse)
{
    CImage image;
    // Type 5 is a dialog template, so here the resource is found and it is the decoding that has
    // to fail.
    EXPECT_FALSE(LoadImageFromResource(IDD_VARNEL_DIALOG, MAKEINTRESOURCEW(5), &image));
    EXPECT_TRUE(image.IsNull());
}

// The bytes of a "PNG" resource, to write picture files from.
std::string ResourceBytes(UINT id)
{
    HRSRC resource = ::FindResourceA(nullptr, MAKEINTRESOURCEA(id), RT_PNG_NAME);
    const char* data = static_cast<const char*>(::LockResource(::LoadResource(nullptr, resource)));
    // The length is passed because PNG data contains zero bytes. The locked memory belongs to the
    // module and needs no release.
    return std::string(data, ::SizeofResource(nullptr, resource));
}

// Opens the button's pictures to the tests by index, in the order LoadImages takes them: 0 normal,
// 1 hover, 2 pressed, 3 disabled.
class ProbeButton : public CImageButton {
public:
    const CImage& Image(int i) const
    {
        const CImage* images[] = {&m_imgNormal, &m_imgHover, &m_imgPressed, &m_imgDisabled};
        return *images[i];
    }
};

TEST(LoadImages, SecondIdMissingGivesFalseWithOnlyTheFirstLoaded)
{
    ProbeButton button;
    EXPECT_FALSE(button.LoadImages(IDR_PNG_CLOSE_NORMAL, 999, IDR_PNG_CLOSE_PRESSED,
                                   IDR_PNG_CLOSE_DISABLED, L"" RT_PNG_NAME));
    EXPECT_FALSE(button.Image(0).IsNull());
    // The pressed and disabled ids are valid, yet their pictures stay empty: loading stops at the
    // first failure instead of skipping it.
    for (int i = 1; i < 4; ++i) EXPECT_TRUE(button.Image(i).IsNull()) << i;
}

TEST(LoadImages, OneIdMayServeTwoStates)
{
    ProbeButton button;
    EXPECT_TRUE(button.LoadImages(IDR_PNG_MINIMIZE_NORMAL, IDR_PNG_MINIMIZE_HOVER,
                                  IDR_PNG_MINIMIZE_PRESSED, IDR_PNG_MINIMIZE_PRESSED, L"" RT_PNG_NAME));
    for (int i = 0; i < 4; ++i) EXPECT_EQ(23, button.Image(i).GetWidth()) << i;
}

TEST(LoadImages, FileFormLoadsEachPictureAndStopsAtAMissingFile)
{
    ScratchDir dir;
    ASSERT_TRUE(WriteWholeFile(dir.File("n.png"), ResourceBytes(IDR_PNG_CLOSE_NORMAL)));
    ASSERT_TRUE(WriteWholeFile(dir.File("h.png"), ResourceBytes(IDR_PNG_CLOSE_HOVER)));
    ProbeButton button;
    const std::string n = dir.File("n.png");
    const std::string h = dir.File("h.png");
    // The files alternate n, h, n, h, so pictures 1 and 3 must match while 0 and 1 differ; a
    // mixed-up argument order would show in the checks below.
    EXPECT_TRUE(button.LoadImages(WideFromAnsi(n).c_str(), WideFromAnsi(h).c_str(), WideFromAnsi(n).c_str(), WideFromAnsi(h).c_str()));
    EXPECT_EQ(ImagePixel(button.Image(1), 2, 10), ImagePixel(button.Image(3), 2, 10));
    EXPECT_NE(ImagePixel(button.Image(0), 2, 10), ImagePixel(button.Image(1), 2, 10));
    const std::string missing = dir.File("missing.png");
    EXPECT_FALSE(button.LoadImages(WideFromAnsi(n).c_str(), WideFromAnsi(missing).c_str(), WideFromAnsi(n).c_str(),
                                   WideFromAnsi(n).c_str()));
    EXPECT_FALSE(button.Image(0).IsNull());
    // The hover picture held h.png after the first call, so a failed load empties its picture
    // rather than keeping the old one.
    EXPECT_TRUE(button.Image(1).IsNull());
    EXPECT_FALSE(button.Image(2).IsNull());  // loaded before, left as it was
}

// Exposes the background picture, so that tests can tell which one is held apart from the window's
// size.
class ProbeDialog : public CImageDialog {
public:
    ProbeDialog() : CImageDialog(IDD_VARNEL_DIALOG) {}
    const CImage& Background() const { return m_background; }
};

class ImageDialogTest : public ::testing::Test {
protected:
    // Registers the common control classes once before the first dialog, as a dialog holding a
    // control of an unregistered class cannot be created.
    static void SetUpTestSuite() { ::InitCommonControls(); }
    void SetUp() override { ASSERT_TRUE(m_dlg.Create(IDD_VARNEL_DIALOG)); }
    void TearDown() override { m_dlg.DestroyWindow(); }

    bool WindowRegionContains(int x, int y)
    {
        CRgn region;
        region.CreateRectRgn(0, 0, 0, 0);
        // GetWindowRgn copies into a region that must already exist, and returns ERROR for a
        // window without one. An unshaped window therefore gives false for every point, so a false
        // result alone does not prove a shape.
        return ::GetWindowRgn(m_dlg.m_hWnd, region) != ERROR && region.PtInRegion(x, y);
    }
    ProbeDialog m_dlg;
};

TEST_F(ImageDialogTest, BackgroundShapesAndSizesTheWindowAtTheOrigin)
{
    ::MoveWindow(m_dlg.m_hWnd, 40, 50, 100, 100, FALSE);
    // The window was just moved to 40,50 at 100x100, so the origin and size found below can only
    // come from this call.
    ASSERT_TRUE(m_dlg.LoadBackground(IDR_PNG_BACKGROUND, L"" RT_PNG_NAME));
    CRect window;
    m_dlg.GetWindowRect(&window);
    EXPECT_EQ(CRect(0, 0, 945, 707).right, window.right);
    EXPECT_EQ(0, window.left);
    EXPECT_EQ(707, window.Height());
    EXPECT_FALSE(WindowRegionContains(0, 0));     // magenta corner
    EXPECT_TRUE(WindowRegionContains(400, 300));  // the login page's place
    EXPECT_TRUE(WindowRegionContains(835, 90));   // the minimise button's place
    EXPECT_TRUE(WindowRegionContains(930, 240));  // the close button's place
}

TEST_F(ImageDialogTest, SecondLoadWithAnotherIdKeepsTheFirstPicture)
{
    ASSERT_TRUE(m_dlg.LoadBackground(IDR_PNG_BACKGROUND, L"" RT_PNG_NAME));
    // Reports success although the new picture is not taken: with a background already held, the
    // resource form changes neither picture nor window.
    EXPECT_TRUE(m_dlg.LoadBackground(IDR_PNG_CLOSE_NORMAL, L"" RT_PNG_NAME));
    EXPECT_EQ(945, m_dlg.Background().GetWidth());
    CRect window;
    m_dlg.GetWindowRect(&window);
    EXPECT_EQ(945, window.Width());
    EXPECT_FALSE(WindowRegionContains(0, 0));
}

TEST_F(ImageDialogTest, MissingPictureFailsAndMissingBitmapFailsAtTheRegion)
{
    EXPECT_FALSE(m_dlg.LoadBackground(999, L"" RT_PNG_NAME));
    // A missing bitmap still counts as loaded, as the bitmap test above shows, so the failure
    // comes one step later, when BuildRegionFromImage refuses the empty picture.
    EXPECT_FALSE(m_dlg.LoadBackground(999, MAKEINTRESOURCEW(2)));
    EXPECT_TRUE(m_dlg.Background().IsNull());
}

}  // namespace

namespace {

TEST_F(ImageDialogTest, FileFormAlwaysReplacesThePicture)
{
    ScratchDir dir;
    ASSERT_TRUE(WriteWholeFile(dir.File("small.png"), ResourceBytes(IDR_PNG_CLOSE_NORMAL)));
    ASSERT_TRUE(m_dlg.LoadBackground(IDR_PNG_BACKGROUND, L"" RT_PNG_NAME));
    // Unlike the resource form, the file form takes the new picture even when one is held, and
    // window size and shape follow: 945 wide becomes 23.
    ASSERT_TRUE(m_dlg.LoadBackground(WideFromAnsi(dir.File("small.png")).c_str()));
    EXPECT_EQ(23, m_dlg.Background().GetWidth());
    CRect window;
    m_dlg.GetWindowRect(&window);
    EXPECT_EQ(23, window.Width());
    EXPECT_FALSE(WindowRegionContains(21, 10));  // magenta right of the button's plate
    // A background loaded earlier does not turn a missing file into a success.
    EXPECT_FALSE(m_dlg.LoadBackground(WideFromAnsi(dir.File("missing.png")).c_str()));
}

}  // namespace

namespace {

// The class information belongs to the C++ objects, so no window is created here.
TEST(RuntimeClass, SkinnedClassesNameThemselvesAndTheirBases)
{
    CImageDialog dialog(IDD_VARNEL_DIALOG);
    CTransparentBitmapButton button;
    CTransparentStatic label;
    CProgressST bar;
    EXPECT_STREQ("CImageDialog", dialog.GetRuntimeClass()->m_lpszClassName);
    EXPECT_TRUE(dialog.IsKindOf(&CDialog::classCDialog));
    EXPECT_STREQ("CTransparentBitmapButton", button.GetRuntimeClass()->m_lpszClassName);
    // Follows one base link, which pins CImageButton as the direct base, whereas IsKindOf accepts
    // a base at any distance.
    EXPECT_STREQ("CImageButton", button.GetRuntimeClass()->m_pBaseClass->m_lpszClassName);
    EXPECT_TRUE(button.IsKindOf(&CButton::classCButton));
    EXPECT_STREQ("CTransparentStatic", label.GetRuntimeClass()->m_lpszClassName);
    EXPECT_TRUE(label.IsKindOf(&CStatic::classCStatic));
    EXPECT_FALSE(label.IsKindOf(&CButton::classCButton));
    // The bar declares no class information of its own.
    EXPECT_STREQ("CProgressCtrl", bar.GetRuntimeClass()->m_lpszClassName);
}

}  // namespace
