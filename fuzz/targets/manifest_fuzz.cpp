// The manifest "Download.cfg" as the server sends it: any bytes that fit the
// manifest buffer. An accepted manifest must give a file name and folder
// pieces that are plain Windows names (checked apart from the rules'
// own code), a size and digest of the promised form, and a resume identity
// that starts with the delivered bytes and, without the UTF-8 mark, parses
// back into the very same fields.
#include <cstdint>
#include <string>

#include "FuzzCheck.h"
#include "app/ManifestText.h"
#include "download/DownloadTask.h"
#include "download/ResumeIdentity.h"
#include "encoding/SplitString.h"

namespace {

// The name in UTF-16 holds nothing that leaves a folder or names a stream.
bool StaysOneName(const std::wstring& wide)
{
    if (wide.empty() || wide == L"." || wide == L"..") return false;
    for (wchar_t c : wide)
        if (c < 0x20 || std::wstring(L"\\/:*?\"<>|").find(c) != std::wstring::npos) return false;
    return wide.back() != L'.' && wide.back() != L' ';
}

// Walking the bytes as code page 936 does (a lead byte 0x81-0xFE takes the
// next byte with it), no single-byte character is a separator: a "\" may
// only be a trail byte.
bool NoSingleByteSeparator(const std::string& ansi)
{
    for (size_t i = 0; i < ansi.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(ansi[i]);
        if (c >= 0x81 && c <= 0xFE) {
            ++i;
            continue;
        }
        if (c == '\\' || c == '/' || c == ':') return false;
    }
    return true;
}

bool IsLowerHex(const std::string& text)
{
    return text.find_first_not_of("0123456789abcdef") == std::string::npos;
}

void CheckAccepted(const ManifestFields& fields, const std::string& text)
{
    bool utf8 = text.compare(0, 3, kUtf8Mark) == 0;
    FUZZ_CHECK(StaysOneName(fields.fileName));
    for (const std::wstring& piece : RemoteFolderPieces(fields.remoteFolder))
        FUZZ_CHECK(StaysOneName(piece));
    size_t comma = fields.record.find(',');
    FUZZ_CHECK(comma != std::string::npos && fields.record.find(',', comma + 1) == std::string::npos);
    if (!utf8) {
        FUZZ_CHECK(NoSingleByteSeparator(fields.record.substr(comma + 1)));
        for (const std::string& piece : RemoteFolderPieces(fields.record.substr(0, comma)))
            FUZZ_CHECK(NoSingleByteSeparator(piece));
    }
    FUZZ_CHECK(fields.size >= 1);
    FUZZ_CHECK(fields.expectedMd5.size() == 32 && IsLowerHex(fields.expectedMd5));
    FUZZ_CHECK(text.find(fields.record.substr(comma + 1)) != std::string::npos);

    DownloadTask task{fields.fileName, fields.remoteFolder, fields.size, fields.record};
    std::string identity = ResumeIdentityText(task, fields.expectedMd5);
    FUZZ_CHECK(identity.compare(0, fields.record.size(), fields.record) == 0);
    // The identity keeps the bytes, not the mark: read back only as it was read.
    if (utf8 || identity.compare(0, 3, kUtf8Mark) == 0) return;
    ManifestFields again;
    FUZZ_CHECK(ParseManifest(identity, again));
    FUZZ_CHECK(again.remoteFolder == fields.remoteFolder && again.fileName == fields.fileName &&
               again.record == fields.record && again.size == fields.size &&
               again.expectedMd5 == fields.expectedMd5);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // What reaches the parser: the buffer's text, up to its capacity and its NUL.
    std::string text(reinterpret_cast<const char*>(data),
                     size < kManifestCapacity ? size : kManifestCapacity);
    text.resize(text.find('\0') == std::string::npos ? text.size() : text.find('\0'));
    ManifestFields fields;
    if (ParseManifest(text, fields)) CheckAccepted(fields, text);
    return 0;
}
