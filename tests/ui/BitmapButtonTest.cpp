// The picture button: which picture each state shows, hover tracking, and
// the size it takes when attached.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <string>

#include "SkinTestSupport.h"
#include "framework/Wnd.h"
#include "resource.h"
#include "ui/TransparentBitmapButton.h"

namespace {

// The plate colours of the close button's pictures at a pixel away from the glyph.
const POINT kPlatePixel{2, 10};
const COLORREF kUntouched = RGB(1, 2, 3);

int g_trackRequests = 0;
BOOL WINAPI CountTrackRequest(LPTRACKMOUSEEVENT track)
{
    if (track->dwFlags == TME_LEAVE && track->cbSize == sizeof(TRACKMOUSEEVENT)) ++g_trackRequests;
    return TRUE;
}

class ProbeButton : public CTransparentBitmapButton {
public:
    const CImage* Picture(int i) const
    {
        const CImage* images[] = {&m_imgNormal, &m_imgHover, &m_imgPressed, &m_imgDisabled};
        return images[i];
    }
    void SendMove(int x, int y) { SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(x, y)); }
};

// A topmost pop-up at a known place on the screen with one plain button,
// attached to the probe with the close button's pictures.
class BitmapButtonTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ::InitCommonControls(); }
    void SetUp() override
    {
        ::SetCursorPos(1270, 1010);  // keep the real pointer away
        g_trackRequests = 0;
        CTransparentBitmapButton::s_trackMouseEvent = CountTrackRequest;
        ASSERT_TRUE(m_parent.CreateEx(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, nullptr, L"host", WS_POPUP,
                                      CRect(100, 100, 300, 200), nullptr, 0));
        m_buttonWnd =
            ::CreateWindowExA(0, "BUTTON", "", WS_CHILD | WS_VISIBLE, 50, 60, 80, 30,
                              m_parent.m_hWnd, reinterpret_cast<HMENU>(7), nullptr, nullptr);
        ASSERT_NE(nullptr, m_buttonWnd);
        m_parent.ShowWindow(SW_SHOWNOACTIVATE);  // WindowFromPoint finds visible windows only
    }
    void TearDown() override
    {
        CTransparentBitmapButton::s_trackMouseEvent = ::_TrackMouseEvent;
        m_parent.DestroyWindow();
    }
    void AttachWithPictures()
    {
        ASSERT_TRUE(m_button.LoadImages(IDR_PNG_CLOSE_NORMAL, IDR_PNG_CLOSE_HOVER,
                                        IDR_PNG_CLOSE_PRESSED, IDR_PNG_CLOSE_DISABLED,
                                        L"" RT_PNG_NAME));
        ASSERT_TRUE(m_button.SubclassWindow(m_buttonWnd));
    }
    bool HasUpdate() { return ::GetUpdateRect(m_button.m_hWnd, nullptr, FALSE) != FALSE; }

    // Runs DrawItem for `state` into `target`, a fresh memory picture of 24
    // bits per pixel like the screen (Wine compares the transparent colour
    // with a 32-bit target's alpha byte too).
    void DrawInto(CImage& target, UINT state)
    {
        FillImage(target, 23, 21, 24, kUntouched);
        DRAWITEMSTRUCT item{};
        item.CtlType = ODT_BUTTON;
        item.hwndItem = m_button.m_hWnd;
        item.itemState = state;
        item.rcItem = {0, 0, 23, 21};
        item.hDC = target.GetDC();
        m_button.DrawItem(&item);
        target.ReleaseDC();
    }
    // The plate pixel DrawItem leaves for `state`.
    COLORREF DrawState(UINT state)
    {
        CImage target;
        DrawInto(target, state);
        return ImagePixel(target, kPlatePixel.x, kPlatePixel.y);
    }
    // The button's place in its parent's client area: "x,y widthxheight".
    std::string PlaceInParent()
    {
        CRect place;
        m_button.GetWindowRect(&place);
        m_parent.ScreenToClient(&place);
        return std::to_string(place.left) + "," + std::to_string(place.top) + " " +
               std::to_string(place.Width()) + "x" + std::to_string(place.Height());
    }

    CWnd m_parent;
    HWND m_buttonWnd = nullptr;
    ProbeButton m_button;
};

TEST_F(BitmapButtonTest, AttachingMakesItOwnerDrawnAtTheParentsOriginAtThePicturesSize)
{
    AttachWithPictures();
    EXPECT_EQ(BS_OWNERDRAW, m_button.GetStyle() & BS_TYPEMASK);
    EXPECT_EQ("0,0 23x21", PlaceInParent());
}

TEST_F(BitmapButtonTest, WithoutPicturesItEndsUpZeroByZeroAtTheParentsOrigin)
{
    ASSERT_TRUE(m_button.SubclassWindow(m_buttonWnd));
    EXPECT_EQ("0,0 0x0", PlaceInParent());
}

TEST_F(BitmapButtonTest, PictureChosenForEachStateAndHover)
{
    AttachWithPictures();
    enum { Normal, Hover, Pressed, Disabled };
    struct Row {
        bool hover;
        UINT state;
        int picture;
    };
    // clang-format off
    const Row rows[] = {
        {false, 0, Normal},
        {true, 0, Hover},
        {false, ODS_SELECTED, Pressed},
        {true, ODS_SELECTED, Pressed},
        {false, ODS_DISABLED, Disabled},
        {true, ODS_DISABLED, Disabled},
        {true, ODS_DISABLED | ODS_SELECTED, Disabled},
        {false, ODS_FOCUS, Normal},
        {true, ODS_FOCUS, Hover},
        {true, ODS_FOCUS | ODS_SELECTED, Pressed},
    };
    // clang-format on
    // Each picture has its own plate colour at the probe pixel.
    COLORREF plates[4];
    for (int i = 0; i < 4; ++i)
        plates[i] = ImagePixel(*m_button.Picture(i), kPlatePixel.x, kPlatePixel.y);
    ASSERT_NE(plates[Normal], plates[Hover]);
    ASSERT_NE(plates[Pressed], plates[Disabled]);
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << "hover " << row.hover << " state " << row.state);
        if (row.hover)
            m_button.SendMove(5, 5);
        else
            m_button.SendMessage(WM_MOUSELEAVE);
        ASSERT_EQ(row.hover, m_button.IsHovering() != FALSE);
        EXPECT_EQ(plates[row.picture], DrawState(row.state));
        EXPECT_EQ(m_button.Picture(row.picture), m_button.CurrentImage());
    }
}

TEST_F(BitmapButtonTest, StateWithAnEmptyPictureDrawsNothingNotEvenTheCaption)
{
    // The hover id is missing: the normal picture loads, the other three stay empty.
    EXPECT_FALSE(m_button.LoadImages(IDR_PNG_CLOSE_NORMAL, 999, IDR_PNG_CLOSE_PRESSED,
                                     IDR_PNG_CLOSE_DISABLED, L"" RT_PNG_NAME));
    ASSERT_TRUE(m_button.SubclassWindow(m_buttonWnd));
    m_button.SetWindowText(L"WWWWWWWW");
    CImage target;
    DrawInto(target, ODS_SELECTED);
    for (int y = 0; y < 21; ++y) {
        for (int x = 0; x < 23; ++x)
            ASSERT_EQ(kUntouched, ImagePixel(target, x, y)) << x << "," << y;
    }
    EXPECT_NE(kUntouched, DrawState(0));  // the normal state does draw
}

TEST_F(BitmapButtonTest, CaptionIsDrawnOverThePictureInTheTextColourUnlessSwitchedOff)
{
    AttachWithPictures();
    m_button.SetWindowText(L"##");
    const COLORREF yellow = RGB(255, 255, 0);
    m_button.SetTextColor(yellow);
    auto yellowPixels = [&] {
        CImage target;
        DrawInto(target, 0);
        int count = 0;
        for (int y = 0; y < 21; ++y) {
            for (int x = 0; x < 23; ++x) count += ImagePixel(target, x, y) == yellow ? 1 : 0;
        }
        return count;
    };
    EXPECT_GT(yellowPixels(), 0);
    m_button.SetDrawText(false);
    EXPECT_EQ(0, yellowPixels());
}

TEST_F(BitmapButtonTest, MagentaPartsOfThePictureLeaveTheTargetAlone)
{
    AttachWithPictures();
    ASSERT_EQ(RGB(255, 0, 255), ImagePixel(*m_button.Picture(0), 21, 10));  // right of the plate
    CImage target;
    DrawInto(target, 0);
    EXPECT_EQ(kUntouched, ImagePixel(target, 21, 10));
}

TEST_F(BitmapButtonTest, RepeatedMovesRequestOneRepaintAndOneLeaveNotification)
{
    AttachWithPictures();
    PumpUntil([&] { return !HasUpdate(); });
    m_button.SendMove(5, 5);
    EXPECT_TRUE(m_button.IsHovering());
    EXPECT_TRUE(HasUpdate());
    EXPECT_EQ(1, g_trackRequests);
    ::ValidateRect(m_button.m_hWnd, nullptr);
    for (int i = 0; i < 5; ++i) m_button.SendMove(6 + i, 5);
    EXPECT_FALSE(HasUpdate());
    EXPECT_EQ(1, g_trackRequests);

    m_button.SendMessage(WM_MOUSELEAVE);
    EXPECT_FALSE(m_button.IsHovering());
    EXPECT_TRUE(HasUpdate());
    ::ValidateRect(m_button.m_hWnd, nullptr);
    m_button.SendMessage(WM_MOUSELEAVE);
    EXPECT_FALSE(HasUpdate());  // already clear: no second repaint
}

TEST_F(BitmapButtonTest, MoveReportedOverAnotherWindowClearsHover)
{
    AttachWithPictures();
    m_button.SendMove(5, 5);
    ASSERT_TRUE(m_button.IsHovering());
    ::ValidateRect(m_button.m_hWnd, nullptr);
    m_button.SendMove(40, 5);  // over the host window, beside the button
    EXPECT_FALSE(m_button.IsHovering());
    EXPECT_TRUE(HasUpdate());
    EXPECT_EQ(1, g_trackRequests);
}

}  // namespace
