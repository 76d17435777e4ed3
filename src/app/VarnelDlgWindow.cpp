// The window side of the main window: creation, layout, painting, keys and
// the two caption buttons.
#include "app/VarnelDlg.h"
#include "app/StreamedInstall.h"

#include <commctrl.h>

#include <cstring>

#include "app/BuiltInAddresses.h"
#include "app/ManifestFetch.h"
#include "app/PackageChecker.h"
#include "download/DownloadManager.h"
#include "framework/DC.h"
#include "platform/FileRetry.h"
#include "framework/WinApp.h"
#include "log/LogWriter.h"
#include "resource.h"
#include "texts/UserTexts.h"
#include "ui/MainWindowLayout.h"

namespace {

using namespace main_window_layout;

const UINT_PTR kLaunchTimer = 10001;
const UINT kLaunchTickMs = 200;
const wchar_t kZeroLabel[] = L"0.0.0.0";

// Where a control lies, in its parent's client coordinates.
RECT PlaceOf(CWnd& control)
{
    RECT r;
    control.GetWindowRect(&r);
    // A RECT is laid out as two POINTs, so a count of 2 maps both corners from screen to parent
    // client coordinates in one call.
    MapWindowPoints(nullptr, ::GetParent(control.GetSafeHwnd()), reinterpret_cast<POINT*>(&r), 2);
    return r;
}

// Moving a control to where it already lies would only repaint it and, for
// the labels, the parent again: every paint asks for these places.
void MoveTo(CWnd& control, const ControlPlace& place)
{
    if (!control.GetSafeHwnd()) return;
    RECT r = PlaceOf(control);
    if (r.left == place.x && r.top == place.y && r.right - r.left == place.width &&
        r.bottom - r.top == place.height)
        return;
    control.MoveWindow(place.x, place.y, place.width, place.height, TRUE);
}

// Compares and sets the position only: SWP_NOSIZE makes the two zeros ignored, so the button keeps
// its size. HWND_TOP also raises it above its siblings, and SWP_NOREDRAW moves it without a
// repaint, so a move made during painting starts no new one.
void MoveButtonTo(CWnd& button, POINT at)
{
    if (!button.GetSafeHwnd()) return;
    RECT r = PlaceOf(button);
    if (r.left == at.x && r.top == at.y) return;
    button.SetWindowPos(HWND_TOP, at.x, at.y, 0, 0, SWP_NOSIZE | SWP_NOREDRAW);
}

}  // namespace

int CVarnelDlg::OnCreate(LPCREATESTRUCTW cs)
{
    // The base class must have created its part first; passing on -1 makes the window creation
    // fail.
    if (CImageDialog::OnCreate(cs) == -1) return -1;
    LoadBackground(IDR_PNG_BACKGROUND, L"" RT_PNG_NAME);
    m_btnClose.LoadImages(IDR_PNG_CLOSE_NORMAL, IDR_PNG_CLOSE_HOVER, IDR_PNG_CLOSE_PRESSED,
                          IDR_PNG_CLOSE_DISABLED, L"" RT_PNG_NAME);
    // The pressed image serves for the disabled state as well.
    m_btnMinimize.LoadImages(IDR_PNG_MINIMIZE_NORMAL, IDR_PNG_MINIMIZE_HOVER,
                             IDR_PNG_MINIMIZE_PRESSED, IDR_PNG_MINIMIZE_PRESSED, L"" RT_PNG_NAME);
    SetWindowText(kWindowTitle);
    return 0;
}

void CVarnelDlg::DoDataExchange(CDataExchange* dx)
{
    CImageDialog::DoDataExchange(dx);
    DDX_Control(dx, IDC_BTN_CLOSE, m_btnClose);
    DDX_Control(dx, IDC_PROGRESS_DOWNLOAD, m_downloadBar);
    DDX_Control(dx, IDC_BTN_MINIMIZE, m_btnMinimize);
    DDX_Control(dx, IDC_BTN_START, m_btnStart);
    DDX_Control(dx, IDC_BTN_1034, m_btn1034);
    DDX_Control(dx, IDC_LBL_STATUS, m_lblStatus);
    DDX_Control(dx, IDC_PROGRESS_ACTIVITY, m_activityBar);
    DDX_Control(dx, IDC_LBL_ACTIVITY_PERCENT, m_lblActivityPercent);
    DDX_Control(dx, IDC_LBL_DOWNLOAD_PERCENT, m_lblDownloadPercent);
}

BOOL CVarnelDlg::OnInitDialog()
{
    CImageDialog::OnInitDialog();
    wchar_t about[128] = {};
    // The text is cut to the 128 units of the buffer; a missing string gives 0 and leaves the
    // system menu as it was.
    if (LoadStringW(AfxGetResourceHandle(), IDS_ABOUTBOX, about, 128) > 0) {
        HMENU menu = GetSystemMenu(FALSE);
        if (menu) {
            AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
            AppendMenuW(menu, MF_STRING, IDM_ABOUTBOX, about);
        }
    }
    SetIcon(m_hIcon, TRUE);
    SetIcon(m_hIcon, FALSE);
    LayoutControls();
    m_totalBytes = 0;
    m_doneBytes = 0;
    std::memset(m_chunkFlags.flags, 0, sizeof m_chunkFlags.flags);
    m_pDownloadManager = std::make_unique<DownloadManager>();
    LoadResumeFile();
    SetTimer(kLaunchTimer, kLaunchTickMs);
    PromptTick();  // the launch starts now, not one period later
    return TRUE;
}

// Posts the message the launch timer sends, with the same id, so the handler runs soon from the
// message queue and not inside the caller. Without a window it does nothing.
void CVarnelDlg::PromptTick()
{
    if (m_hWnd) PostMessage(WM_TIMER, kLaunchTimer);
}

void CVarnelDlg::LayoutControls()
{
    for (CProgressST* bar : {&m_activityBar, &m_downloadBar})
        bar->SetPatternBitmap(IDB_PROGRESS_PATTERN, TRUE);
    MoveTo(m_activityBar, kActivityBar);
    MoveTo(m_downloadBar, kDownloadBar);
    for (CProgressST* bar : {&m_activityBar, &m_downloadBar}) {
        // The control's own range message: the class keeps its own bounds.
        bar->SendMessage(PBM_SETRANGE, 0, MAKELPARAM(0, 100));
        bar->SetPos(0);
        bar->ModifyStyleEx(WS_EX_STATICEDGE, 0);
    }
    m_webPage.CreateOverPlaceholder(IDC_WEB_PAGE, this, static_cast<CHtml_Host_Handlers*>(this));
    m_webPage.Navigate(LoginPageAddress().c_str());
    // Test builds: the page the browser (Wine has none) would have completed.
    const std::string completedPage = TestSetting(TestSettingName::CompletedPage);
    if (!completedPage.empty()) m_webPage.OnDocumentComplete(completedPage.c_str());
    for (CTransparentStatic* label : {&m_lblDownloadPercent, &m_lblActivityPercent, &m_lblStatus})
        label->SetTextColor(kLabelColour);
    m_lblDownloadPercent.SetWindowText(kZeroLabel);
    m_lblActivityPercent.SetWindowText(kZeroLabel);
    m_lblStatus.SetWindowText(kStatusIdle);
    m_btnStart.EnableWindow(TRUE);
    m_btn1034.EnableWindow(FALSE);
    CenterWindow(CWnd::FromHandlePermanent(::GetDesktopWindow()));
}

// Runs at each paint of the window that is not minimized, so a control that has drifted is put
// back. It relies on MoveTo and MoveButtonTo leaving placed controls alone; otherwise each paint
// would cause the next.
void CVarnelDlg::RepositionControls()
{
    MoveTo(m_webPage, kWebPage);
    MoveTo(m_lblActivityPercent, kActivityLabel);
    MoveTo(m_lblDownloadPercent, kDownloadLabel);
    MoveTo(m_lblStatus, kStatusLabel);
    MoveButtonTo(m_btnClose, kCloseButton);
    MoveButtonTo(m_btnMinimize, kMinimizeButton);
}

void CVarnelDlg::OnPaint()
{
    if (IsIconic())
        PaintMinimized();
    else
        RepositionControls();
    CImageDialog::OnPaint();
}

void CVarnelDlg::PaintMinimized()
{
    CPaintDC dc(m_hWnd);
    SendMessage(WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(dc.GetSafeHdc()), 0);
    RECT client;
    GetClientRect(&client);
    // The + 1 rounds an odd gap up: a client width of 35 with an icon of 32 gives (35 - 32 + 1) /
    // 2 = 2, and a width of 36 gives 2 as well.
    int x = (client.right - client.left - GetSystemMetrics(SM_CXICON) + 1) / 2;
    int y = (client.bottom - client.top - GetSystemMetrics(SM_CYICON) + 1) / 2;
    DrawIcon(dc, x, y, m_hIcon);
}

HCURSOR CVarnelDlg::OnQueryDragIcon() { return static_cast<HCURSOR>(m_hIcon); }

void CVarnelDlg::OnSysCommand(UINT id, LPARAM lp)
{
    // Windows uses the low four bits of a system command itself, so they are masked off before
    // comparing: 0xF012 becomes 0xF010, for example.
    if ((id & 0xFFF0) == IDM_ABOUTBOX) return;  // the added item does nothing
    CImageDialog::OnSysCommand(id, lp);
}

// TRUE tells the framework that the command was handled; ids not listed here go on to the base
// class.
BOOL CVarnelDlg::OnCommand(WPARAM wp, LPARAM lp)
{
    switch (LOWORD(wp)) {
    case IDC_BTN_CLOSE:  // also Escape and the system close command
        OnCloseClicked();
        return TRUE;
    case IDC_BTN_MINIMIZE: ShowWindow(SW_MINIMIZE); return TRUE;
    case IDC_BTN_START: OnStartClicked(); return TRUE;
    default: return CImageDialog::OnCommand(wp, lp);
    }
}

void CVarnelDlg::OnCloseClicked()
{
    // Transfers under way end at once, so the close is prompt whatever the
    // servers do; the fetch thread then ends without starting anything.
    m_runEnd = std::string("closed by the player while ") + LaunchPhase();
    g_manifestAbandoned = true;
    FileRetriesAbandoned() = true;
    // A check under way ends within a block while the units stop, and has
    // no verdict: nothing is renamed, unpacked or deleted because of the
    // close; the package stays for the next start to check.
    if (m_pChecker) m_pChecker->Stop();
    if (m_pDownloadManager) m_pDownloadManager->StopUnits();
    if (m_bStreaming) m_pStreamed->Stop();  // its thread waits for no chunk any more
    m_pChecker.reset();
    EndDialog(IDCANCEL);
}

// Returning TRUE drops the key before it is dispatched, so Space cannot press a focused button and
// Tab cannot move the focus.
BOOL CVarnelDlg::PreTranslateMessage(MSG* msg)
{
    if (msg->message == WM_KEYDOWN && (msg->wParam == VK_SPACE || msg->wParam == VK_TAB))
        return TRUE;
    return CImageDialog::PreTranslateMessage(msg);
}

// Empty so that Enter does not end the dialog, as the default handling would.
void CVarnelDlg::OnOK() {}

// Empty as well: ending the dialog here would skip the flags and the stop of the transfers in
// OnCloseClicked.
void CVarnelDlg::OnCancel() {}
