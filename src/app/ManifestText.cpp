/*
 * Parses the manifest, a comma-separated text of folder, file name, package size and MD5, into
 * checked fields. ParseManifest decodes the names as UTF-8 or ANSI depending on the leading mark,
 * then leaves size and digest to their own parsers; one bad field refuses the whole.
 */
#include "app/ManifestText.h"

#include <cctype>

#include "encoding/AnsiToUtf16.h"
#include "encoding/PlainName.h"
#include "encoding/SplitString.h"
#include "encoding/Utf8.h"

namespace {

constexpr size_t kDigestLength = 32;

bool IsDecimalDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

bool ParseManifest(const std::string& text, ManifestFields& fields)
{
    bool utf8 = text.compare(0, sizeof kUtf8Mark - 1, kUtf8Mark) == 0;
    std::vector<std::string> pieces =
        SplitString(utf8 ? text.substr(sizeof kUtf8Mark - 1) : text, ",", 10);
    if (pieces.size() < 4) return false;
    auto decode = utf8 ? Utf8ToUtf16 : AnsiToUtf16;
    if (!decode(pieces[0], fields.remoteFolder) || !decode(pieces[1], fields.fileName) ||
        !IsPlainFolder(fields.remoteFolder) || !IsPlainName(fields.fileName))
        return false;
    if (!ParsePackageSize(pieces[2], fields.size) || !ParseDigest(pieces[3], fields.expectedMd5))
        return false;
    // The record joins the two names as served, before decoding and without the UTF-8 mark.
    fields.record = pieces[0] + "," + pieces[1];
    return true;
}

bool ParsePackageSize(const std::string& field, uint32_t& size)
{
    if (field.empty()) return false;
    uint64_t value = 0;
    for (char c : field) {
        if (!IsDecimalDigit(c)) return false;
        value = value * 10 + static_cast<uint64_t>(c - '0');
        // Checked at each digit, so the 64-bit value cannot overflow however long the field is:
        // 4294967295 passes, 4294967296 is refused at its last digit.
        if (value > UINT32_MAX) return false;
    }
    if (value == 0) return false;
    size = static_cast<uint32_t>(value);
    return true;
}

bool ParseDigest(const std::string& field, std::string& digest)
{
    size_t end = field.find_last_not_of(" \t\r\n");
    // Trailing blanks and line ends are dropped, but a leading blank counts towards the 32
    // characters and gets the field refused.
    if (end == std::string::npos || end + 1 != kDigestLength) return false;
    std::string lower = field.substr(0, kDigestLength);
    for (char& c : lower) {
        if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    digest = lower;
    return true;
}
