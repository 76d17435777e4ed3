/*
 * Converts in two passes, one to measure and one to fill, both refusing invalid bytes.
 */
#include "download/AnsiToUtf16.h"

#include <windows.h>

bool AnsiToUtf16(const std::string& ansi, std::wstring& wide)
{
    wide.clear();
    // MultiByteToWideChar fails on length 0, so empty text must succeed here.
    if (ansi.empty()) return true;
    int size = static_cast<int>(ansi.size());
    int units = MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, ansi.data(), size, nullptr, 0);
    if (units <= 0) return false;
    wide.resize(static_cast<size_t>(units));
    return MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, ansi.data(), size, &wide[0], units) ==
           units;
}
