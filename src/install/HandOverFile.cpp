/*
 * Stores one folder path in a one-line text file and reads it back. The writer and the reader
 * apply the same IsHandOverPathSupported test, so a path is refused at either end if it is empty,
 * too long or holds ASCII white space. The reader takes a single word from the first line and
 * answers a failed open, decoding or test with an empty string.
 */
#include "install/HandOverFile.h"

#include <cstdio>

#include "log/Utf8.h"
#include "framework/FileRetry.h"
#include "framework/Paths.h"

namespace {

// The longest line word: every UTF-16 unit of the longest path as three bytes.
constexpr size_t kMaxWordBytes = 3 * kLongPathLimit;

bool IsBlank(int c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

// The first line's one word, or "" when the line holds more than one word or
// a word too long.
std::string ReadFirstLineWord(FILE* file)
{
    std::string word;
    int c = std::fgetc(file);
    while (c != EOF && c != '\n' && IsBlank(c)) c = std::fgetc(file);
    for (; c != EOF && !IsBlank(c); c = std::fgetc(file)) {
        if (word.size() == kMaxWordBytes) return std::string();
        word += static_cast<char>(c);
    }
    // Blanks after the word are allowed, a second word is not: a line with C:\My Games gives an
    // empty string, not C:\My.
    for (; c != EOF && c != '\n'; c = std::fgetc(file))
        if (!IsBlank(c)) return std::string();
    return word;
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
    FILE* file = nullptr;
    if (!RetryWhileHeld(L"write", filePath, [&] {
            file = _wfopen(LongPathForm(filePath).c_str(), L"wt");
            return file != nullptr;
        }))
        return false;
    bool written = std::fprintf(file, "%s\n", Utf16ToUtf8(installFolder).c_str()) > 0;
    // fclose comes first so the file is closed even after a failed write; it also flushes, so a
    // full disk may show only here.
    return std::fclose(file) == 0 && written;
}

std::wstring ReadHandOverFile(const std::wstring& filePath)
{
    FILE* file = _wfopen(LongPathForm(filePath).c_str(), L"rt");
    if (file == nullptr) return std::wstring();
    std::string word = ReadFirstLineWord(file);
    std::fclose(file);
    std::wstring path;
    return Utf8ToUtf16(word, path) && IsHandOverPathSupported(path) ? path : std::wstring();
}
