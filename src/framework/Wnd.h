// CWnd: a window object wrapping an HWND it does not own. Windows made by
// Create/CreateEx, dialogs and subclassed controls route their messages
// through one static procedure to WindowProc, which calls the virtual On...
// handlers below; a handler that does not override calls Default(), the
// window's original procedure for the message being handled. The parent
// hands WM_DRAWITEM and WM_CTLCOLOR* back to the child's object
// (OnChildNotify), so owner-drawn and transparent controls paint themselves.
#pragma once

#include <windows.h>

#include <string>

#include "framework/Geometry.h"
#include "framework/RuntimeClass.h"

class CDataExchange;

class CWnd : public CObject {
public:
    CWnd() = default;
    // Leaves the window itself alone (only DestroyWindow or EndDialog end
    // it) but stops routing its messages to this object.
    ~CWnd() override;
    CWnd(const CWnd&) = delete;
    CWnd& operator=(const CWnd&) = delete;

    const CRuntimeClass* GetRuntimeClass() const override { return &classCWnd; }
    static const CRuntimeClass classCWnd;

    HWND m_hWnd = nullptr;
    HWND GetSafeHwnd() const { return m_hWnd; }
    operator HWND() const { return m_hWnd; }

    // The object routing messages of `wnd`, or null.
    static CWnd* FromHandlePermanent(HWND wnd);

    // Creation: a null class name means a plain window class of ours.
    virtual BOOL Create(LPCWSTR className, LPCWSTR windowName, DWORD style, const RECT& rect,
                        CWnd* parent, UINT id, void* context = nullptr);
    BOOL CreateEx(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, const RECT& rect,
                  CWnd* parent, UINT id);
    BOOL DestroyWindow();

    // Routes the messages of an existing window to this object; runs
    // PreSubclassWindow first. Fails when this object or `wnd` is taken.
    BOOL SubclassWindow(HWND wnd);
    BOOL SubclassDlgItem(UINT id, CWnd* parent);
    // Gives the window its original procedure back.
    HWND UnsubclassWindow();

    // Thin wrappers of the window calls.
    CWnd* GetParent() const;
    HWND GetDlgItem(int id) const { return ::GetDlgItem(m_hWnd, id); }
    int GetDlgCtrlID() const { return ::GetDlgCtrlID(m_hWnd); }
    BOOL MoveWindow(int x, int y, int width, int height, BOOL repaint = TRUE);
    BOOL MoveWindow(const RECT& r, BOOL repaint = TRUE);
    BOOL SetWindowPos(HWND after, int x, int y, int cx, int cy, UINT flags);
    void GetWindowRect(LPRECT r) const { ::GetWindowRect(m_hWnd, r); }
    void GetClientRect(LPRECT r) const { ::GetClientRect(m_hWnd, r); }
    void ScreenToClient(LPRECT r) const;
    void ScreenToClient(LPPOINT p) const { ::ScreenToClient(m_hWnd, p); }
    void ClientToScreen(LPPOINT p) const { ::ClientToScreen(m_hWnd, p); }
    void Invalidate(BOOL erase = TRUE) { ::InvalidateRect(m_hWnd, nullptr, erase); }
    void InvalidateRect(LPCRECT r, BOOL erase = TRUE) { ::InvalidateRect(m_hWnd, r, erase); }
    void UpdateWindow() { ::UpdateWindow(m_hWnd); }
    BOOL ShowWindow(int cmd) { return ::ShowWindow(m_hWnd, cmd); }
    BOOL EnableWindow(BOOL enable = TRUE) { return ::EnableWindow(m_hWnd, enable); }
    BOOL IsWindowEnabled() const { return ::IsWindowEnabled(m_hWnd); }
    BOOL IsWindowVisible() const { return ::IsWindowVisible(m_hWnd); }
    BOOL IsIconic() const { return ::IsIconic(m_hWnd); }
    void SetWindowText(LPCWSTR text) { ::SetWindowTextW(m_hWnd, text); }
    std::wstring GetWindowText() const;
    DWORD GetStyle() const { return static_cast<DWORD>(::GetWindowLongPtrW(m_hWnd, GWL_STYLE)); }
    DWORD GetExStyle() const
    {
        return static_cast<DWORD>(::GetWindowLongPtrW(m_hWnd, GWL_EXSTYLE));
    }
    // Removes then adds style bits; with `swpFlags`, makes the frame follow.
    BOOL ModifyStyle(DWORD remove, DWORD add, UINT swpFlags = 0);
    BOOL ModifyStyleEx(DWORD remove, DWORD add, UINT swpFlags = 0);
    UINT_PTR SetTimer(UINT_PTR id, UINT elapse) { return ::SetTimer(m_hWnd, id, elapse, nullptr); }
    BOOL KillTimer(UINT_PTR id) { return ::KillTimer(m_hWnd, id); }
    LRESULT SendMessage(UINT msg, WPARAM wp = 0, LPARAM lp = 0) const
    {
        return ::SendMessageW(m_hWnd, msg, wp, lp);
    }
    BOOL PostMessage(UINT msg, WPARAM wp = 0, LPARAM lp = 0) const
    {
        return ::PostMessageW(m_hWnd, msg, wp, lp);
    }
    HICON SetIcon(HICON icon, BOOL big);
    HMENU GetSystemMenu(BOOL revert) const { return ::GetSystemMenu(m_hWnd, revert); }
    // Centres over `alternate`, else over the owner, else over the desktop.
    void CenterWindow(CWnd* alternate = nullptr);
    int SetWindowRgn(HRGN rgn, BOOL redraw) { return ::SetWindowRgn(m_hWnd, rgn, redraw); }

    // The original procedure for the message being handled.
    LRESULT Default();
    // The original procedure for any message.
    LRESULT DefWindowProc(UINT msg, WPARAM wp, LPARAM lp);

    // Called before the message loop dispatches `msg` (a message for this
    // window or one of its children); TRUE means handled, do not dispatch.
    virtual BOOL PreTranslateMessage(MSG* msg);
    // Data exchange between the window and its member objects.
    virtual void DoDataExchange(CDataExchange* dx);
    BOOL UpdateData(BOOL saveAndValidate = TRUE);

protected:
    // Every message of the window comes here first.
    virtual LRESULT WindowProc(UINT msg, WPARAM wp, LPARAM lp);
    // Dispatch of WindowProc; TRUE when `msg` went to an On... handler.
    BOOL OnWndMsg(UINT msg, WPARAM wp, LPARAM lp, LRESULT* result);
    // A message the parent reflects back (WM_DRAWITEM, WM_CTLCOLOR*); TRUE
    // when this control handled it, with the parent's answer in `result`.
    virtual BOOL OnChildNotify(UINT msg, WPARAM wp, LPARAM lp, LRESULT* result);
    // Reflected WM_CTLCOLOR*: the brush for the background, or null for the
    // parent's own answer.
    virtual HBRUSH CtlColor(HDC dc, UINT ctlColor);

    // Runs when the object attaches to a window, before its messages come here.
    virtual void PreSubclassWindow() {}
    // Runs after the window is gone (WM_NCDESTROY); the object stays.
    virtual void PostNcDestroy() {}

    virtual int OnCreate(LPCREATESTRUCTW cs);
    virtual void OnDestroy();
    virtual void OnPaint();
    virtual BOOL OnEraseBkgnd(HDC dc);
    virtual void OnTimer(UINT_PTR id);
    virtual void OnMouseMove(UINT flags, CPoint point);
    virtual LRESULT OnMouseLeave();
    virtual void OnSysCommand(UINT id, LPARAM lp);
    virtual HCURSOR OnQueryDragIcon();
    virtual LRESULT OnSetText(WPARAM wp, LPARAM lp);
    virtual void OnSize(UINT type, int cx, int cy);
    virtual int OnMouseActivate(HWND topLevel, UINT hitTest, UINT message);
    // WM_COMMAND; TRUE when handled, else the original procedure runs.
    virtual BOOL OnCommand(WPARAM wp, LPARAM lp);

    // Hands the next window created on this thread to `wnd` (subclassed at
    // its very start, so it sees WM_NCCREATE and WM_CREATE).
    static void HookWindowCreate(CWnd* wnd);
    // Ends the hook; false when no window was handed over.
    static bool UnhookWindowCreate();

private:
    friend LRESULT CALLBACK VarnelWndProc(HWND, UINT, WPARAM, LPARAM);
    friend LRESULT CALLBACK VarnelCbtHook(int, WPARAM, LPARAM);
    struct CurrentMessage {
        UINT msg;
        WPARAM wp;
        LPARAM lp;
    };

    void AttachRouting(HWND wnd);
    void DetachRouting();
    BOOL ReflectToChild(UINT msg, WPARAM wp, LPARAM lp, LRESULT* result);
    LRESULT HandleNcDestroy(WPARAM wp, LPARAM lp);

    WNDPROC m_pfnSuper = nullptr;
    CurrentMessage m_current{};
};
