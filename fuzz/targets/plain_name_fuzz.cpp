// The Windows-name rules on UTF-16 names (each two input bytes one unit,
// little-endian). An accepted name holds no separator, stream colon,
// wildcard or control character, is not "." or "..", and does not end in a
// dot or blank (checked apart from the rules' own code); the verdict does not
// depend on the case of ASCII letters, and an extension changes it only
// where the name's own end decides.
#include <cstdint>
#include <string>

#include "FuzzCheck.h"
#include "encoding/PlainName.h"

namespace {

bool HoldsNothingForbidden(const std::wstring& name)
{
    for (wchar_t c : name)
        if (c < 0x20 || c == 0x7F || std::wstring(L"\\/:*?\"<>|").find(c) != std::wstring::npos)
            return false;
    return true;
}

std::wstring SwapAsciiCase(std::wstring name)
{
    for (wchar_t& c : name) {
        if (c >= L'a' && c <= L'z')
            c = static_cast<wchar_t>(c - 32);
        else if (c >= L'A' && c <= L'Z')
            c = static_cast<wchar_t>(c + 32);
    }
    return name;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::wstring name;
    for (size_t i = 0; i + 1 < size; i += 2)
        name += static_cast<wchar_t>(data[i] | data[i + 1] << 8);
    bool plain = IsPlainName(name);
    if (plain) {
        FUZZ_CHECK(!name.empty() && name != L"." && name != L"..");
        FUZZ_CHECK(HoldsNothingForbidden(name));
        FUZZ_CHECK(name.back() != L'.' && name.back() != L' ');
    }
    FUZZ_CHECK(IsPlainName(SwapAsciiCase(name)) == plain);
    // "x.txt" is a device exactly when "x" is one: the part before the first
    // dot decides.
    bool endDecides =
        name.empty() || name == L"." || name == L".." || name.back() == L'.' || name.back() == L' ';
    if (!endDecides) FUZZ_CHECK(IsPlainName(name + L".txt") == plain);
    return 0;
}
