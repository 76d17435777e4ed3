// The demo window on the screen: its size, the holes of its shape, the
// bars' fill and the labels' colour, read back from the screen. Leaves two
// screenshots in bin/screenshots (as drawn, and with the close button hovered).
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <cstdlib>
#include <string>

#include "SkinDemoDlg.h"
#include "SkinTestSupport.h"
#include "TestFiles.h"
#include "framework/DC.h"
#include "resource.h"
#include "ui/MainWindowLayout.h"

namespace {

const COLORREF kDesktop = RGB(58, 110, 165);
// The background picture marks the holes of the window's shape with this colour, so it must not
// appear on the screen.
const COLORREF kMagenta = RGB(255, 0, 255);

bool NearColour(COLORREF a, COLORREF b)
{
    // Sums the differences of the three channels. Being off by 16 in each gives 48 and still
    // counts as near, while 17, 16 and 16 give 49 and do not.
    return std::abs(GetRValue(a) - GetRValue(b)) + std::abs(GetGValue(a) - GetGValue(b)) +
               std::abs(GetBValue(a) - GetBValue(b)) <=
           48;
}

class SkinScreenshotTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        ::InitCommonControls();
        ::SetCursorPos(1279, 1023);
        // Has to be loaded before the wait below, because BarPixelShown compares the screen with
        // this picture.
        s_pattern.LoadFromResource(::GetModuleHandleA(nullptr), IDB_PROGRESS_PATTERN);
        // The backdrop is shown before the dialog so that the dialog opens above it and the holes
        // show a known colour instead of whatever is on the desktop.
        s_backdrop.CreateEx(
            WS_EX_TOOLWINDOW, nullptr, L"backdrop", WS_POPUP,
            CRect(0, 0, ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN)), nullptr,
            0);
        s_backdrop.ShowWindow(SW_SHOWNOACTIVATE);
        s_dlg = new CSkinDemoDlg;
        // When creation fails the object exists without a window, which the first test reports
        // through its check of m_hWnd.
        if (s_dlg->Create(IDD_VARNEL_DIALOG)) {
            s_dlg->ShowWindow(SW_SHOWNORMAL);
            PumpUntil([] { return BarPixelShown(); });
            PumpPending();
        }
    }
    static void TearDownTestSuite()
    {
        s_dlg->DestroyWindow();
        delete s_dlg;
        s_backdrop.DestroyWindow();
        s_pattern.Destroy();
    }

    // Asks for the position at each call, so the tests do not depend on where the dialog was
    // opened.
    static CRect WindowPlace()
    {
        CRect place;
        s_dlg->GetWindowRect(&place);
        return place;
    }
    // The window has the picture's size, so a coordinate in this capture is also the coordinate of
    // the same spot in the background picture.
    static ScreenPixels Shot()
    {
        CRect place = WindowPlace();
        return ScreenPixels(place.left, place.top, place.Width(), place.Height());
    }
    // The last filled column of the upper bar (40 %) shows the pattern.
    static bool BarPixelShown()
    {
        // The bar starts at column 167 and row 550. At 40 % it fills 378 * 40 / 100 = 151 columns,
        // the last being 150, and 557 is its row 7.
        return Shot().At(167 + 150, 557) == ImagePixel(s_pattern, 150, 7);
    }
    static std::string ScreenshotPath(const char* name)
    {
        // Creating the folder fails harmlessly when it exists already. If it is missing for
        // another reason, SaveBmp answers false.
        std::string folder = ExeFolder() + "\\screenshots";
        ::CreateDirectoryA(folder.c_str(), nullptr);
        return folder + "\\" + name;
    }

    static CImage s_pattern;
    // A full-screen window of one colour behind the demo: what the holes show.
    static SolidColourWindow s_backdrop;
    static CSkinDemoDlg* s_dlg;
};

CImage SkinScreenshotTest::s_pattern;
SolidColourWindow SkinScreenshotTest::s_backdrop{kDesktop};
CSkinDemoDlg* SkinScreenshotTest::s_dlg = nullptr;

TEST_F(SkinScreenshotTest, WindowIsThePicturesSizeAndItsMagentaPartsShowWhatLiesBehind)
{
    ASSERT_NE(nullptr, s_dlg->m_hWnd);
    EXPECT_EQ(945, WindowPlace().Width());
    EXPECT_EQ(707, WindowPlace().Height());
    ScreenPixels shot = Shot();
    ASSERT_TRUE(shot.SaveBmp(ScreenshotPath("skin_demo.bmp")));
    const CImage& picture = s_dlg->Background();
    int holes = 0;
    int wrong = 0;
    // Looks at every third pixel both ways, 315 * 236 = 74340 points, which keeps the loop short
    // and still meets the holes many times.
    for (int y = 0; y < 707; y += 3) {
        for (int x = 0; x < 945; x += 3) {
            if (ImagePixel(picture, x, y) != kMagenta) continue;
            ++holes;
            // Wrong colours are only counted, to give one failure with a total. Magenta on the
            // screen ends the test at once, since then the shape was not applied there.
            wrong += shot.At(x, y) != kDesktop ? 1 : 0;
            ASSERT_NE(kMagenta, shot.At(x, y)) << x << "," << y;
        }
    }
    // Without enough holes the check for wrong pixels would pass without having compared anything.
    EXPECT_GT(holes, 1000);
    EXPECT_EQ(0, wrong);
    EXPECT_EQ(ImagePixel(picture, 400, 620), shot.At(400, 620));  // inside: the picture itself
}

TEST_F(SkinScreenshotTest, BarsAreFilledToTheirPositions)
{
    ScreenPixels shot = Shot();
    const CImage& picture = s_dlg->Background();
    struct Bar {
        int top;
        int filled;  // 378 * percent / 100, truncated
    };
    for (Bar bar : {Bar{550, 151}, Bar{570, 264}}) {
        SCOPED_TRACE(bar.top);
        // Row 7 of the bar is compared with row 7 of the pattern, as tiling starts at the bar's
        // top.
        const int y = bar.top + 7;
        // Takes the first, middle and last filled columns; for 151 these are 0, 75 and 150.
        for (int x : {0, bar.filled / 2, bar.filled - 1})
            EXPECT_EQ(ImagePixel(s_pattern, x, 7), shot.At(167 + x, y)) << x;
        // From the first unfilled column to the bar's last one, 377, the dialog's picture must
        // show through. Together with the column before, this fixes the edge of the fill to the
        // pixel.
        for (int x : {bar.filled, bar.filled + 40, 377})
            EXPECT_EQ(ImagePixel(picture, 167 + x, y), shot.At(167 + x, y)) << x;
    }
}

TEST_F(SkinScreenshotTest, LabelsAreDrawnInTheirColour)
{
    ScreenPixels shot = Shot();
    const CRect places[] = {CRect(167, 534, 545, 548), CRect(550, 550, 706, 564),
                            CRect(550, 570, 706, 584)};
    for (const CRect& place : places) {
        // The sums 701, 1100 and 1120 are distinct, so the trace tells which label failed.
        SCOPED_TRACE(place.left + place.top);
        int coloured = 0;
        int colouredInPicture = 0;
        for (int y = place.top; y < place.bottom; ++y) {
            for (int x = place.left; x < place.right; ++x) {
                coloured += NearColour(shot.At(x, y), main_window_layout::kLabelColour) ? 1 : 0;
                // Counts the same area of the bare picture. It must give 0, or the coloured pixels
                // on the screen could belong to the picture and not to the text.
                colouredInPicture += NearColour(ImagePixel(s_dlg->Background(), x, y),
                                                main_window_layout::kLabelColour)
                                         ? 1
                                         : 0;
            }
        }
        EXPECT_GT(coloured, 10);
        EXPECT_EQ(0, colouredInPicture);
    }
}

TEST_F(SkinScreenshotTest, HoveredCloseButtonShowsItsHoverPicture)
{
    CImage hover;
    CImage normal;
    ASSERT_TRUE(LoadImageFromResource(IDR_PNG_CLOSE_HOVER, L"" RT_PNG_NAME, &hover));
    ASSERT_TRUE(LoadImageFromResource(IDR_PNG_CLOSE_NORMAL, L"" RT_PNG_NAME, &normal));
    // The button's corner is at 927, 234 and the pixel compared is its column 2, row 10. The two
    // pictures must differ there, or the wait below would succeed at once.
    const POINT plate{927 + 2, 234 + 10};
    EXPECT_EQ(ImagePixel(normal, 2, 10), Shot().At(plate.x, plate.y));

    CRect place = WindowPlace();
    ::SetCursorPos(place.left + 927 + 8, place.top + 234 + 10);
    // Sending the message runs the button's handler before the wait starts. Its client position 8,
    // 10 is where the real cursor was just put, so a check of the cursor position agrees with it.
    s_dlg->m_btnClose.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(8, 10));
    // Captures the screen anew in each round, since a ScreenPixels object keeps the state of the
    // moment it was made.
    EXPECT_TRUE(PumpUntil([&] { return Shot().At(plate.x, plate.y) == ImagePixel(hover, 2, 10); }));
    EXPECT_TRUE(s_dlg->m_btnClose.IsHovering());
    EXPECT_TRUE(Shot().SaveBmp(ScreenshotPath("skin_demo_hover.bmp")));
    ::SetCursorPos(1279, 1023);
}

}  // namespace
