// Message routing: the static window procedure, subclassing, the creation
// hook and the reflection of control messages to the child's object.
#include <exception>
#include <string>

#include "framework/WinApp.h"
#include "framework/Wnd.h"
#include "log/LogWriter.h"

namespace {

const wchar_t kObjectProperty[] = L"VarnelWndObject";

// The window object waiting for the next window created on this thread.
thread_local CWnd* t_wndInit = nullptr;
thread_local HHOOK t_cbtHook = nullptr;

bool IsCtlColorMessage(UINT msg) { return msg >= WM_CTLCOLORMSGBOX && msg <= WM_CTLCOLORSTATIC; }

}  // namespace

const CRuntimeClass CObject::classCObject = {"CObject", nullptr};
const CRuntimeClass CWnd::classCWnd = {"CWnd", &CObject::classCObject};

LRESULT CALLBACK VarnelWndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp)
{
    CWnd* wnd = CWnd::FromHandlePermanent(hwnd);
    // The property is gone once DetachRouting has run, yet a later subclasser may still call this
    // procedure; such messages get the default handling.
    if (wnd == nullptr) return ::DefWindowProcW(hwnd, msg, wp, lp);
    // Messages nest: a handler that sends its own window another message comes back in here before
    // it ends. The outer message is put back afterwards, so a later Default() in that handler
    // still passes on its own message.
    const CWnd::CurrentMessage outer = wnd->m_current;
    wnd->m_current = {msg, wp, lp};
    LRESULT result = 0;
    // No exception may return into Windows: report it and answer 0.
    try {
        // Returns without restoring m_current, since PostNcDestroy may have deleted the object.
        if (msg == WM_NCDESTROY) return wnd->HandleNcDestroy(wp, lp);
        result = wnd->WindowProc(msg, wp, lp);
    } catch (const std::exception& e) {
        WriteLog(LOG_ERROR, std::string("window procedure: ") + e.what());
    } catch (...) {
        WriteLog(LOG_ERROR, "window procedure: unknown exception");
    }
    wnd->m_current = outer;
    return result;
}

LRESULT CALLBACK VarnelCbtHook(int code, WPARAM wp, LPARAM lp)
{
    if (code == HCBT_CREATEWND && t_wndInit != nullptr) {
        CWnd* wnd = t_wndInit;
        // Cleared before attaching, so a window created from PreSubclassWindow or later from
        // OnCreate is not handed to the same object.
        t_wndInit = nullptr;
        wnd->AttachRouting(reinterpret_cast<HWND>(wp));
    }
    return ::CallNextHookEx(t_cbtHook, code, wp, lp);
}

CWnd::~CWnd()
{
    CWinApp* app = AfxGetApp();
    // The message loop reads m_pMainWnd for each message, so it must not keep pointing at a
    // destroyed object.
    if (app != nullptr && app->m_pMainWnd == this) app->m_pMainWnd = nullptr;
    if (m_hWnd != nullptr) DetachRouting();
}

CWnd* CWnd::FromHandlePermanent(HWND wnd)
{
    if (wnd == nullptr) return nullptr;
    return static_cast<CWnd*>(::GetPropW(wnd, kObjectProperty));
}

// The property goes on before the procedure is swapped, because VarnelWndProc finds the object
// through it. During PreSubclassWindow m_hWnd is set, but messages still go to the old procedure
// and m_pfnSuper is not filled in yet.
void CWnd::AttachRouting(HWND wnd)
{
    m_hWnd = wnd;
    ::SetPropW(wnd, kObjectProperty, this);
    PreSubclassWindow();
    m_pfnSuper = reinterpret_cast<WNDPROC>(
        ::SetWindowLongPtrW(wnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(VarnelWndProc)));
}

void CWnd::DetachRouting()
{
    // Restores the old procedure only while ours is the outermost one; if another subclasser sits
    // on top, writing here would cut it out of the chain.
    if (m_pfnSuper != nullptr &&
        ::GetWindowLongPtrW(m_hWnd, GWLP_WNDPROC) == reinterpret_cast<LONG_PTR>(VarnelWndProc))
        ::SetWindowLongPtrW(m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_pfnSuper));
    ::RemovePropW(m_hWnd, kObjectProperty);
    m_pfnSuper = nullptr;
    m_hWnd = nullptr;
}

BOOL CWnd::SubclassWindow(HWND wnd)
{
    if (m_hWnd != nullptr || wnd == nullptr || !::IsWindow(wnd) ||
        FromHandlePermanent(wnd) != nullptr)
        return FALSE;
    AttachRouting(wnd);
    return TRUE;
}

BOOL CWnd::SubclassDlgItem(UINT id, CWnd* parent)
{
    if (parent == nullptr) return FALSE;
    return SubclassWindow(::GetDlgItem(parent->m_hWnd, static_cast<int>(id)));
}

HWND CWnd::UnsubclassWindow()
{
    HWND wnd = m_hWnd;
    if (wnd != nullptr) DetachRouting();
    return wnd;
}

void CWnd::HookWindowCreate(CWnd* wnd)
{
    t_wndInit = wnd;
    if (t_cbtHook == nullptr)
        t_cbtHook = ::SetWindowsHookExW(WH_CBT, VarnelCbtHook, nullptr, ::GetCurrentThreadId());
}

bool CWnd::UnhookWindowCreate()
{
    if (t_cbtHook != nullptr) {
        ::UnhookWindowsHookEx(t_cbtHook);
        t_cbtHook = nullptr;
    }
    // VarnelCbtHook empties t_wndInit when it attaches the object, so null here means a window was
    // taken.
    bool handedOver = t_wndInit == nullptr;
    t_wndInit = nullptr;
    return handedOver;
}

LRESULT CWnd::HandleNcDestroy(WPARAM wp, LPARAM lp)
{
    // The original procedure runs first because DefWindowProc needs m_hWnd and m_pfnSuper, which
    // DetachRouting clears.
    LRESULT result = DefWindowProc(WM_NCDESTROY, wp, lp);
    DetachRouting();
    PostNcDestroy();  // may delete this object: nothing touches it afterwards
    return result;
}

LRESULT CWnd::Default() { return DefWindowProc(m_current.msg, m_current.wp, m_current.lp); }

LRESULT CWnd::DefWindowProc(UINT msg, WPARAM wp, LPARAM lp)
{
    if (m_pfnSuper != nullptr) return ::CallWindowProcW(m_pfnSuper, m_hWnd, msg, wp, lp);
    return ::DefWindowProcW(m_hWnd, msg, wp, lp);
}

LRESULT CWnd::WindowProc(UINT msg, WPARAM wp, LPARAM lp)
{
    LRESULT result = 0;
    if (OnWndMsg(msg, wp, lp, &result)) return result;
    return DefWindowProc(msg, wp, lp);
}

BOOL CWnd::ReflectToChild(UINT msg, WPARAM wp, LPARAM lp, LRESULT* result)
{
    HWND child = nullptr;
    // With wp 0 the item belongs to a menu and hwndItem holds a menu handle, not a window.
    if (msg == WM_DRAWITEM && wp != 0)
        child = reinterpret_cast<const DRAWITEMSTRUCT*>(lp)->hwndItem;
    else if (IsCtlColorMessage(msg))
        child = reinterpret_cast<HWND>(lp);
    CWnd* target = FromHandlePermanent(child);
    // WM_CTLCOLORDLG names the dialog itself in lp; the test against this keeps a window from
    // reflecting a message to itself.
    return target != nullptr && target != this && target->OnChildNotify(msg, wp, lp, result);
}

BOOL CWnd::OnChildNotify(UINT msg, WPARAM wp, LPARAM, LRESULT* result)
{
    if (!IsCtlColorMessage(msg)) return FALSE;
    // Turns the message into its CTLCOLOR_* index: WM_CTLCOLORSTATIC (0x0138) minus
    // WM_CTLCOLORMSGBOX (0x0132) gives 6, CTLCOLOR_STATIC.
    HBRUSH brush = CtlColor(reinterpret_cast<HDC>(wp), msg - WM_CTLCOLORMSGBOX);
    if (brush == nullptr) return FALSE;
    *result = reinterpret_cast<LRESULT>(brush);
    return TRUE;
}

// TRUE ends the routing with the value in result, which WindowProc sets to 0 beforehand, so
// handlers without a return value answer 0. Only messages without a case here are offered to the
// child's object.
BOOL CWnd::OnWndMsg(UINT msg, WPARAM wp, LPARAM lp, LRESULT* result)
{
    switch (msg) {
    case WM_CREATE: *result = OnCreate(reinterpret_cast<LPCREATESTRUCTW>(lp)); return TRUE;
    case WM_DESTROY: OnDestroy(); return TRUE;
    case WM_PAINT: OnPaint(); return TRUE;
    case WM_ERASEBKGND: *result = OnEraseBkgnd(reinterpret_cast<HDC>(wp)); return TRUE;
    case WM_TIMER: OnTimer(wp); return TRUE;
    // The casts to short keep the sign: with the mouse captured, x can be left of the window, and
    // 0xFFFB must become -5, not 65531.
    case WM_MOUSEMOVE:
        OnMouseMove(static_cast<UINT>(wp),
                    CPoint(static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp))));
        return TRUE;
    case WM_MOUSELEAVE: *result = OnMouseLeave(); return TRUE;
    case WM_SYSCOMMAND: OnSysCommand(static_cast<UINT>(wp), lp); return TRUE;
    case WM_QUERYDRAGICON: *result = reinterpret_cast<LRESULT>(OnQueryDragIcon()); return TRUE;
    case WM_SETTEXT: *result = OnSetText(wp, lp); return TRUE;
    case WM_SIZE: OnSize(static_cast<UINT>(wp), LOWORD(lp), HIWORD(lp)); return TRUE;
    case WM_MOUSEACTIVATE:
        *result = OnMouseActivate(reinterpret_cast<HWND>(wp), LOWORD(lp), HIWORD(lp));
        return TRUE;
    case WM_COMMAND:
        if (!OnCommand(wp, lp)) *result = Default();
        return TRUE;
    default: break;
    }
    if (ReflectToChild(msg, wp, lp, result)) return TRUE;
    return FALSE;
}

// The default handlers pass the message to the window's original procedure.
int CWnd::OnCreate(LPCREATESTRUCTW) { return static_cast<int>(Default()); }
void CWnd::OnDestroy() { Default(); }
void CWnd::OnPaint() { Default(); }
BOOL CWnd::OnEraseBkgnd(HDC) { return static_cast<BOOL>(Default()); }
void CWnd::OnTimer(UINT_PTR) { Default(); }
void CWnd::OnMouseMove(UINT, CPoint) { Default(); }
LRESULT CWnd::OnMouseLeave() { return Default(); }
void CWnd::OnSysCommand(UINT, LPARAM) { Default(); }
HCURSOR CWnd::OnQueryDragIcon() { return reinterpret_cast<HCURSOR>(Default()); }
LRESULT CWnd::OnSetText(WPARAM, LPARAM) { return Default(); }
void CWnd::OnSize(UINT, int, int) { Default(); }
int CWnd::OnMouseActivate(HWND, UINT, UINT) { return static_cast<int>(Default()); }
// FALSE makes OnWndMsg call Default(), so an override that handles the command must return TRUE or
// the original procedure sees it as well.
BOOL CWnd::OnCommand(WPARAM, LPARAM) { return FALSE; }
HBRUSH CWnd::CtlColor(HDC, UINT) { return nullptr; }
BOOL CWnd::PreTranslateMessage(MSG*) { return FALSE; }
void CWnd::DoDataExchange(CDataExchange*) {}
