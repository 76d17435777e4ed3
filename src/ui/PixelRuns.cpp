/*
 * Splits a pixel line into runs outside the key colour in one pass.
 */
#include "ui/PixelRuns.h"

std::vector<std::pair<int, int>> FindNonKeyRuns(const uint8_t* line, int width, int bytesPerPixel,
                                                uint32_t key)
{
    std::vector<std::pair<int, int>> runs;
    // -1 means no run is open. With K as key, the line K A A K B gives [1, 3) and [4, 5).
    int start = -1;
    for (int x = 0; x < width; ++x) {
        bool isKey = PixelColour(line + static_cast<size_t>(x) * bytesPerPixel) == key;
        if (!isKey && start < 0) start = x;
        if (isKey && start >= 0) {
            runs.emplace_back(start, x);
            start = -1;
        }
    }
    if (start >= 0) runs.emplace_back(start, width);
    return runs;
}
