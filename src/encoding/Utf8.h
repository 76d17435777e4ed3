// UTF-8 to and from UTF-16 by the encoding's own rules, without a system
// call: zip entry names flagged as UTF-8, manifests that begin with the
// UTF-8 mark, the uninstaller's hand-over file. A wchar_t holds one UTF-16
// unit, as on Windows. No window headers: it also builds natively.
#pragma once

#include <string>

// False for anything that is not well-formed UTF-8: a stray or missing
// continuation byte, an overlong form, a surrogate, a value past U+10FFFF.
bool Utf8ToUtf16(const std::string& utf8, std::wstring& wide);
// Lone surrogates become U+FFFD.
std::string Utf16ToUtf8(const std::wstring& wide);
