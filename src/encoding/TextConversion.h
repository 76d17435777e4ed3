// Lenient conversions between UTF-16 and the system's ANSI code page, for
// texts shown or logged (encoding/Utf8.h converts UTF-8 by its own rules;
// encoding/AnsiToUtf16.h refuses what does not convert). Standard output and
// the older narrow texts are in the ANSI code page; paths are UTF-16.
#pragma once

#include <string>

// ANSI code page -> UTF-16; bytes the code page does not know become U+FFFD.
std::wstring WideFromAnsi(const std::string& ansi);
// UTF-16 -> ANSI code page; characters it cannot show become "?".
std::string AnsiFromWide(const std::wstring& wide);
// The same for a C string (a BSTR); null is an empty text.
std::string AnsiFromWide(const wchar_t* wide);
