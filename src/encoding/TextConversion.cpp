/*
 * Converts by measuring first and writing second, with flags of 0 so that unconvertible characters
 * are replaced and do not stop the conversion.
 */
#include "encoding/TextConversion.h"

#include <windows.h>

std::wstring WideFromAnsi(const std::string& ansi)
{
    if (ansi.empty()) return std::wstring();
    int length = static_cast<int>(ansi.size());
    int size = MultiByteToWideChar(CP_ACP, 0, ansi.data(), length, nullptr, 0);
    // A failed measurement gives an empty text, and the writing call is skipped.
    std::wstring wide(size > 0 ? static_cast<size_t>(size) : 0, L'\0');
    if (size > 0) MultiByteToWideChar(CP_ACP, 0, ansi.data(), length, &wide[0], size);
    return wide;
}

std::string AnsiFromWide(const std::wstring& wide)
{
    if (wide.empty()) return std::string();
    int length = static_cast<int>(wide.size());
    // The null default character selects the system's own replacement.
    int size = WideCharToMultiByte(CP_ACP, 0, wide.data(), length, nullptr, 0, nullptr, nullptr);
    std::string narrow(size > 0 ? static_cast<size_t>(size) : 0, '\0');
    if (size > 0)
        WideCharToMultiByte(CP_ACP, 0, wide.data(), length, &narrow[0], size, nullptr, nullptr);
    return narrow;
}

// A C string ends at its first zero character, whereas the std::wstring form converts embedded
// zeros too.
std::string AnsiFromWide(const wchar_t* wide) { return AnsiFromWide(std::wstring(wide ? wide : L"")); }
