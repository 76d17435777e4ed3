// The manifest "Download.cfg" as the server sends it: any bytes that fit the
// manifest buffer. An accepted manifest must give a file name and folder
// pieces that are plain Windows names (checked apart from the rules'
// own code), a size and digest of the promised form, and a resume identity
// that parses back into the very same fields.
#include <cstdint>
#include <string>

#include "FuzzCheck.h"
#include "app/ManifestText.h"
#include "download/AnsiToUtf16.h"
#include "download/DownloadTask.h"
#include "download/ResumeIdentity.h"
#include "download/SplitString.h"

namespace {

// The name in UTF-16 holds nothing that leaves a folder or names a stream.
bool StaysOneName(const std::string& ansi)
{
    std::wstring wide;
    if (ansi.empty() || !AnsiToUtf16(ansi, wide) || wide.empty()) return false;
    if (wide == L"." || wide == L"..") return false;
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
    FUZZ_CHECK(StaysOneName(fields.fileName));
    FUZZ_CHECK(NoSingleByteSeparator(fields.fileName));
    for (const std::string& piece : RemoteFolderPieces(fields.remoteFolder)) {
        FUZZ_CHECK(StaysOneName(piece));
        FUZZ_CHECK(NoSingleByteSeparator(piece));
    }
    FUZZ_CHECK(fields.size >= 1);
    FUZZ_CHECK(fields.expectedMd5.size() == 32 && IsLowerHex(fields.expectedMd5));
    FUZZ_CHECK(fields.remoteFolder.find(',') == std::string::npos);
    FUZZ_CHECK(fields.fileName.find(',') == std::string::npos);
    FUZZ_CHECK(text.find(fields.fileName) != std::string::npos);

    DownloadTask task;
    task.remoteFolder = fields.remoteFolder;
    task.fileName = fields.fileName;
    task.size = fields.size;
    ManifestFields again;
    FUZZ_CHECK(ParseManifest(ResumeIdentityText(task, fields.expectedMd5), again));
    FUZZ_CHECK(again.remoteFolder == fields.remoteFolder && again.fileName == fields.fileName &&
               again.size == fields.size && again.expectedMd5 == fields.expectedMd5);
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
