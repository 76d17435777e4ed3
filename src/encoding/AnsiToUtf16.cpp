/*
 * Converts in two passes, one to measure and one to write, and refuses invalid input instead of
 * replacing it.
 */
#include "encoding/AnsiToUtf16.h"

#include <windows.h>

namespace {

bool ToUtf16(UINT codePage, const std::string& text, std::wstring& wide)
{
    wide.clear();
    // MultiByteToWideChar treats a length of 0 as an error, so empty text is answered here.
    if (text.empty()) return true;
    int size = static_cast<int>(text.size());
    // With the length given, no terminator is counted: the GBK bytes D6 D0 measure as one unit, a
    // lone D6 as 0.
    int units = MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, text.data(), size, nullptr, 0);
    if (units <= 0) return false;
    wide.resize(static_cast<size_t>(units));
    return MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, text.data(), size, &wide[0],
                               units) == units;
}

}  // namespace

bool AnsiToUtf16(const std::string& ansi, std::wstring& wide) { return ToUtf16(CP_ACP, ansi, wide); }

bool Cp936ToUtf16(const std::string& gbk, std::wstring& wide) { return ToUtf16(936, gbk, wide); }
