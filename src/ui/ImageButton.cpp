/*
 * Fills the button's four state pictures from resources or from files and suppresses background
 * erasing for whatever class does the drawing.
 */
#include "ui/ImageButton.h"

#include "ui/ImageResource.h"

const CRuntimeClass CImageButton::classCImageButton = {"CImageButton", &CButton::classCButton};

BOOL CImageButton::LoadImages(UINT normal, UINT hover, UINT pressed, UINT disabled, LPCWSTR type)
{
    // Ids and pictures are paired by index, so both arrays must keep the order normal, hover,
    // pressed, disabled.
    const UINT ids[] = {normal, hover, pressed, disabled};
    CImage* images[] = {&m_imgNormal, &m_imgHover, &m_imgPressed, &m_imgDisabled};
    for (int i = 0; i < 4; ++i) {
        if (!LoadImageFromResource(ids[i], type, images[i])) return FALSE;
    }
    return TRUE;
}

BOOL CImageButton::LoadImages(LPCWSTR normal, LPCWSTR hover, LPCWSTR pressed, LPCWSTR disabled)
{
    const LPCWSTR paths[] = {normal, hover, pressed, disabled};
    CImage* images[] = {&m_imgNormal, &m_imgHover, &m_imgPressed, &m_imgDisabled};
    for (int i = 0; i < 4; ++i) {
        if (FAILED(images[i]->Load(paths[i]))) return FALSE;
    }
    return TRUE;
}

BOOL CImageButton::OnEraseBkgnd(HDC)
{
    return TRUE;  // the picture covers the button: nothing to erase, no flicker
}
