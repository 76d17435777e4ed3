// The patterned progress bar: its own bounds and position, fill width,
// tiling, and painting without erasing.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include "SkinTestSupport.h"
#include "framework/DC.h"
#include "resource.h"
#include "ui/ProgressST.h"

namespace {

// FillImage lays this colour down before the bar draws, so a pixel that still holds it was not
// painted. It must differ from the pattern's pixels in the row read, or the width count would stop
// early.
const COLORREF kUntouched = RGB(1, 2, 3);
const COLORREF kHostColour = RGB(40, 50, 60);
const int kRow = 7;  // the pixel row the tests read

class ProgressSTTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        ::InitCommonControls();
        // Loads the resource the bar itself is given, so expected colours are taken from the
        // source picture and not written into the tests.
        s_pattern.LoadFromResource(::GetModuleHandleA(nullptr), IDB_PROGRESS_PATTERN);
    }
    static void TearDownTestSuite() { s_pattern.Destroy(); }
    void SetUp() override { MakeBar(378); }
    void TearDown() override { m_host.DestroyWindow(); }

    // Destroying the host takes its child bar along, which lets a test call this again for another
    // width after SetUp has already built the 378-pixel bar.
    void MakeBar(int width)
    {
        m_host.DestroyWindow();
        ASSERT_TRUE(m_host.CreateEx(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, nullptr, L"host", WS_POPUP,
                                    CRect(200, 200, 200 + width + 20, 240), nullptr, 0));
        HWND bar =
            ::CreateWindowExA(0, PROGRESS_CLASSA, nullptr, WS_CHILD | WS_VISIBLE, 0, 0, width, 14,
                              m_host.m_hWnd, reinterpret_cast<HMENU>(1001), nullptr, nullptr);
        ASSERT_TRUE(m_bar.SubclassWindow(bar));
        // With both borders gone the client area is the full width by 14 pixels. SWP_FRAMECHANGED
        // makes the system recompute that area, as a style change alone does not.
        m_bar.ModifyStyleEx(WS_EX_STATICEDGE, 0, SWP_FRAMECHANGED);
        m_bar.ModifyStyle(WS_BORDER, 0, SWP_FRAMECHANGED);
        ASSERT_EQ(1, m_bar.SetPatternBitmap(IDB_PROGRESS_PATTERN, TRUE));
    }

    // Draws the bar into a fresh 24-bit picture; returns the filled width.
    int FilledWidth(CImage* drawn = nullptr)
    {
        CImage local;
        CImage& target = drawn != nullptr ? *drawn : local;
        // 600 columns are more than the widest bar here (500), so a full fill still ends at an
        // untouched pixel and drawing past the bar would be counted.
        FillImage(target, 600, 20, 24, kUntouched);
        m_bar.DrawFilled(target.GetDC());
        target.ReleaseDC();
        // Counts from column 0 to the first untouched pixel, so a gap inside the fill would
        // shorten the result.
        int width = 0;
        while (width < 600 && ImagePixel(target, width, kRow) != kUntouched) ++width;
        return width;
    }

    static CImage s_pattern;
    SolidColourWindow m_host{kHostColour};
    CProgressST m_bar;
};

CImage ProgressSTTest::s_pattern;

TEST_F(ProgressSTTest, FillWidthFollowsThePositionOnA378PixelBar)
{
    struct Row {
        int pos;
        int width;
    };
    // The widths are 378 * pos / 100, truncated: 40 gives 151.2 and so 151, 70 gives 264.6 and so
    // 264.
    for (Row row : {Row{0, 0}, Row{40, 151}, Row{70, 264}, Row{100, 378}}) {
        m_bar.SetPos(row.pos);
        CImage drawn;
        EXPECT_EQ(row.width, FilledWidth(&drawn)) << row.pos;
        for (int x = 0; x < row.width; x += 37)
            EXPECT_EQ(ImagePixel(s_pattern, x, kRow), ImagePixel(drawn, x, kRow)) << x;
    }
}

TEST_F(ProgressSTTest, SetPosClampsToTheClassBoundsAndAnswersThePreviousPosition)
{
    m_bar.SetPos(30);
    // The answer is the 30 set before, while 150 is stored as 100.
    EXPECT_EQ(30, m_bar.SetPos(150));
    EXPECT_EQ(378, FilledWidth());
    EXPECT_EQ(100, m_bar.GetPos());
    m_bar.SetPos(-5);
    EXPECT_EQ(0, FilledWidth());
}

TEST_F(ProgressSTTest, ThirtyTwoBitRangeMessageLeavesTheClassBoundsAlone)
{
    m_bar.SendMessage(PBM_SETRANGE32, 0, 1000);
    m_bar.SetPos(500);
    EXPECT_EQ(378, FilledWidth());  // still 0..100: 500 is clamped to 100
    // The class's own SetRange does move the bounds, so 500 is now half way: 378 * 500 / 1000 =
    // 189.
    m_bar.SetRange(0, 1000);
    m_bar.SetPos(500);
    EXPECT_EQ(189, FilledWidth());
}

TEST_F(ProgressSTTest, StepItWrapsPastTheUpperBound)
{
    m_bar.SetStep(30);
    m_bar.SetPos(90);
    m_bar.StepIt();  // 120 is past 100: 120 + 0 - 100
    // The wrapped position is 20, and 378 * 20 / 100 = 75.6 is cut to 75.
    EXPECT_EQ(75, FilledWidth());
}

TEST_F(ProgressSTTest, NarrowPatternIsRepeatedAcrossAWiderBar)
{
    MakeBar(500);
    m_bar.SetPos(100);
    CImage drawn;
    EXPECT_EQ(500, FilledWidth(&drawn));
    // The second tile starts at column 378, so 378 must match pattern column 0 and 499 pattern
    // column 121.
    for (int x : {378, 400, 499})
        EXPECT_EQ(ImagePixel(s_pattern, x - 378, kRow), ImagePixel(drawn, x, kRow)) << x;
}

TEST_F(ProgressSTTest, WithoutAPatternOrWithAMissingOneNothingIsTiled)
{
    // SetUp gave the bar a pattern. A failed load drops it too, since the full position below
    // fills nothing.
    EXPECT_EQ(0, m_bar.SetPatternBitmap(999, FALSE));
    m_bar.SetPos(100);
    EXPECT_EQ(0, FilledWidth());
    // Id 0 means no pattern and counts as success, unlike an id that cannot be loaded.
    EXPECT_EQ(1, m_bar.SetPatternBitmap(0u, FALSE));
    EXPECT_EQ(0, FilledWidth());
}

TEST_F(ProgressSTTest, OnlyARepaintFlagOfExactlyTrueInvalidatesTheBar)
{
    // A hidden window collects no update region, so the bar has to be visible for GetUpdateRect to
    // tell anything.
    m_host.ShowWindow(SW_SHOWNOACTIVATE);
    for (BOOL flag : {FALSE, 2, TRUE}) {
        ::ValidateRect(m_bar.m_hWnd, nullptr);
        // The update region was emptied just before, so whatever GetUpdateRect finds comes from
        // this call. The value 2 is non-zero yet must not repaint.
        m_bar.SetPatternBitmap(IDB_PROGRESS_PATTERN, flag);
        EXPECT_EQ(flag == TRUE, ::GetUpdateRect(m_bar.m_hWnd, nullptr, FALSE) != FALSE) << flag;
    }
}

TEST_F(ProgressSTTest, PositionGoingDownDoesNotClearTheOldFillOnScreen)
{
    m_bar.SetPos(70);
    m_host.ShowWindow(SW_SHOWNOACTIVATE);
    const int between = 200;  // filled at 70 (264 px), not at 40 (151 px)
    ASSERT_TRUE(PumpUntil([&] {
        return ScreenPixels(200, 200, 400, 14).At(between, kRow) ==
               ImagePixel(s_pattern, between, kRow);
    }));
    EXPECT_EQ(kHostColour,
              ScreenPixels(200, 200, 400, 14).At(300, kRow));  // never erased, host shows
    m_bar.SetPos(40);
    // TRUE asks for the background to be erased as well, so the old fill can survive only if the
    // bar ignores the erase.
    m_bar.Invalidate(TRUE);
    // An empty update region means that the bar's paint has been handled; only then does the
    // capture below say anything about it.
    PumpUntil([&] { return ::GetUpdateRect(m_bar.m_hWnd, nullptr, FALSE) == FALSE; });
    PumpPending();
    ScreenPixels after(200, 200, 400, 14);
    EXPECT_EQ(ImagePixel(s_pattern, 100, kRow), after.At(100, kRow));
    EXPECT_EQ(ImagePixel(s_pattern, between, kRow), after.At(between, kRow));
}

}  // namespace
