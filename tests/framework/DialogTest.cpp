// The dialog machinery on the real template 102: creation hook, data
// exchange, reflection, timers, modal loop, pre-translation, OK/Cancel.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <vector>

#include "framework/Button.h"
#include "framework/DataExchange.h"
#include "framework/Dialog.h"
#include "resource.h"

namespace {

class RecordingButton : public CButton {
public:
    int preSubclassCalls = 0;
    int drawItemCalls = 0;
    void PreSubclassWindow() override
    {
        ++preSubclassCalls;
        // A button asks its parent to draw it only when it has this style, so it is set before the
        // test waits for drawItemCalls to rise.
        ModifyStyle(0, BS_OWNERDRAW);
    }
    void DrawItem(LPDRAWITEMSTRUCT item) override
    {
        ++drawItemCalls;
        ::FillRect(item->hDC, &item->rcItem, static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH)));
    }
};

// Records the order of what happens and ends itself from a timer.
class ProbeDialog : public CDialog {
public:
    ProbeDialog() : CDialog(IDD_VARNEL_DIALOG) {}
    std::vector<std::string> events;
    RecordingButton button;
    std::vector<MSG> preTranslated;
    bool swallowSpace = false;
    int okCalls = 0;
    int cancelCalls = 0;
    // 0 leaves the dialog open after the timer; another value goes to EndDialog and comes back
    // from DoModal.
    int endOnTimerWith = 0;

protected:
    int OnCreate(LPCREATESTRUCTW cs) override
    {
        events.push_back("create");
        return CDialog::OnCreate(cs);
    }
    void DoDataExchange(CDataExchange* dx) override
    {
        events.push_back(dx->m_bSaveAndValidate ? "save" : "load");
        // Runs on each exchange, not just the first, so DDX_Control has to cope with a button that
        // is already attached.
        DDX_Control(dx, IDC_BTN_MINIMIZE, button);
    }
    BOOL OnInitDialog() override
    {
        CDialog::OnInitDialog();
        // Recorded after the base call has returned, so an exchange done inside that call stands
        // before it in events.
        events.push_back("init");
        SetTimer(77, 10);
        return TRUE;
    }
    void OnTimer(UINT_PTR id) override
    {
        events.push_back("timer " + std::to_string(id));
        // A window timer repeats until it is killed; stopping it on the first tick keeps a single
        // timer entry in events.
        KillTimer(id);
        if (endOnTimerWith != 0) EndDialog(endOnTimerWith);
    }
    BOOL PreTranslateMessage(MSG* msg) override
    {
        if (msg->message == WM_KEYDOWN) {
            // Stored by value, because the pump reuses its MSG for the next message.
            preTranslated.push_back(*msg);
            // TRUE ends the message here: PumpUntil then neither translates nor dispatches it. It
            // was recorded above, so the test still sees it.
            if (swallowSpace && msg->wParam == VK_SPACE) return TRUE;
        }
        return CDialog::PreTranslateMessage(msg);
    }
    // Does not call the base class, so Enter is counted and the dialog stays open.
    void OnOK() override { ++okCalls; }
    void OnCancel() override
    {
        ++cancelCalls;
        EndDialog(IDCANCEL);
    }
};

// Pumps this thread's messages until `done` or about 5 seconds.
template <typename Done>
bool PumpUntil(HWND dialog, Done done)
{
    // The condition is tested between rounds, after the queue has been drained, and never in the
    // middle of a drain.
    for (int i = 0; i < 500 && !done(); ++i) {
        MSG msg;
        while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            // Pre-translation comes first and may consume the message. Dispatching a consumed key
            // as well would handle it twice.
            if (!WalkPreTranslateTree(dialog, &msg)) {
                ::TranslateMessage(&msg);
                ::DispatchMessageA(&msg);
            }
        }
        ::Sleep(10);
    }
    // Asked once more, so that a condition met in the last round still counts.
    return done();
}

class DialogTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ::InitCommonControls(); }
};

TEST_F(DialogTest, ModalDialogSeesCreateThenExchangeThenInitThenTimerAndReturnsEndValue)
{
    ProbeDialog dlg;
    dlg.endOnTimerWith = 42;
    // Blocks until the timer handler ends the dialog with 42; with endOnTimerWith left at 0
    // nothing in this test would end it.
    EXPECT_EQ(42, dlg.DoModal());
    std::vector<std::string> expected{"create", "load", "init", "timer 77"};
    EXPECT_EQ(expected, dlg.events);
    EXPECT_EQ(nullptr, dlg.m_hWnd);
    EXPECT_EQ(nullptr, dlg.button.m_hWnd);  // the control went with the dialog
}

TEST_F(DialogTest, DataExchangeSubclassesOnceAndReflectsDrawItem)
{
    ProbeDialog dlg;
    ASSERT_TRUE(dlg.Create(IDD_VARNEL_DIALOG));
    // The exchange has already run when Create returns: the button is attached without a call to
    // UpdateData.
    EXPECT_EQ(1, dlg.button.preSubclassCalls);
    EXPECT_EQ(::GetDlgItem(dlg.m_hWnd, IDC_BTN_MINIMIZE), dlg.button.m_hWnd);
    EXPECT_EQ(&dlg.button, CWnd::FromHandlePermanent(dlg.button.m_hWnd));
    dlg.UpdateData(FALSE);
    EXPECT_EQ(1, dlg.button.preSubclassCalls);  // already attached: left alone

    // A hidden window is not painted, so the draw request can only come once the dialog is shown.
    dlg.ShowWindow(SW_SHOWNOACTIVATE);
    EXPECT_TRUE(PumpUntil(dlg.m_hWnd, [&] { return dlg.button.drawItemCalls > 0; }));
    dlg.DestroyWindow();
}

TEST_F(DialogTest, KeysPassTheChildThenTheDialogPreTranslation)
{
    ProbeDialog dlg;
    ASSERT_TRUE(dlg.Create(IDD_VARNEL_DIALOG));
    dlg.swallowSpace = true;
    ::PostMessageA(dlg.button.m_hWnd, WM_KEYDOWN, VK_SPACE, 0);
    ::PostMessageA(dlg.m_hWnd, WM_KEYDOWN, VK_RETURN, 0);
    // Both keys were posted to this thread and arrive in that order. Since the condition is tested
    // only after a full drain, Enter has been handled completely by then and okCalls can be read
    // at once.
    ASSERT_TRUE(PumpUntil(dlg.m_hWnd, [&] { return dlg.preTranslated.size() == 2; }));
    // The space was addressed to the button, yet the dialog's PreTranslateMessage saw it too, with
    // the child's handle still in the message.
    EXPECT_EQ(dlg.button.m_hWnd, dlg.preTranslated[0].hwnd);
    EXPECT_EQ(1, dlg.okCalls);  // Enter reached the dialog manager: IDOK
    dlg.DestroyWindow();
}

TEST_F(DialogTest, EscapeAndCloseCommandArriveAsCancel)
{
    ProbeDialog dlg;
    ASSERT_TRUE(dlg.Create(IDD_VARNEL_DIALOG));
    ::PostMessageA(dlg.m_hWnd, WM_KEYDOWN, VK_ESCAPE, 0);
    // The window has to outlive this first cancel, because the close command below is sent to it.
    ASSERT_TRUE(PumpUntil(dlg.m_hWnd, [&] { return dlg.cancelCalls == 1; }));
    dlg.SendMessage(WM_SYSCOMMAND, SC_CLOSE, 0);
    // The default dialog procedure answers a close by posting IDCANCEL, so the second cancel is
    // awaited with the pump, not read right after the send.
    EXPECT_TRUE(PumpUntil(dlg.m_hWnd, [&] { return dlg.cancelCalls == 2; }));
    dlg.DestroyWindow();
}

TEST_F(DialogTest, WindowCreatedWithoutClassNameRoutesToTheObject)
{
    class Plain : public CWnd {
    public:
        int created = 0;
        int destroyed = 0;
        int OnCreate(LPCREATESTRUCTW cs) override
        {
            ++created;
            return CWnd::OnCreate(cs);
        }
        void PostNcDestroy() override { ++destroyed; }
    } wnd;
    ASSERT_TRUE(wnd.CreateEx(0, nullptr, L"plain", WS_POPUP, CRect(0, 0, 10, 10), nullptr, 0));
    EXPECT_EQ(1, wnd.created);
    EXPECT_EQ(&wnd, CWnd::FromHandlePermanent(wnd.m_hWnd));
    wnd.DestroyWindow();
    // PostNcDestroy is called within DestroyWindow, so no pumping is needed before the check.
    EXPECT_EQ(1, wnd.destroyed);
    EXPECT_EQ(nullptr, wnd.m_hWnd);
}

TEST_F(DialogTest, ExceptionInAHandlerDoesNotLeaveTheWindowProcedure)
{
    class Throwing : public CWnd {
        void OnTimer(UINT_PTR) override { throw std::runtime_error("boom"); }
    } wnd;
    ASSERT_TRUE(wnd.CreateEx(0, nullptr, L"t", WS_POPUP, CRect(0, 0, 10, 10), nullptr, 0));
    // The exception has to be caught inside the window procedure, as it must not unwind through
    // the system's calling frames. The sender gets 0 and the window can still be destroyed
    // normally.
    EXPECT_EQ(0, wnd.SendMessage(WM_TIMER, 1, 0));
    wnd.DestroyWindow();
}

}  // namespace
