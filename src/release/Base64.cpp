/*
 * Decodes base64 by shifting six bits per digit into an accumulator and taking a byte out whenever
 * eight are held.
 */
#include "release/Base64.h"

namespace {

// The value of a base64 digit, or -1.
int DigitValue(char c)
{
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

// Counts at most two "=" at the end; one anywhere else stays among the digits, where DigitValue
// refuses it.
size_t PaddingOf(const std::string& text)
{
    size_t pad = 0;
    while (pad < 2 && pad < text.size() && text[text.size() - 1 - pad] == '=') ++pad;
    return pad;
}

}  // namespace

bool DecodeBase64(const std::string& text, std::vector<uint8_t>& bytes)
{
    bytes.clear();
    if (text.size() % 4 != 0) return false;
    const size_t digits = text.size() - PaddingOf(text);
    uint32_t bits = 0;
    int held = 0;
    for (size_t i = 0; i < digits; ++i) {
        int value = DigitValue(text[i]);
        if (value < 0) return false;
        bits = (bits << 6) | static_cast<uint32_t>(value);
        held += 6;
        if (held >= 8) {
            held -= 8;
            // For "TQ==", 19 and 16 make 1232 with 12 bits held: 1232 >> 4 is 77, "M", and the
            // four bits left are zero.
            bytes.push_back(static_cast<uint8_t>(bits >> held));
            bits &= (1u << held) - 1;
        }
    }
    return bits == 0;  // the bits the last digit leaves over must be zero
}
