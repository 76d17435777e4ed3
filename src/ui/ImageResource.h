// Pictures from the program's resources and window regions cut out of them.
#pragma once

#include <windows.h>

#include "framework/GdiObject.h"
#include "framework/Image.h"

// The transparent colour of every skinned picture: magenta.
const COLORREF kSkinKeyColour = RGB(255, 0, 255);

// Loads resource `id` of `type` from the exe into `image`, emptying it first.
// RT_CURSOR, RT_BITMAP and RT_ICON read a bitmap resource and report true
// even when there is none (the image then stays empty). Other types are
// decoded through GDI+: false when the resource is missing or empty or does
// not decode.
bool LoadImageFromResource(UINT id, LPCWSTR type, CImage* image);

// Adds to `region` one rectangle per run of pixels of each line whose colour
// differs from `key`. False for an empty image, for a picture of fewer than
// 24 bits per pixel, or when a rectangle cannot be made (the region then
// keeps what it got so far).
bool BuildRegionFromImage(CImage* image, CRgn* region, COLORREF key);
