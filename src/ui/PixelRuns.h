// Runs of pixels in one line of a picture that are not the key colour: the
// pure part of cutting a window region out of a picture.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

// A pixel's colour as a COLORREF (red | green << 8 | blue << 16) from its
// first three bytes in memory, which are blue, green and red; a fourth
// (alpha) byte plays no part.
inline uint32_t PixelColour(const uint8_t* pixel)
{
    return static_cast<uint32_t>(pixel[2]) | static_cast<uint32_t>(pixel[1]) << 8 |
           static_cast<uint32_t>(pixel[0]) << 16;
}

// Every maximal run [x0, x1) of pixels whose colour differs from `key` in a
// line of `width` pixels of `bytesPerPixel` bytes each, left to right; a run
// may reach the last column.
std::vector<std::pair<int, int>> FindNonKeyRuns(const uint8_t* line, int width, int bytesPerPixel,
                                                uint32_t key);
