#include "app/LauncherParameters.h"

std::string EncodeUrlForCommandLine(const std::string& url)
{
    std::string encoded;
    encoded.reserve(url.size());
    for (char c : url) {
        switch (c) {
        case ' ': encoded += "%20"; break;
        case '\t': encoded += "%09"; break;
        case '"': encoded += "%22"; break;
        default: encoded += c;
        }
    }
    return encoded;
}

std::string BuildLauncherParameters(const std::string& startFolder, const std::string& completedUrl)
{
    std::string text = "-del=" + startFolder + "\\" + kSelfFileName;
    if (completedUrl.find(kLoggedInMarker) != std::string::npos)
        text += "-DownLoadEnter-url=" + EncodeUrlForCommandLine(completedUrl);
    return text;
}
