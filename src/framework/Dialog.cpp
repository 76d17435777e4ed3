/*
 * Creates dialogs from templates under a creation hook that ties the object to its window. For a
 * modal dialog, DoModal disables the owner, pumps messages until EndDialog sets m_endModal or the
 * window is gone, then enables the owner and destroys the window. The loop offers each message to
 * WalkPreTranslateTree first and dispatches it only when no object handled it.
 */
#include "framework/Dialog.h"

#include "framework/BrowserPlaceholder.h"
#include "framework/WinApp.h"

const CRuntimeClass CDialog::classCDialog = {"CDialog", &CWnd::classCWnd};

namespace {

// Everything is handled in the window procedure the dialog was given at
// creation; the dialog manager's own handling stays the default.
INT_PTR CALLBACK PassiveDialogProc(HWND, UINT, WPARAM, LPARAM) { return FALSE; }

bool IsInputMessage(UINT msg)
{
    return (msg >= WM_KEYFIRST && msg <= WM_KEYLAST) ||
           (msg >= WM_MOUSEFIRST && msg <= WM_MOUSELAST);
}

}  // namespace

BOOL WalkPreTranslateTree(HWND top, MSG* msg)
{
    for (HWND wnd = msg->hwnd; wnd != nullptr; wnd = ::GetParent(wnd)) {
        CWnd* object = CWnd::FromHandlePermanent(wnd);
        if (object != nullptr && object->PreTranslateMessage(msg)) return TRUE;
        // GetParent returns the owner of a popup window, so without this stop the walk could leave
        // the dialog and offer its messages to the owner too.
        if (wnd == top) break;
    }
    return FALSE;
}

CDialog::CDialog(UINT templateId, CWnd* parent) : m_nIDHelp(templateId), m_pParentWnd(parent) {}

CDialog::~CDialog()
{
    if (m_hWnd != nullptr && !m_modalRunning) ::DestroyWindow(m_hWnd);
}

HWND CDialog::CreateFromTemplate(UINT templateId, HWND owner)
{
    // Both steps must come before the creation call: the template may need the placeholder class,
    // and the hook attaches this object while the window is being made.
    RegisterBrowserPlaceholderClass();
    HookWindowCreate(this);
    HWND wnd = ::CreateDialogParamW(AfxGetResourceHandle(), MAKEINTRESOURCEW(templateId), owner,
                                    PassiveDialogProc, 0);
    UnhookWindowCreate();
    if (wnd == nullptr && m_hWnd != nullptr)
        m_hWnd = nullptr;  // creation failed after the hook attached us
    return wnd;
}

BOOL CDialog::Create(UINT templateId, CWnd* parent)
{
    if (m_hWnd != nullptr) return FALSE;
    m_nIDHelp = templateId;
    m_pParentWnd = parent;
    return CreateFromTemplate(templateId, parent != nullptr ? parent->m_hWnd : nullptr) != nullptr;
}

INT_PTR CDialog::DoModal()
{
    if (m_hWnd != nullptr) return -1;
    HWND owner = m_pParentWnd != nullptr ? m_pParentWnd->m_hWnd : nullptr;
    // An owner that was already disabled is left so on return, which keeps nested modal dialogs
    // from enabling a window too early.
    bool ownerDisabled = owner != nullptr && ::IsWindowEnabled(owner);
    if (ownerDisabled) ::EnableWindow(owner, FALSE);
    // Set before creation because OnInitDialog runs inside it and may call EndDialog; the dialog
    // is then never shown, the loop ends at once and the given result is returned.
    m_modalRunning = true;
    m_endModal = false;
    m_modalResult = -1;
    if (CreateFromTemplate(m_nIDHelp, owner) != nullptr) {
        if (!m_endModal) ::ShowWindow(m_hWnd, SW_SHOWNORMAL);
        RunModalLoop();
        if (m_hWnd != nullptr)
            ::SetWindowPos(
                m_hWnd, nullptr, 0, 0, 0, 0,
                SWP_HIDEWINDOW | SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE | SWP_NOZORDER);
    }
    // The owner must be enabled before the dialog is destroyed; otherwise Windows finds it
    // disabled and may activate another program's window.
    if (ownerDisabled) ::EnableWindow(owner, TRUE);
    if (m_hWnd != nullptr) ::DestroyWindow(m_hWnd);
    m_modalRunning = false;
    return m_modalResult;
}

void CDialog::RunModalLoop()
{
    MSG msg{};
    while (!m_endModal && m_hWnd != nullptr) {
        BOOL got = ::GetMessageW(&msg, nullptr, 0, 0);
        if (got == 0) {
            ::PostQuitMessage(static_cast<int>(msg.wParam));  // for the outer loop
            break;
        }
        if (got == -1) break;
        if (!WalkPreTranslateTree(m_hWnd, &msg)) {
            ::TranslateMessage(&msg);
            ::DispatchMessageW(&msg);
        }
    }
}

void CDialog::EndDialog(int result)
{
    m_modalResult = result;
    if (m_hWnd == nullptr) return;
    if (m_modalRunning) {
        m_endModal = true;
        ::PostMessageW(m_hWnd, WM_NULL, 0, 0);  // wakes the modal loop
    } else {
        ::ShowWindow(m_hWnd, SW_HIDE);
    }
}

BOOL CDialog::PreTranslateMessage(MSG* msg)
{
    if (m_hWnd == nullptr || !IsInputMessage(msg->message)) return FALSE;
    // IsDialogMessageW translates and dispatches what it handles, so TRUE must keep the caller
    // from dispatching the message again.
    return ::IsDialogMessageW(m_hWnd, msg);
}

LRESULT CDialog::WindowProc(UINT msg, WPARAM wp, LPARAM lp)
{
    if (msg == WM_INITDIALOG) return OnInitDialog();
    return CWnd::WindowProc(msg, wp, lp);
}

BOOL CDialog::OnInitDialog()
{
    UpdateData(FALSE);
    return TRUE;
}

BOOL CDialog::OnCommand(WPARAM wp, LPARAM)
{
    // BN_CLICKED is 0, so the IDOK and IDCANCEL commands that the dialog manager makes from Enter
    // and Escape pass this test as well.
    if (HIWORD(wp) != BN_CLICKED) return FALSE;
    switch (LOWORD(wp)) {
    case IDOK: OnOK(); return TRUE;
    case IDCANCEL: OnCancel(); return TRUE;
    default: return FALSE;
    }
}

void CDialog::OnOK()
{
    UpdateData(TRUE);
    EndDialog(IDOK);
}

void CDialog::OnCancel() { EndDialog(IDCANCEL); }
