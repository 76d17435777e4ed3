// The manifest transfer against the package server on 127.0.0.1.
#include "ManifestFetch.h"

#include <curl/curl.h>
#include <gtest/gtest.h>

#include <cstring>

#include "TestFiles.h"
#include "TestServer.h"

namespace {

const std::string GOOD = "res/mini,client.zip,1048576,0123456789abcdef0123456789abcdef";

TEST(ManifestWriteCallback, EachCallReplacesTheTextAndShortOrOversizedTextsAreRefused)
{
    ManifestBuffer buffer = "stale";
    std::string four = "a,b,5,d";
    EXPECT_EQ(ManifestWriteCallback(&four[0], 1, four.size(), buffer), four.size());
    EXPECT_STREQ(buffer, "a,b,5,d");

    std::string three = "x,y,z";
    EXPECT_NE(ManifestWriteCallback(&three[0], 1, three.size(), buffer), three.size());
    EXPECT_STREQ(buffer, "x,y,z");  // replaced, then refused

    std::string exact(MANIFEST_CAPACITY, 'k');
    exact.replace(0, 7, "a,b,5,d");
    EXPECT_EQ(ManifestWriteCallback(&exact[0], 1, exact.size(), buffer), exact.size());
    EXPECT_EQ(std::strlen(buffer), MANIFEST_CAPACITY);

    // One byte more than the buffer holds: refused, nothing written past it.
    char guarded[sizeof(ManifestBuffer) + 8];
    std::memset(guarded, '#', sizeof guarded);
    std::string over(MANIFEST_CAPACITY + 1, 'k');
    over.replace(0, 7, "a,b,5,d");
    EXPECT_NE(ManifestWriteCallback(&over[0], 1, over.size(), guarded), over.size());
    EXPECT_EQ(std::string(guarded, sizeof guarded), std::string(sizeof guarded, '#'));
}

class FetchSmallTextTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { curl_global_init(CURL_GLOBAL_ALL); }
    static void TearDownTestSuite() { curl_global_cleanup(); }
    std::string Serve(const std::string& name, const std::string& body)
    {
        EXPECT_TRUE(WriteWholeFile(test_server::Folder() + "\\" + name, body));
        return test_server::Root() + name;
    }
};

TEST_F(FetchSmallTextTest, AcceptsOnlyATextOfFourFields)
{
    struct { const char* name; std::string body; bool ok; } cases[] = {
        {"good.cfg", GOOD, true},
        {"three.cfg", "a,b,c", false},
        {"empty.cfg", "", false},
        {"huge.cfg", GOOD + std::string(600, ' '), false},
    };
    for (const auto& c : cases) {
        ManifestBuffer buffer;
        EXPECT_EQ(FetchSmallText(buffer, Serve(c.name, c.body)), c.ok) << c.name;
        if (c.ok) {
            EXPECT_EQ(std::string(buffer), c.body);
        }
    }
}

TEST_F(FetchSmallTextTest, AStalledServerFailsAfterTheTimeOutInsteadOfHanging)
{
    std::string url = Serve("stalled.cfg", GOOD);
    ASSERT_TRUE(test_server::SetFault("/stalled.cfg", "stall:60"));
    long saved = g_manifestStallSeconds;
    g_manifestStallSeconds = 2;
    ManifestBuffer buffer;
    EXPECT_FALSE(FetchSmallText(buffer, url));
    g_manifestStallSeconds = saved;
    test_server::SetFault("/stalled.cfg", "");
}

TEST_F(FetchSmallTextTest, MissingServerOrPathFails)
{
    ManifestBuffer buffer;
    EXPECT_FALSE(FetchSmallText(buffer, test_server::Root() + "no/such/Download.cfg"));
    EXPECT_FALSE(FetchSmallText(buffer, "http://127.0.0.1:1/Download.cfg"));
    EXPECT_STREQ(buffer, "");
}

}  // namespace
