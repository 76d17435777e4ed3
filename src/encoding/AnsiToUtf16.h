// Strict conversions of narrow texts to UTF-16 that need the system's code
// page tables: the one system call of the plain-name rules and of the zip
// entry names, apart so that those also build natively (the fuzz build
// supplies its own conversion).
#pragma once

#include <string>

// From the system's ANSI code page. False when the text does not convert: a
// cut double-byte character or a sequence the code page does not know. An
// empty text gives an empty text.
bool AnsiToUtf16(const std::string& ansi, std::wstring& wide);
// The same from code page 936 (GBK), whatever the system's code page.
bool Cp936ToUtf16(const std::string& gbk, std::wstring& wide);
