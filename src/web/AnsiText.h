// Conversions between the browser's wide texts and the program's narrow
// texts in the system's ANSI code page.
#pragma once

#include <string>

std::string AnsiFromWide(const wchar_t* text);
std::wstring WideFromAnsi(const char* text);
