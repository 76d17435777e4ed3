// Where the main window's controls lie on its 945 x 707 picture (client
// coordinates) and the labels' colour: one table for the launcher's window
// and the skin demo, which must look the same.
#pragma once

#include <windows.h>

struct ControlPlace {
    int x, y, width, height;
};

namespace main_window_layout {

constexpr ControlPlace kActivityBar = {167, 550, 378, 14};
constexpr ControlPlace kDownloadBar = {167, 570, 378, 14};
constexpr ControlPlace kWebPage = {142, 152, 668, 358};
constexpr ControlPlace kActivityLabel = {550, 550, 156, 14};
constexpr ControlPlace kDownloadLabel = {550, 570, 156, 14};
constexpr ControlPlace kStatusLabel = {167, 534, 378, 14};
// The caption buttons keep their pictures' size; only their corner is placed.
constexpr POINT kCloseButton = {927, 234};
constexpr POINT kMinimizeButton = {829, 86};
constexpr COLORREF kLabelColour = RGB(0, 219, 248);

}  // namespace main_window_layout
