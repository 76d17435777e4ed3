// Strict conversion of a text in the system's ANSI code page to UTF-16: the
// one system call of the plain-name rules, apart so that the rules also
// build natively (the fuzz build supplies its own conversion).
#pragma once

#include <string>

// False when the text does not convert: a cut double-byte character or a
// sequence the code page does not know. An empty text gives an empty text.
bool AnsiToUtf16(const std::string& ansi, std::wstring& wide);
