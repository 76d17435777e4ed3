#include "install/HandOverFile.h"

#include <windows.h>

#include "platform/FileRetry.h"
#include "platform/Paths.h"
#include "platform/UnfollowedFile.h"
#include "encoding/Utf8.h"

namespace {

// The longest line word: every UTF-16 unit of the longest path as three bytes.
constexpr size_t kMaxWordBytes = 3 * kLongPathLimit;
// What is read of the file: the longest word and the blanks around it.
constexpr DWORD kMaxReadBytes = kMaxWordBytes + 4096;

bool IsBlank(int c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

// The first line's one word, or "" when the line holds more than one word or
// a word too long.
std::string ReadFirstLineWord(const std::string& text)
{
    size_t at = 0;
    while (at < text.size() && text[at] != '\n' && IsBlank(text[at])) ++at;
    size_t start = at;
    while (at < text.size() && !IsBlank(text[at])) ++at;
    if (at - start > kMaxWordBytes) return std::string();
    std::string word = text.substr(start, at - start);
    for (; at < text.size() && text[at] != '\n'; ++at)
        if (!IsBlank(text[at])) return std::string();
    return word;
}

// The file's first bytes, read as the file itself (never through a link).
bool ReadStart(const std::wstring& filePath, std::string& text)
{
    CFileHandle file = OpenUnfollowed(filePath, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
    if (!file.IsValid() || IsLinkedFile(file)) return false;
    text.assign(kMaxReadBytes + 1, '\0');
    DWORD read = 0, total = 0;
    while (total < text.size() &&
           ReadFile(file, &text[total], static_cast<DWORD>(text.size()) - total, &read, nullptr) &&
           read > 0)
        total += read;
    text.resize(total);
    return true;
}

}  // namespace

bool IsHandOverPathSupported(const std::wstring& path)
{
    if (path.empty() || path.size() >= kLongPathLimit) return false;
    for (wchar_t c : path)
        if (c < 0x80 && IsBlank(c)) return false;
    return true;
}

bool WriteHandOverFile(const std::wstring& filePath, const std::wstring& installFolder)
{
    if (!IsHandOverPathSupported(installFolder)) return false;
    const std::string line = Utf16ToUtf8(installFolder) + "\r\n";
    return RetryWhileHeld(L"write", filePath, [&] {
        CFileHandle file = OpenOwnFile(filePath, GENERIC_WRITE, 0);
        DWORD written = 0;
        return file.IsValid() &&
               WriteFile(file, line.data(), static_cast<DWORD>(line.size()), &written, nullptr) &&
               written == line.size() && SetEndOfFile(file);
    });
}

std::wstring ReadHandOverFile(const std::wstring& filePath)
{
    std::string text;
    if (!ReadStart(filePath, text)) return std::wstring();
    std::wstring path;
    return Utf8ToUtf16(ReadFirstLineWord(text), path) && IsHandOverPathSupported(path)
               ? path
               : std::wstring();
}
