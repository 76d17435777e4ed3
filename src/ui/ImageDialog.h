// CImageDialog: a dialog shaped and painted by a picture. The parts of the
// picture in the key colour (magenta) are cut out of the window's region,
// so the desktop shows through them.
#pragma once

#include "framework/Dialog.h"
#include "ui/ImageResource.h"

class CImageDialog : public CDialog {
public:
    CImageDialog(UINT templateId, CWnd* parent = nullptr);
    ~CImageDialog() override;

    const CRuntimeClass* GetRuntimeClass() const override { return &classCImageDialog; }
    static const CRuntimeClass classCImageDialog;

    // Called once from the window's WM_CREATE handler. Loads the picture
    // unless one is already loaded (then that one stays, whatever `id`),
    // makes the window's region from it and moves the window to (0, 0) at
    // the picture's size. FALSE when the picture cannot be loaded or cut.
    BOOL LoadBackground(UINT id, LPCWSTR type);
    // The same from a picture file, which always replaces the picture held.
    BOOL LoadBackground(LPCWSTR path);

protected:
    // Copies the picture to the window; a derived window that paints for
    // itself calls this at the end of its own handler.
    void OnPaint() override;

    CImage m_background;
    const COLORREF m_keyColour;

private:
    BOOL ShapeWindowToBackground();
};
