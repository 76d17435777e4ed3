#include "app/LauncherParameters.h"

#include <gtest/gtest.h>

namespace {

TEST(LauncherParameters, ShortAndLongForms)
{
    struct { const char* url; const char* expected; } cases[] = {
        {"", "-del=C:\\Games\\plov_kesto_Varnel.exe"},
        {"http://www.example.com/gamelogin_s.html", "-del=C:\\Games\\plov_kesto_Varnel.exe"},
        {"http://x/DeDerar.azav?u=1",
         "-del=C:\\Games\\plov_kesto_Varnel.exe-DownLoadEnter-url=http://x/DeDerar.azav?u=1"},
        // the marker is case-sensitive
        {"http://x/dederar.AZAV", "-del=C:\\Games\\plov_kesto_Varnel.exe"},
        // blanks, tabs and quotes cannot add arguments or break quoting
        {"http://x/DeDerar.azav?a=1 -evil \"q\"\tz",
         "-del=C:\\Games\\plov_kesto_Varnel.exe-DownLoadEnter-url="
         "http://x/DeDerar.azav?a=1%20-evil%20%22q%22%09z"},
    };
    for (const auto& c : cases) EXPECT_EQ(BuildLauncherParameters("C:\\Games", c.url), c.expected);
}

TEST(LauncherParameters, LongAddressesAreKeptWholeBeyondTheOld1023CharacterBuffer)
{
    std::string url = "http://x/DeDerar.azav?" + std::string(1000, 'k');
    std::string text = BuildLauncherParameters(std::string(250, 'd'), url);
    EXPECT_GT(text.size(), 1023u);
    EXPECT_EQ(text.substr(text.size() - url.size()), url);
}

}  // namespace
