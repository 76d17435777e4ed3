// The launcher's parameter text from a start folder and the completed page
// address (the page's address comes from the network). Input: folder, a
// NUL, address. The text is exactly "-del=" folder "\plov_kesto_Varnel.exe",
// then, for an address with the marker, "-DownLoadEnter-url=" and the address
// with blanks, tabs and quotes percent-encoded, so it stays one argument.
// The text is UTF-16 (each input byte one unit).
#include <cstdint>
#include <cstring>
#include <string>

#include "FuzzCheck.h"
#include "app/LauncherParameters.h"

namespace {

// Walks the address and its encoding side by side.
bool EncodesAs(const std::wstring& url, const std::wstring& encoded)
{
    size_t at = 0;
    for (wchar_t c : url) {
        const wchar_t* expected = c == L' ' ? L"%20" : c == L'\t' ? L"%09" : c == L'"' ? L"%22" : nullptr;
        std::wstring piece = expected ? expected : std::wstring(1, c);
        if (encoded.compare(at, piece.size(), piece) != 0) return false;
        at += piece.size();
    }
    return at == encoded.size();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::wstring input(data, data + size);
    size_t split = input.find(L'\0');
    std::wstring folder = input.substr(0, split);
    std::wstring url = split == std::wstring::npos ? L"" : input.substr(split + 1);

    std::wstring text = BuildLauncherParameters(folder, url);
    std::wstring head = L"-del=" + folder + L"\\" + kSelfFileName;
    FUZZ_CHECK(text.compare(0, head.size(), head) == 0);
    std::wstring rest = text.substr(head.size());
    if (url.find(kLoggedInMarker) == std::wstring::npos) {
        FUZZ_CHECK(rest.empty());
        return 0;
    }
    const std::wstring tag = L"-DownLoadEnter-url=";
    FUZZ_CHECK(rest.compare(0, tag.size(), tag) == 0);
    std::wstring encoded = rest.substr(tag.size());
    FUZZ_CHECK(encoded.find_first_of(L" \t\"") == std::wstring::npos);
    FUZZ_CHECK(EncodesAs(url, encoded));
    FUZZ_CHECK(EncodeUrlForCommandLine(url) == encoded);
    return 0;
}
