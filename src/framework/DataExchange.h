// Data exchange between a dialog and its member objects: DDX_Control
// attaches a member control object to the dialog's control of an id.
#pragma once

#include <windows.h>

class CWnd;

class CDataExchange {
public:
    CDataExchange(CWnd* dlgWnd, BOOL saveAndValidate)
        : m_bSaveAndValidate(saveAndValidate), m_pDlgWnd(dlgWnd)
    {}

    BOOL m_bSaveAndValidate;
    CWnd* m_pDlgWnd;
};

// Subclasses the control `id` of the dialog into `control` the first time
// (its PreSubclassWindow runs); later exchanges leave it as it is. Returns
// false when the dialog has no such control.
bool DDX_Control(CDataExchange* dx, int id, CWnd& control);
