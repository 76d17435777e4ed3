// Transparent labels over the window's picture: text changes leave no
// trace, each label restores only its own spot, colours apply at the next paint.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <cstdlib>

#include "SkinTestSupport.h"
#include "framework/DC.h"
#include "resource.h"
#include "ui/ImageDialog.h"
#include "ui/TransparentStatic.h"

namespace {

const COLORREF kCyan = RGB(0, 219, 248);
// Client coordinates of the dialog, used unchanged to read the screen, which holds only while the
// dialog's client area starts at the screen's origin.
const CRect kStatusPlace(167, 534, 167 + 378, 534 + 14);
const CRect kPercentPlace(550, 550, 550 + 156, 550 + 14);

// A dialog on the demo's template that attaches just the two labels under test, so no other
// control's painting mixes into the pixels compared.
class LabelDialog : public CImageDialog {
public:
    LabelDialog() : CImageDialog(IDD_VARNEL_DIALOG) {}
    CTransparentStatic m_status;
    CTransparentStatic m_percent;
    const CImage& Background() const { return m_background; }

protected:
    int OnCreate(LPCREATESTRUCTW cs) override
    {
        CImageDialog::OnCreate(cs);
        // WM_CREATE comes before WM_INITDIALOG, so the picture is loaded before the labels are
        // moved and given their colour.
        LoadBackground(IDR_PNG_BACKGROUND, L"" RT_PNG_NAME);
        return 0;
    }
    void DoDataExchange(CDataExchange* dx) override
    {
        DDX_Control(dx, IDC_LBL_STATUS, m_status);
        DDX_Control(dx, IDC_LBL_ACTIVITY_PERCENT, m_percent);
    }
    BOOL OnInitDialog() override
    {
        // Comes first because the moves and colours below need labels that are already attached to
        // their windows.
        CImageDialog::OnInitDialog();
        m_status.MoveWindow(kStatusPlace, TRUE);
        m_percent.MoveWindow(kPercentPlace, TRUE);
        m_status.SetTextColor(kCyan);
        m_percent.SetTextColor(kCyan);
        // The other controls stay at their template places, over the labels' spots.
        for (HWND child = ::GetWindow(m_hWnd, GW_CHILD); child != nullptr;
             child = ::GetWindow(child, GW_HWNDNEXT)) {
            if (child != m_status.m_hWnd && child != m_percent.m_hWnd) ::ShowWindow(child, SW_HIDE);
        }
        return TRUE;
    }
};

// Sum of the channel differences: cyan to yellow is 255 + 36 + 248 = 539, far beyond the 48 that
// CountColour accepts.
int ColourDistance(COLORREF a, COLORREF b)
{
    return std::abs(GetRValue(a) - GetRValue(b)) + std::abs(GetGValue(a) - GetGValue(b)) +
           std::abs(GetBValue(a) - GetBValue(b));
}

class TransparentStaticTest : public ::testing::Test {
protected:
    // One shown dialog for the suite: showing and destroying a window takes
    // Wine about two seconds.
    static void SetUpTestSuite()
    {
        ::InitCommonControls();
        ::SetCursorPos(1270, 1010);
        s_dlg = new LabelDialog;
        if (s_dlg->Create(IDD_VARNEL_DIALOG)) {
            s_dlg->ShowWindow(SW_SHOWNORMAL);
            // A label can wipe its text only once it has saved what lies beneath it, so the tests
            // must not start earlier.
            PumpUntil([] {
                return s_dlg->m_status.HasSavedBackground() &&
                       s_dlg->m_percent.HasSavedBackground();
            });
        }
    }
    static void TearDownTestSuite()
    {
        s_dlg->DestroyWindow();
        delete s_dlg;
        s_dlg = nullptr;
    }
    void SetUp() override
    {
        // Stops a test when the dialog was not created or the wait ran out. The object exists even
        // then, so the reference to it is valid.
        ASSERT_TRUE(m_dlg.m_status.HasSavedBackground() && m_dlg.m_percent.HasSavedBackground());
        // The dialog is shared and one test leaves this label yellow. Texts are not reset, so a
        // test sets the text it relies on.
        m_dlg.m_percent.SetTextColor(kCyan);
        PumpPending();
    }

    // Pixels of `place` (dialog = screen coordinates: the dialog sits at 0, 0)
    // from column `fromX` on that differ from the picture.
    int DiffersFromPicture(const CRect& place, int fromX = 0)
    {
        // The comparison is exact, so one leftover pixel is enough to be noticed. `fromX` lets the
        // caller skip the columns where the current text stands.
        ScreenPixels shot(place.left, place.top, place.Width(), place.Height());
        int differing = 0;
        for (int y = 0; y < place.Height(); ++y) {
            for (int x = fromX; x < place.Width(); ++x) {
                if (shot.At(x, y) != ImagePixel(m_dlg.Background(), place.left + x, place.top + y))
                    ++differing;
            }
        }
        return differing;
    }
    // Pixels within a small distance of `colour` (the font's smoothing
    // blends the edges of thin glyphs).
    int CountColour(const CRect& place, COLORREF colour)
    {
        ScreenPixels shot(place.left, place.top, place.Width(), place.Height());
        int count = 0;
        for (int y = 0; y < place.Height(); ++y) {
            for (int x = 0; x < place.Width(); ++x)
                count += ColourDistance(shot.At(x, y), colour) <= 48 ? 1 : 0;
        }
        return count;
    }
    // Paints straight onto the dialog without telling the labels, so the red stays until a label
    // restores its spot.
    void Scribble(const CRect& place)
    {
        CClientDC dc(m_dlg.m_hWnd);
        HBRUSH red = ::CreateSolidBrush(RGB(255, 0, 0));
        ::FillRect(dc, &place, red);
        ::DeleteObject(red);
        PumpPending();  // Wine shows window drawing when the thread next waits
    }

    static LabelDialog* s_dlg;
    // Bound when a test's fixture object is built, which happens after SetUpTestSuite has set
    // s_dlg.
    LabelDialog& m_dlg = *s_dlg;
};

LabelDialog* TransparentStaticTest::s_dlg = nullptr;

TEST_F(TransparentStaticTest, TheWindowSitsAtTheOriginAndTheTextIsInTheLabelsColour)
{
    CRect window;
    m_dlg.GetWindowRect(&window);
    // The other tests read the screen at dialog coordinates, so a dialog placed elsewhere would
    // make them compare the wrong pixels.
    ASSERT_EQ(0, window.left);
    ASSERT_EQ(0, window.top);
    m_dlg.m_status.SetWindowText(L"请选择进入游戏");
    PumpPending();
    EXPECT_GT(CountColour(kStatusPlace, kCyan), 0);
}

TEST_F(TransparentStaticTest, LongTextReplacedByAShortOneLeavesNoTrace)
{
    m_dlg.m_status.SetWindowText(L"微端下载中...微端下载中...微端下载中...");
    PumpPending();
    // Shows that there was something to wipe; otherwise finding no trace below would prove
    // nothing.
    ASSERT_GT(DiffersFromPicture(kStatusPlace, 60), 0);  // the long text reaches past column 60
    m_dlg.m_status.SetWindowText(L"100%");
    PumpPending();
    // Starts at column 40 because the short text ends before it, so a pixel that differs there can
    // only be left from the long text.
    EXPECT_EQ(0, DiffersFromPicture(kStatusPlace, 40));

    EXPECT_GT(CountColour(kStatusPlace, kCyan), 0);
}

TEST_F(TransparentStaticTest, SettingTheSameTextAgainWipesAndRepaints)
{
    m_dlg.m_percent.SetWindowText(L"40%");
    PumpPending();
    // A label that skipped an unchanged text would leave this red standing, which is how the test
    // sees that the second call does the work again.
    Scribble(kPercentPlace);
    ASSERT_GT(DiffersFromPicture(kPercentPlace, 60), 0);
    m_dlg.m_percent.SetWindowText(L"40%");
    PumpPending();
    EXPECT_EQ(0, DiffersFromPicture(kPercentPlace, 60));
    EXPECT_GT(CountColour(kPercentPlace, kCyan), 0);
}

TEST_F(TransparentStaticTest, EachLabelRestoresOnlyItsOwnBackground)
{
    // The red stays here after the test, until the percent label is next given a text.
    Scribble(kPercentPlace);
    m_dlg.m_status.SetWindowText(L"微端安装中...");
    PumpPending();
    // Requires the full 156 * 14 = 2184 pixels to be red still, so the other label's change
    // restored and drew nothing here.
    EXPECT_EQ(kPercentPlace.Width() * kPercentPlace.Height(),
              CountColour(kPercentPlace, RGB(255, 0, 0)));
    // The new text ends before column 120, so from there on the label must show the bare picture.
    EXPECT_EQ(0, DiffersFromPicture(kStatusPlace, 120));
}

TEST_F(TransparentStaticTest, ColourAssignedLaterTakesEffectAtTheNextPaint)
{
    const COLORREF yellow = RGB(255, 255, 0);
    m_dlg.m_percent.SetTextColor(yellow);
    // Read without pumping in between: setting the colour must not draw by itself.
    EXPECT_EQ(0, CountColour(kPercentPlace, yellow));
    m_dlg.m_percent.SetWindowText(L"70%");
    PumpPending();
    EXPECT_GT(CountColour(kPercentPlace, yellow), 0);
    // The text drawn in the old colour has to be wiped and not just drawn over, or cyan edges
    // would remain.
    EXPECT_EQ(0, CountColour(kPercentPlace, kCyan));
}

TEST(TransparentStatic, TextColourBeforeAssignmentIsBlack)
{
    // Needs no dialog, as the colour is kept in the object and can be read before a window is
    // attached.
    CTransparentStatic label;
    EXPECT_EQ(RGB(0, 0, 0), label.GetTextColor());
}

}  // namespace
