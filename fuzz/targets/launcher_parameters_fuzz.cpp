// The launcher's parameter text from a start folder and the completed page
// address (the page's address comes from the network). Input: folder, a
// NUL, address. The text is exactly "-del=" folder "\plov_kesto_Varnel.exe",
// then, for an address with the marker, "-DownLoadEnter-url=" and the address
// with blanks, tabs and quotes percent-encoded, so it stays one argument.
#include <cstdint>
#include <cstring>
#include <string>

#include "FuzzCheck.h"
#include "app/LauncherParameters.h"

namespace {

// Walks the address and its encoding side by side.
bool EncodesAs(const std::string& url, const std::string& encoded)
{
    size_t at = 0;
    for (char c : url) {
        const char* expected = c == ' ' ? "%20" : c == '\t' ? "%09" : c == '"' ? "%22" : nullptr;
        std::string piece = expected ? expected : std::string(1, c);
        if (encoded.compare(at, piece.size(), piece) != 0) return false;
        at += piece.size();
    }
    return at == encoded.size();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string input(reinterpret_cast<const char*>(data), size);
    size_t split = input.find('\0');
    std::string folder = input.substr(0, split);
    std::string url = split == std::string::npos ? "" : input.substr(split + 1);

    std::string text = BuildLauncherParameters(folder, url);
    std::string head = "-del=" + folder + "\\" + kSelfFileName;
    FUZZ_CHECK(text.compare(0, head.size(), head) == 0);
    std::string rest = text.substr(head.size());
    if (url.find(kLoggedInMarker) == std::string::npos) {
        FUZZ_CHECK(rest.empty());
        return 0;
    }
    const std::string tag = "-DownLoadEnter-url=";
    FUZZ_CHECK(rest.compare(0, tag.size(), tag) == 0);
    std::string encoded = rest.substr(tag.size());
    FUZZ_CHECK(encoded.find_first_of(" \t\"") == std::string::npos);
    FUZZ_CHECK(EncodesAs(url, encoded));
    FUZZ_CHECK(EncodeUrlForCommandLine(url) == encoded);
    return 0;
}
