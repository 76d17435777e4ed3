/*
 * Decodes and encodes one code point at a time, with the two Append helpers writing the target
 * form. Decoding is strict and stops at the first malformed sequence; encoding always succeeds.
 * The helpers do no checks, so their callers pass only values up to 0x10FFFF that are not
 * surrogates.
 */
#include "encoding/Utf8.h"

namespace {

bool IsContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

void AppendUtf16(unsigned long code, std::wstring& wide)
{
    if (code < 0x10000) {
        wide += static_cast<wchar_t>(code);
        return;
    }
    // U+1F600 leaves 0xF600: the upper ten bits give D83D, the lower ten DE00.
    code -= 0x10000;
    wide += static_cast<wchar_t>(0xD800 + (code >> 10));
    wide += static_cast<wchar_t>(0xDC00 + (code & 0x3FF));
}

void AppendUtf8(unsigned long code, std::string& utf8)
{
    if (code < 0x80) {
        utf8 += static_cast<char>(code);
        return;
    }
    int extra = code < 0x800 ? 1 : code < 0x10000 ? 2 : 3;
    const unsigned long leads[] = {0, 0xC0, 0xE0, 0xF0};
    // U+20AC has two extra bytes: E0 | 2 gives E2, then 82 and AC follow, six bits each.
    utf8 += static_cast<char>(leads[extra] | (code >> (6 * extra)));
    for (int shift = 6 * (extra - 1); shift >= 0; shift -= 6)
        utf8 += static_cast<char>(0x80 | ((code >> shift) & 0x3F));
}

}  // namespace

bool Utf8ToUtf16(const std::string& utf8, std::wstring& wide)
{
    wide.clear();
    for (size_t i = 0; i < utf8.size();) {
        unsigned char lead = static_cast<unsigned char>(utf8[i]);
        // C0 and C1 could only begin overlong forms, and F5 upwards only values past U+10FFFF, so
        // they are refused here like a stray continuation byte.
        int extra = lead < 0x80 ? 0 : lead >= 0xC2 && lead < 0xE0 ? 1 : (lead & 0xF0) == 0xE0 ? 2
                    : lead >= 0xF0 && lead < 0xF5 ? 3 : -1;
        // The sequence needs extra + 1 bytes. On false, wide may hold the characters decoded so
        // far.
        if (extra < 0 || utf8.size() - i <= static_cast<size_t>(extra)) return false;
        unsigned long code = extra == 0 ? lead : lead & (0x3F >> extra);
        for (int k = 1; k <= extra; ++k) {
            unsigned char next = static_cast<unsigned char>(utf8[i + static_cast<size_t>(k)]);
            if (!IsContinuation(next)) return false;
            code = (code << 6) | (next & 0x3F);
        }
        // Two-byte overlongs are already excluded by the lead test. E0 80 80 decodes to 0 and is
        // caught here, as is ED A0 80, the surrogate D800.
        bool overlong = (extra == 2 && code < 0x800) || (extra == 3 && code < 0x10000);
        if (overlong || code > 0x10FFFF || (code >= 0xD800 && code < 0xE000)) return false;
        AppendUtf16(code, wide);
        i += static_cast<size_t>(extra) + 1;
    }
    return true;
}

std::string Utf16ToUtf8(const std::wstring& wide)
{
    std::string utf8;
    for (size_t i = 0; i < wide.size(); ++i) {
        // The mask keeps one 16-bit unit even where wchar_t is wider or signed.
        unsigned long code = static_cast<unsigned long>(wide[i]) & 0xFFFF;
        unsigned long next = i + 1 < wide.size() ? static_cast<unsigned long>(wide[i + 1]) & 0xFFFF : 0;
        if (code >= 0xD800 && code < 0xDC00 && next >= 0xDC00 && next < 0xE000) {
            // D83D DE00 becomes 0x10000 + 0xF400 + 0x200 = 0x1F600, and the low half is skipped.
            // After a lone high surrogate the next unit is handled by itself.
            code = 0x10000 + ((code - 0xD800) << 10) + (next - 0xDC00);
            ++i;
        } else if (code >= 0xD800 && code < 0xE000) {
            code = 0xFFFD;
        }
        AppendUtf8(code, utf8);
    }
    return utf8;
}
