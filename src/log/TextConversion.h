// The conversions at the log's edges: the program's narrow texts are in the
// system's ANSI code page, standard output takes that code page, the log
// file takes UTF-8, and new code hands over wide (UTF-16) texts.
#pragma once

#include <string>

// ANSI code page -> UTF-16; bytes the code page does not know become U+FFFD.
std::wstring WideFromAnsi(const std::string& ansi);
// UTF-16 -> ANSI code page; characters it cannot show become "?".
std::string AnsiFromWide(const std::wstring& wide);
// UTF-16 -> UTF-8.
std::string Utf8FromWide(const std::wstring& wide);
