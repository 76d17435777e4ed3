// The code page conversions of the fuzz build: code page 936 (the program's
// system code page, and the zip names' code page) through the C library's
// iconv, strict like MB_ERR_INVALID_CHARS. Each UTF-16 unit lands in one wchar_t, as on Windows.
#include "encoding/AnsiToUtf16.h"

#include <iconv.h>

#include <cstdlib>
#include <vector>

namespace {

iconv_t Converter()
{
    static iconv_t converter = iconv_open("UTF-16LE", "CP936");
    if (converter == reinterpret_cast<iconv_t>(-1)) std::abort();  // no CP936: no fuzzing
    return converter;
}

}  // namespace

bool Cp936ToUtf16(const std::string& ansi, std::wstring& wide)
{
    wide.clear();
    iconv_t converter = Converter();
    iconv(converter, nullptr, nullptr, nullptr, nullptr);
    std::string in = ansi;
    std::vector<char> out(in.size() * 4 + 4);
    char* inPtr = in.data();
    size_t inLeft = in.size();
    char* outPtr = out.data();
    size_t outLeft = out.size();
    if (iconv(converter, &inPtr, &inLeft, &outPtr, &outLeft) == static_cast<size_t>(-1))
        return false;
    size_t bytes = out.size() - outLeft;
    for (size_t i = 0; i + 1 < bytes; i += 2)
        wide += static_cast<wchar_t>(static_cast<unsigned char>(out[i]) |
                                     static_cast<unsigned char>(out[i + 1]) << 8);
    return true;
}

bool AnsiToUtf16(const std::string& ansi, std::wstring& wide) { return Cp936ToUtf16(ansi, wide); }
