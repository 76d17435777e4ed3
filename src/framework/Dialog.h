// CDialog: a dialog made from a template resource of the exe, modal
// (DoModal, with our own message loop so that PreTranslateMessage runs for
// the dialog and its children) or modeless (Create). The object sees every
// message of the dialog from WM_NCCREATE on; WM_INITDIALOG calls
// OnInitDialog, whose default runs the data exchange.
#pragma once

#include "framework/DataExchange.h"
#include "framework/Wnd.h"

class CDialog : public CWnd {
public:
    explicit CDialog(UINT templateId, CWnd* parent = nullptr);
    ~CDialog() override;

    const CRuntimeClass* GetRuntimeClass() const override { return &classCDialog; }
    static const CRuntimeClass classCDialog;

    // Creates, shows and runs the dialog until EndDialog; returns the value
    // given to EndDialog, or -1 when the dialog cannot be created.
    virtual INT_PTR DoModal();
    // Creates the dialog without running a loop; the caller shows it.
    BOOL Create(UINT templateId, CWnd* parent = nullptr);
    // Ends a modal dialog with `result` (the loop then destroys the window);
    // a modeless dialog is only hidden.
    void EndDialog(int result);

    virtual BOOL OnInitDialog();
    virtual void OnOK();
    virtual void OnCancel();
    // Offers keyboard and mouse messages to the dialog manager (Tab, Enter,
    // Escape, arrow keys).
    BOOL PreTranslateMessage(MSG* msg) override;

protected:
    LRESULT WindowProc(UINT msg, WPARAM wp, LPARAM lp) override;
    // IDOK and IDCANCEL clicks go to OnOK and OnCancel.
    BOOL OnCommand(WPARAM wp, LPARAM lp) override;

    UINT m_nIDHelp;
    CWnd* m_pParentWnd;

private:
    HWND CreateFromTemplate(UINT templateId, HWND owner);
    void RunModalLoop();

    bool m_modalRunning = false;
    bool m_endModal = false;
    INT_PTR m_modalResult = -1;
};

// Runs the keyboard pre-translation from the message's window up to `top`:
// the first object on the way that handles the message stops the walk.
BOOL WalkPreTranslateTree(HWND top, MSG* msg);
