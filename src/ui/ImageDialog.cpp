/*
 * Loads a dialog's picture, cuts the window to it and copies it to the screen on each paint. Both
 * loaders end in the same shaping step, which needs the picture in place because the region and
 * the window size come from it.
 */
#include "ui/ImageDialog.h"

#include "framework/DC.h"

const CRuntimeClass CImageDialog::classCImageDialog = {"CImageDialog", &CDialog::classCDialog};

CImageDialog::CImageDialog(UINT templateId, CWnd* parent)
    : CDialog(templateId, parent), m_keyColour(kSkinKeyColour)
{}

CImageDialog::~CImageDialog() { m_background.Destroy(); }

BOOL CImageDialog::LoadBackground(UINT id, LPCWSTR type)
{
    if (m_background.IsNull() && !LoadImageFromResource(id, type, &m_background)) return FALSE;
    return ShapeWindowToBackground();
}

BOOL CImageDialog::LoadBackground(LPCWSTR path)
{
    if (FAILED(m_background.Load(path))) return FALSE;
    return ShapeWindowToBackground();
}

BOOL CImageDialog::ShapeWindowToBackground()
{
    CRgn region;
    // The empty rectangle only gives the region a valid handle; the builder then adds its runs to
    // that existing region.
    region.CreateRectRgn(0, 0, 0, 0);
    if (!BuildRegionFromImage(&m_background, &region, m_keyColour)) return FALSE;
    // The window owns the region from here on.
    SetWindowRgn(static_cast<HRGN>(region.Detach()), TRUE);
    MoveWindow(0, 0, m_background.GetWidth(), m_background.GetHeight(), TRUE);
    return TRUE;
}

void CImageDialog::OnPaint()
{
    if (IsIconic()) return;
    CPaintDC dc(m_hWnd);
    CRect window;
    GetWindowRect(&window);
    if (window.Width() == m_background.GetWidth() && window.Height() == m_background.GetHeight()) {
        // One to one: only the part being painted is copied (the labels have
        // their spots repainted at once on every new text).
        const RECT& area = dc.PaintStruct().rcPaint;
        // An update area from (10, 20) to (110, 34) becomes a 100 x 14 copy from the same spot of
        // the picture.
        int width = area.right - area.left, height = area.bottom - area.top;
        m_background.StretchBlt(dc, area.left, area.top, width, height, area.left, area.top, width,
                                height, SRCCOPY);
        return;
    }
    m_background.StretchBlt(dc, 0, 0, window.Width(), window.Height(), 0, 0, window.Width(),
                            window.Height(), SRCCOPY);
}
