// CProgressCtrl: the common controls' progress bar (InitCommonControls must
// have run). Each call forwards the control's message and returns its answer.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include "framework/Wnd.h"

// Position, range and step live in the control and no copy is kept here, so the calls mean
// something only after Create has succeeded.
class CProgressCtrl : public CWnd {
public:
    const CRuntimeClass* GetRuntimeClass() const override { return &classCProgressCtrl; }
    static const CRuntimeClass classCProgressCtrl;

    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id)
    {
        return CWnd::Create(PROGRESS_CLASSW, nullptr, style, rect, parent, id);
    }
    // Answers the position before the change, not the new one.
    int SetPos(int pos)
    {
        return static_cast<int>(SendMessage(PBM_SETPOS, static_cast<WPARAM>(pos)));
    }
    int GetPos() const { return static_cast<int>(SendMessage(PBM_GETPOS)); }
    // Moves from the current position, backwards when `delta` is negative, and also answers the
    // position before.
    int OffsetPos(int delta)
    {
        return static_cast<int>(SendMessage(PBM_DELTAPOS, static_cast<WPARAM>(delta)));
    }
    void SetRange(short lower, short upper)
    {
        // Both limits share one value of 16 bits each: 0 and 100 travel as 0x00640000. Wider
        // limits need SetRange32.
        SendMessage(PBM_SETRANGE, 0, MAKELPARAM(lower, upper));
    }
    void SetRange32(int lower, int upper)
    {
        SendMessage(PBM_SETRANGE32, static_cast<WPARAM>(lower), static_cast<LPARAM>(upper));
    }
    void GetRange(int& lower, int& upper) const
    {
        PBRANGE range{};
        // The message's own answer carries just one limit, so both are taken from the structure.
        SendMessage(PBM_GETRANGE, TRUE, reinterpret_cast<LPARAM>(&range));
        lower = range.iLow;
        upper = range.iHigh;
    }
    int SetStep(int step)
    {
        return static_cast<int>(SendMessage(PBM_SETSTEP, static_cast<WPARAM>(step)));
    }
    // Advances by the step from SetStep; past the upper limit the bar starts over from the
    // beginning.
    int StepIt() { return static_cast<int>(SendMessage(PBM_STEPIT)); }
};
