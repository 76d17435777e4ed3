// CButton: a push button control. An owner-drawn button paints in DrawItem,
// which the parent's WM_DRAWITEM reaches through reflection.
#pragma once

#include "framework/Wnd.h"

class CButton : public CWnd {
public:
    const CRuntimeClass* GetRuntimeClass() const override { return &classCButton; }
    static const CRuntimeClass classCButton;

    BOOL Create(LPCWSTR caption, DWORD style, const RECT& rect, CWnd* parent, UINT id);
    UINT GetState() const { return static_cast<UINT>(SendMessage(BM_GETSTATE)); }
    void SetState(BOOL highlight) { SendMessage(BM_SETSTATE, highlight); }
    UINT GetButtonStyle() const { return GetStyle() & 0xFFFF; }
    void SetButtonStyle(UINT style, BOOL redraw = TRUE) { SendMessage(BM_SETSTYLE, style, redraw); }

    // Paints an owner-drawn button; the default draws nothing.
    virtual void DrawItem(LPDRAWITEMSTRUCT) {}

protected:
    BOOL OnChildNotify(UINT msg, WPARAM wp, LPARAM lp, LRESULT* result) override;
};
