/*
 * Builds a skinned dialog whose bars and labels show one fixed SkinDemoState, copied at
 * construction and not changed afterwards. OnCreate loads the pictures, DoDataExchange ties the
 * member objects to the template's controls, and OnInitDialog then places and fills them. The
 * layout helpers send messages to those controls, so the binding has to be done before they run.
 * After that only the two caption buttons get handling of their own, in OnCommand.
 */
#include "SkinDemoDlg.h"

#include <cstdio>

#include "resource.h"
#include "ui/MainWindowLayout.h"

namespace {

using namespace main_window_layout;

void MoveTo(CWnd& control, const ControlPlace& place)
{
    control.MoveWindow(place.x, place.y, place.width, place.height, TRUE);
}

// Adds the sign without clamping or padding: 40 becomes "40%".
std::wstring PercentText(int percent) { return std::to_wstring(percent) + L"%"; }

}  // namespace

CSkinDemoDlg::CSkinDemoDlg(const SkinDemoState& state)
    : CImageDialog(IDD_VARNEL_DIALOG), m_state(state)
{}

int CSkinDemoDlg::OnCreate(LPCREATESTRUCTW cs)
{
    // A result of -1 from the base is passed on before any picture is loaded, because -1 from
    // window creation cancels the window.
    if (CImageDialog::OnCreate(cs) == -1) return -1;
    LoadBackground(IDR_PNG_BACKGROUND, L"" RT_PNG_NAME);
    m_btnClose.LoadImages(IDR_PNG_CLOSE_NORMAL, IDR_PNG_CLOSE_HOVER, IDR_PNG_CLOSE_PRESSED,
                          IDR_PNG_CLOSE_DISABLED, L"" RT_PNG_NAME);
    // The pressed picture is given twice, so the fourth slot, which holds the disabled picture for
    // the close button, repeats it here.
    m_btnMinimize.LoadImages(IDR_PNG_MINIMIZE_NORMAL, IDR_PNG_MINIMIZE_HOVER,
                             IDR_PNG_MINIMIZE_PRESSED, IDR_PNG_MINIMIZE_PRESSED, L"" RT_PNG_NAME);
    SetWindowText(L"Quorrin登录器");
    return 0;
}

void CSkinDemoDlg::DoDataExchange(CDataExchange* dx)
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

void CSkinDemoDlg::LayoutBars()
{
    // The three arrays run in parallel and must keep the same order: with the default state, index
    // 0 pairs the activity bar with 40 and index 1 the download bar with 70.
    CProgressST* bars[] = {&m_activityBar, &m_downloadBar};
    const ControlPlace places[] = {kActivityBar, kDownloadBar};
    const int percents[] = {m_state.activityPercent, m_state.downloadPercent};
    for (int i = 0; i < 2; ++i) {
        bars[i]->SetPatternBitmap(IDB_PROGRESS_PATTERN, TRUE);
        MoveTo(*bars[i], places[i]);
        // The range is set before SetPos because a progress bar limits its position to the current
        // range.
        bars[i]->SendMessage(PBM_SETRANGE32, 0, 100);
        // SWP_FRAMECHANGED makes the window recalculate its frame; without it the removed edge
        // could stay visible.
        bars[i]->ModifyStyleEx(WS_EX_STATICEDGE, 0, SWP_FRAMECHANGED);
        bars[i]->SetPos(percents[i]);
    }
}

void CSkinDemoDlg::LayoutLabels()
{
    MoveTo(m_lblStatus, kStatusLabel);
    MoveTo(m_lblActivityPercent, kActivityLabel);
    MoveTo(m_lblDownloadPercent, kDownloadLabel);
    CTransparentStatic* labels[] = {&m_lblStatus, &m_lblActivityPercent, &m_lblDownloadPercent};
    for (CTransparentStatic* label : labels) label->SetTextColor(kLabelColour);
    m_lblStatus.SetWindowText(m_state.status.c_str());
    m_lblActivityPercent.SetWindowText(PercentText(m_state.activityPercent).c_str());
    m_lblDownloadPercent.SetWindowText(PercentText(m_state.downloadPercent).c_str());
}

BOOL CSkinDemoDlg::OnInitDialog()
{
    CImageDialog::OnInitDialog();
    LayoutBars();
    LayoutLabels();
    // The login page's place: the placeholder draws nothing, the picture shows.
    ::MoveWindow(GetDlgItem(IDC_WEB_PAGE), kWebPage.x, kWebPage.y, kWebPage.width, kWebPage.height,
                 TRUE);
    // SWP_NOSIZE makes the two zeros ignored, so the button keeps its present size and only moves,
    // to the top of the sibling order.
    m_btnClose.SetWindowPos(HWND_TOP, kCloseButton.x, kCloseButton.y, 0, 0,
                            SWP_NOSIZE | SWP_NOREDRAW);
    m_btnMinimize.SetWindowPos(HWND_TOP, kMinimizeButton.x, kMinimizeButton.y, 0, 0,
                               SWP_NOSIZE | SWP_NOREDRAW);
    m_btn1034.EnableWindow(FALSE);
    CenterWindow();
    return TRUE;
}

// OnOK and OnCancel are overridden as empty, so the close button ends the dialog here by calling
// EndDialog directly. TRUE marks the command as handled; everything else goes to the base.
BOOL CSkinDemoDlg::OnCommand(WPARAM wp, LPARAM lp)
{
    if (HIWORD(wp) == BN_CLICKED && LOWORD(wp) == IDC_BTN_CLOSE) {
        EndDialog(IDCANCEL);
        return TRUE;
    }
    if (HIWORD(wp) == BN_CLICKED && LOWORD(wp) == IDC_BTN_MINIMIZE) {
        ShowWindow(SW_MINIMIZE);
        return TRUE;
    }
    return CImageDialog::OnCommand(wp, lp);
}
