// CWnd's window calls and creation.
#include <vector>

#include "framework/DataExchange.h"
#include "framework/Wnd.h"

namespace {

const wchar_t kPlainClassName[] = L"VarnelWnd";

// The class of windows created without a class name: our procedure takes
// over at creation, so the class itself only needs the default procedure.
LPCWSTR PlainWindowClass()
{
    // Registers the class on the first call; a failed registration leaves atom at 0, so the next
    // call tries again.
    static ATOM atom = 0;
    if (atom == 0) {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof(wc);
        wc.style = CS_DBLCLKS;
        wc.lpfnWndProc = ::DefWindowProcW;
        wc.hInstance = ::GetModuleHandleW(nullptr);
        wc.hCursor = ::LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
        wc.lpszClassName = kPlainClassName;
        atom = ::RegisterClassExW(&wc);
    }
    return kPlainClassName;
}

}  // namespace

BOOL CWnd::Create(LPCWSTR className, LPCWSTR windowName, DWORD style, const RECT& rect, CWnd* parent,
                  UINT id, void*)
{
    return CreateEx(0, className, windowName, style | WS_CHILD, rect, parent, id);
}

BOOL CWnd::CreateEx(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style,
                    const RECT& rect, CWnd* parent, UINT id)
{
    if (m_hWnd != nullptr) return FALSE;
    // CreateWindowExW sends WM_NCCREATE and WM_CREATE before it returns, so the object has to be
    // attached from inside the call; the hook does that and is taken off right afterwards, before
    // a later window of this thread could claim it.
    HookWindowCreate(this);
    HWND wnd = ::CreateWindowExW(
        exStyle, className != nullptr ? className : PlainWindowClass(), windowName, style,
        rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top,
        parent != nullptr ? parent->m_hWnd : nullptr,
        reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)), ::GetModuleHandleW(nullptr), nullptr);
    UnhookWindowCreate();
    if (wnd == nullptr) {
        m_hWnd = nullptr;  // creation failed after the hook attached us
        return FALSE;
    }
    return TRUE;
}

// WM_NCDESTROY arrives during the call: HandleNcDestroy clears m_hWnd and PostNcDestroy may delete
// the object, so no member may be touched after it.
BOOL CWnd::DestroyWindow()
{
    if (m_hWnd == nullptr) return FALSE;
    return ::DestroyWindow(m_hWnd);
}

CWnd* CWnd::GetParent() const { return FromHandlePermanent(::GetParent(m_hWnd)); }

BOOL CWnd::MoveWindow(int x, int y, int width, int height, BOOL repaint)
{
    return ::MoveWindow(m_hWnd, x, y, width, height, repaint);
}

BOOL CWnd::MoveWindow(const RECT& r, BOOL repaint)
{
    return MoveWindow(r.left, r.top, r.right - r.left, r.bottom - r.top, repaint);
}

BOOL CWnd::SetWindowPos(HWND after, int x, int y, int cx, int cy, UINT flags)
{
    return ::SetWindowPos(m_hWnd, after, x, y, cx, cy, flags);
}

void CWnd::ScreenToClient(LPRECT r) const
{
    ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<LPPOINT>(r), 2);
}

std::wstring CWnd::GetWindowText() const
{
    int length = ::GetWindowTextLengthW(m_hWnd);
    // One more than the length for the terminator; the zero fill leaves an empty string if nothing
    // is read.
    std::vector<wchar_t> text(static_cast<size_t>(length) + 1, L'\0');
    ::GetWindowTextW(m_hWnd, text.data(), length + 1);
    return std::wstring(text.data());
}

// Removal comes before addition, so a bit in both masks ends up set: old 0x3, remove 0x1, add 0x5
// gives 0x7. FALSE means the bits were already as asked, and then the frame is not refreshed
// either.
static BOOL ModifyLong(HWND wnd, int index, DWORD remove, DWORD add, UINT swpFlags)
{
    DWORD old = static_cast<DWORD>(::GetWindowLongPtrW(wnd, index));
    DWORD now = (old & ~remove) | add;
    if (now == old) return FALSE;
    ::SetWindowLongPtrW(wnd, index, static_cast<LONG_PTR>(now));
    if (swpFlags != 0)
        ::SetWindowPos(wnd, nullptr, 0, 0, 0, 0,
                       SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | swpFlags);
    return TRUE;
}

BOOL CWnd::ModifyStyle(DWORD remove, DWORD add, UINT swpFlags)
{
    return ModifyLong(m_hWnd, GWL_STYLE, remove, add, swpFlags);
}

BOOL CWnd::ModifyStyleEx(DWORD remove, DWORD add, UINT swpFlags)
{
    return ModifyLong(m_hWnd, GWL_EXSTYLE, remove, add, swpFlags);
}

HICON CWnd::SetIcon(HICON icon, BOOL big)
{
    return reinterpret_cast<HICON>(
        SendMessage(WM_SETICON, big ? ICON_BIG : ICON_SMALL, reinterpret_cast<LPARAM>(icon)));
}

void CWnd::CenterWindow(CWnd* alternate)
{
    HWND over = alternate != nullptr ? alternate->m_hWnd : ::GetWindow(m_hWnd, GW_OWNER);
    if (over == nullptr) over = ::GetDesktopWindow();
    RECT area{};
    RECT own{};
    ::GetWindowRect(over, &area);
    ::GetWindowRect(m_hWnd, &own);
    int width = own.right - own.left;
    int height = own.bottom - own.top;
    // The sum of the area's edges less the window's size, halved: an area from 100 to 500 and a
    // width of 200 give (100 + 500 - 200) / 2 = 200, leaving 100 on both sides.
    POINT topLeft{(area.left + area.right - width) / 2, (area.top + area.bottom - height) / 2};
    // SetWindowPos takes a child's position in its parent's client coordinates, while the
    // rectangles above are in screen coordinates.
    if (::GetWindowLongPtrW(m_hWnd, GWL_STYLE) & WS_CHILD)
        ::ScreenToClient(::GetParent(m_hWnd), &topLeft);
    ::SetWindowPos(m_hWnd, nullptr, topLeft.x, topLeft.y, 0, 0,
                   SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// DoDataExchange returns nothing, so TRUE says only that the exchange ran to its end, not that the
// values were valid.
BOOL CWnd::UpdateData(BOOL saveAndValidate)
{
    CDataExchange dx(this, saveAndValidate);
    DoDataExchange(&dx);
    return TRUE;
}
