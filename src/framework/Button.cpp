/*
 * Wraps the system BUTTON class: a WM_DRAWITEM arriving in OnChildNotify goes to the virtual
 * DrawItem and is reported as handled, other notifications go to CWnd.
 */
#include "framework/Button.h"

const CRuntimeClass CButton::classCButton = {"CButton", &CWnd::classCWnd};

BOOL CButton::Create(LPCWSTR caption, DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    return CWnd::Create(L"BUTTON", caption, style, rect, parent, id);
}

BOOL CButton::OnChildNotify(UINT msg, WPARAM wp, LPARAM lp, LRESULT* result)
{
    if (msg != WM_DRAWITEM) return CWnd::OnChildNotify(msg, wp, lp, result);
    DrawItem(reinterpret_cast<LPDRAWITEMSTRUCT>(lp));
    *result = TRUE;
    return TRUE;
}
