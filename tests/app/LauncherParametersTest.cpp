#include "NarrowPaths.h"
#include "app/LauncherParameters.h"

#include <gtest/gtest.h>

namespace {

// The short form names the program to delete; the long form adds the login
// address, only when it has the marker "DeDerar.azav" (case counts).
TEST(LauncherParameters, TheLoginAddressIsAddedEscapedOnlyWhenItCarriesTheMarker)
{
    struct Row {
        const char* rule;
        const char* url;
        const char* expected;
    };
    // clang-format off
    const Row rows[] = {
        {"no address",             "",
         "-del=C:\\Games\\plov_kesto_Varnel.exe"},
        {"no marker",              "http://www.example.com/gamelogin_s.html",
         "-del=C:\\Games\\plov_kesto_Varnel.exe"},
        {"marker",                 "http://x/DeDerar.azav?u=1",
         "-del=C:\\Games\\plov_kesto_Varnel.exe-DownLoadEnter-url=http://x/DeDerar.azav?u=1"},
        {"marker in other case",   "http://x/dederar.AZAV",
         "-del=C:\\Games\\plov_kesto_Varnel.exe"},
        // blanks, tabs and quotes cannot add arguments or break quoting
        {"blanks, tabs and quotes", "http://x/DeDerar.azav?a=1 -evil \"q\"\tz",
         "-del=C:\\Games\\plov_kesto_Varnel.exe-DownLoadEnter-url="
         "http://x/DeDerar.azav?a=1%20-evil%20%22q%22%09z"},
    };
    // clang-format on
    for (const Row& row : rows) {
        SCOPED_TRACE(row.rule);
        EXPECT_EQ(BuildLauncherParameters("C:\\Games", row.url), row.expected);
    }
}

TEST(LauncherParameters, LongAddressesAreKeptWholeBeyondTheOld1023CharacterBuffer)
{
    std::string url = "http://x/DeDerar.azav?" + std::string(1000, 'k');
    std::string text = BuildLauncherParameters(std::string(250, 'd'), url);
    EXPECT_GT(text.size(), 1023u);
    EXPECT_EQ(text.substr(text.size() - url.size()), url);
}

}  // namespace
