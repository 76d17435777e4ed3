/*
 * Binds a dialog's control to its member object once; repeated exchanges succeed at once, and a
 * failed binding is logged.
 */
#include "framework/DataExchange.h"

#include "framework/Wnd.h"
#include "log/LogWriter.h"

bool DDX_Control(CDataExchange* dx, int id, CWnd& control)
{
    if (control.m_hWnd != nullptr) return true;
    if (control.SubclassDlgItem(static_cast<UINT>(id), dx->m_pDlgWnd)) return true;
    WriteLog(LOG_ERROR, "DDX_Control: no control " + std::to_string(id));
    return false;
}
