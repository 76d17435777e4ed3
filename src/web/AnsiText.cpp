/*
 * Converts between UTF-16 and the ANSI code page with one call to measure and one to fill; null,
 * empty or failing input gives an empty string.
 */
#include "web/AnsiText.h"

#include <windows.h>

std::string AnsiFromWide(const wchar_t* text)
{
    if (text == nullptr) return std::string();
    int size = WideCharToMultiByte(CP_ACP, 0, text, -1, nullptr, 0, nullptr, nullptr);
    // The size includes the terminator: 0 is a failure, 1 an empty text.
    if (size <= 1) return std::string();
    std::string out(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(CP_ACP, 0, text, -1, &out[0], size, nullptr, nullptr);
    out.resize(static_cast<size_t>(size - 1));
    return out;
}

std::wstring WideFromAnsi(const char* text)
{
    if (text == nullptr) return std::wstring();
    int size = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
    if (size <= 1) return std::wstring();
    std::wstring out(static_cast<size_t>(size), L'\0');
    MultiByteToWideChar(CP_ACP, 0, text, -1, &out[0], size);
    // Cuts off the terminator.
    out.resize(static_cast<size_t>(size - 1));
    return out;
}
