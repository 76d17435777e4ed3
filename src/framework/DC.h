// Device contexts. CDC wraps an HDC; a memory context made with
// CreateCompatibleDC belongs to it and is deleted with it. CPaintDC,
// CClientDC and CWindowDC are scope-bound: they end painting or release the
// context when they go. CSelectObject puts the old object back when it goes.
#pragma once

#include <windows.h>

class CDC {
public:
    CDC() = default;
    virtual ~CDC() { DeleteDC(); }
    CDC(const CDC&) = delete;
    CDC& operator=(const CDC&) = delete;

    HDC GetSafeHdc() const { return m_hDC; }
    operator HDC() const { return m_hDC; }

    // A memory context compatible with `dc` (the screen for null), owned.
    BOOL CreateCompatibleDC(HDC dc);
    // Deletes an owned memory context; a borrowed one is left alone.
    BOOL DeleteDC();
    // Wraps a context without owning it.
    void Attach(HDC dc);
    HDC Detach();

    BOOL BitBlt(int x, int y, int width, int height, HDC src, int srcX, int srcY, DWORD rop) const
    {
        return ::BitBlt(m_hDC, x, y, width, height, src, srcX, srcY, rop);
    }
    int SetBkMode(int mode) const { return ::SetBkMode(m_hDC, mode); }
    COLORREF SetTextColor(COLORREF colour) const { return ::SetTextColor(m_hDC, colour); }
    int GetDeviceCaps(int index) const { return ::GetDeviceCaps(m_hDC, index); }

protected:
    HDC m_hDC = nullptr;
    bool m_owned = false;
};

class CPaintDC : public CDC {
public:
    explicit CPaintDC(HWND wnd) : m_wnd(wnd) { m_hDC = ::BeginPaint(wnd, &m_ps); }
    ~CPaintDC() override
    {
        ::EndPaint(m_wnd, &m_ps);
        m_hDC = nullptr;
    }
    const PAINTSTRUCT& PaintStruct() const { return m_ps; }

private:
    HWND m_wnd;
    PAINTSTRUCT m_ps{};
};

// A context from GetDC or GetWindowDC, released when it goes.
class CReleasedDC : public CDC {
public:
    ~CReleasedDC() override
    {
        ::ReleaseDC(m_wnd, m_hDC);
        m_hDC = nullptr;
    }

protected:
    CReleasedDC(HWND wnd, HDC dc) : m_wnd(wnd) { m_hDC = dc; }

private:
    HWND m_wnd;
};

// The client area's context.
class CClientDC : public CReleasedDC {
public:
    explicit CClientDC(HWND wnd) : CReleasedDC(wnd, ::GetDC(wnd)) {}
};

// The whole window's context, origin at the window's top-left corner.
class CWindowDC : public CReleasedDC {
public:
    explicit CWindowDC(HWND wnd) : CReleasedDC(wnd, ::GetWindowDC(wnd)) {}
};

// Selects an object into a context for the guard's scope.
class CSelectObject {
public:
    CSelectObject(HDC dc, HGDIOBJ obj) : m_dc(dc), m_old(::SelectObject(dc, obj)) {}
    ~CSelectObject() { Restore(); }
    CSelectObject(const CSelectObject&) = delete;
    CSelectObject& operator=(const CSelectObject&) = delete;

    // Puts the old object back now; the destructor then does nothing.
    void Restore()
    {
        if (m_old != nullptr && m_old != HGDI_ERROR) ::SelectObject(m_dc, m_old);
        m_old = nullptr;
    }

private:
    HDC m_dc;
    HGDIOBJ m_old;
};
