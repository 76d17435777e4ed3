// CImageButton: a push button holding one picture per state (normal, hover,
// pressed, disabled) that never has its background erased. Drawing is the
// derived class's.
#pragma once

#include "framework/Button.h"
#include "framework/Image.h"

class CImageButton : public CButton {
public:
    const CRuntimeClass* GetRuntimeClass() const override { return &classCImageButton; }
    static const CRuntimeClass classCImageButton;

    // Loads the four pictures in order from resources of `type`; stops at
    // the first failure with FALSE (earlier pictures stay loaded, the failed
    // one empty, later ones as they were). May run before the button exists.
    BOOL LoadImages(UINT normal, UINT hover, UINT pressed, UINT disabled, LPCWSTR type);
    // The same from picture files.
    BOOL LoadImages(LPCWSTR normal, LPCWSTR hover, LPCWSTR pressed, LPCWSTR disabled);

protected:
    BOOL OnEraseBkgnd(HDC dc) override;

    CImage m_imgNormal;
    CImage m_imgHover;
    CImage m_imgPressed;
    CImage m_imgDisabled;
};
