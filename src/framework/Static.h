// CStatic: a static text or picture control.
#pragma once

#include "framework/Wnd.h"

class CStatic : public CWnd {
public:
    const CRuntimeClass* GetRuntimeClass() const override { return &classCStatic; }
    static const CRuntimeClass classCStatic;

    // The default id suits a label that is not looked up later; give an id of its own to one that
    // is.
    BOOL Create(LPCWSTR text, DWORD style, const RECT& rect, CWnd* parent, UINT id = 0xFFFF)
    {
        return CWnd::Create(L"STATIC", text, style, rect, parent, id);
    }
};
