/*
 * Builds one parameter string from a folder and, only when the completed address holds the marker,
 * that address in encoded form.
 */
#include "app/LauncherParameters.h"

std::wstring EncodeUrlForCommandLine(const std::wstring& url)
{
    std::wstring encoded;
    encoded.reserve(url.size());
    for (wchar_t c : url) {
        switch (c) {
        case L' ': encoded += L"%20"; break;
        case L'\t': encoded += L"%09"; break;
        case L'"': encoded += L"%22"; break;
        // A percent sign passes unchanged, so "a b%20c" becomes "a%20b%20c" and nothing is encoded
        // twice.
        default: encoded += c;
        }
    }
    return encoded;
}

std::wstring BuildLauncherParameters(const std::wstring& startFolder, const std::wstring& completedUrl)
{
    std::wstring text = L"-del=" + startFolder + L"\\" + kSelfFileName;
    if (completedUrl.find(kLoggedInMarker) != std::wstring::npos)
        text += L"-DownLoadEnter-url=" + EncodeUrlForCommandLine(completedUrl);
    return text;
}
