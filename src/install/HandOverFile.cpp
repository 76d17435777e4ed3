#include "install/HandOverFile.h"

#include <cstdio>

#include "framework/FileRetry.h"

namespace {

constexpr size_t kMaxPathLength = 259;  // MAX_PATH without the terminator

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
        if (word.size() == kMaxPathLength) return std::string();
        word += static_cast<char>(c);
    }
    for (; c != EOF && c != '\n'; c = std::fgetc(file))
        if (!IsBlank(c)) return std::string();
    return word;
}

}  // namespace

bool IsHandOverPathSupported(const std::string& path)
{
    if (path.empty() || path.size() > kMaxPathLength) return false;
    for (char c : path)
        if (IsBlank(static_cast<unsigned char>(c))) return false;
    return true;
}

bool WriteHandOverFile(const std::string& filePath, const std::string& installFolder)
{
    if (!IsHandOverPathSupported(installFolder)) return false;
    FILE* file = nullptr;
    if (!RetryWhileHeld(L"write", filePath, [&] {
            file = std::fopen(filePath.c_str(), "wt");
            return file != nullptr;
        }))
        return false;
    bool written = std::fprintf(file, "%s\n", installFolder.c_str()) > 0;
    return std::fclose(file) == 0 && written;
}

std::string ReadHandOverFile(const std::string& filePath)
{
    FILE* file = std::fopen(filePath.c_str(), "rt");
    if (file == nullptr) return std::string();
    std::string word = ReadFirstLineWord(file);
    std::fclose(file);
    return word;
}
