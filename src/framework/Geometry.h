// Points, sizes and rectangles with the few helpers the window code uses.
#pragma once

#include <windows.h>

class CPoint : public POINT {
public:
    CPoint()
    {
        x = 0;
        y = 0;
    }
    CPoint(int px, int py)
    {
        x = px;
        y = py;
    }
};

class CRect : public RECT {
public:
    CRect() { SetRect(0, 0, 0, 0); }
    CRect(int l, int t, int r, int b) { SetRect(l, t, r, b); }
    // Not explicit, so a plain RECT filled by a Windows call can be given where a CRect is wanted.
    CRect(const RECT& r) { SetRect(r.left, r.top, r.right, r.bottom); }

    void SetRect(int l, int t, int r, int b)
    {
        left = l;
        top = t;
        right = r;
        bottom = b;
    }
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    // The edges are not put in order first: left 5 with right 5 is empty, and so is left 5 with
    // right 3.
    bool IsRectEmpty() const { return right <= left || bottom <= top; }
    // The right and bottom edges lie outside: from left 0 to right 10, x = 9 is in and x = 10 is
    // not.
    bool PtInRect(POINT p) const { return ::PtInRect(this, p) != FALSE; }
    operator LPRECT() { return this; }
    operator LPCRECT() const { return this; }
};
