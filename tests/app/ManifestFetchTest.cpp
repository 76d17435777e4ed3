// The manifest transfer against the package server on 127.0.0.1.
#include "app/ManifestFetch.h"

#include <curl/curl.h>
#include <gtest/gtest.h>

#include <cstring>
#include <thread>

#include "ScopedOverride.h"
#include "app/ManifestRelease.h"
#include "TestFiles.h"
#include "TestServer.h"

namespace {

// 60 bytes long. The time-limit rows further down count on that length, so a shorter text could
// arrive before their limit is reached.
const std::string kGood = "res/mini,client.zip,1048576,0123456789abcdef0123456789abcdef";

// Feeds `body` to the callback in calls of `piece` bytes, as libcurl would.
size_t Feed(ManifestBuffer& buffer, const std::string& body, size_t piece)
{
    size_t taken = 0;
    for (size_t at = 0; at < body.size(); at += piece) {
        std::string part = body.substr(at, piece);
        SmallTextBuffer target = {buffer, kManifestCapacity};
        size_t got = SmallTextWriteCallback(&part[0], 1, part.size(), &target);
        if (got != part.size()) return taken;
        taken += got;
    }
    return taken;
}

TEST(SmallTextWriteCallback, GathersTheBodyAcrossCallsUpToTheBufferSize)
{
    // clang-format off
    struct { const char* row; std::string body; size_t piece; bool whole; } cases[] = {
        {"one call",          kGood,                                kGood.size(),      true},
        {"two calls",         kGood,                                kGood.size() / 2 + 1, true},
        {"byte by byte",      kGood,                                1,                 true},
        {"exactly full",      std::string(kManifestCapacity, 'k'),  100,               true},
        {"one byte too long", std::string(kManifestCapacity + 1, 'k'), 100,            false},
        {"long in one call",  std::string(kManifestCapacity + 1, 'k'), kManifestCapacity + 1, false},
        {"a NUL byte",        std::string("a,b,5,\0d", 9),          4,                 false},
    };
    // clang-format on
    for (const auto& c : cases) {
        ManifestBuffer buffer = "";
        size_t taken = Feed(buffer, c.body, c.piece);
        EXPECT_EQ(taken == c.body.size(), c.whole) << "row " << c.row;
        if (c.whole) {
            EXPECT_EQ(std::string(buffer), c.body) << "row " << c.row;
        }
    }
}

TEST(SmallTextWriteCallback, NothingIsWrittenPastTheBuffer)
{
    char guarded[sizeof(ManifestBuffer) + 8];
    std::memset(guarded, '#', sizeof guarded);
    guarded[0] = '\0';
    SmallTextBuffer target = {guarded, kManifestCapacity};
    std::string first(kManifestCapacity - 3, 'k');
    EXPECT_EQ(SmallTextWriteCallback(&first[0], 1, first.size(), &target), first.size());
    std::string over = "abcd";
    EXPECT_NE(SmallTextWriteCallback(&over[0], 1, over.size(), &target), over.size());
    EXPECT_EQ(std::string(guarded + sizeof(ManifestBuffer), 8), std::string(8, '#'));
    EXPECT_EQ(std::strlen(guarded), first.size());
}

class FetchSmallTextTest : public ::testing::Test {
protected:
    // libcurl's global state is set up once for all tests of this fixture, before any transfer
    // starts, and released after the last one.
    static void SetUpTestSuite() { curl_global_init(CURL_GLOBAL_ALL); }
    static void TearDownTestSuite() { curl_global_cleanup(); }
    std::string Serve(const std::string& name, const std::string& body)
    {
        // EXPECT and not ASSERT, because an ASSERT cannot be used in a function that returns a
        // value.
        EXPECT_TRUE(WriteWholeFile(test_server::Folder() + "\\" + name, body));
        return test_server::Root() + name;
    }
};

// refused separates a body the buffer would not take (too long, or holding a NUL) from a transfer
// or status failure. "huge404.cfg" is both too long and a 404, and must count as the latter.
TEST_F(FetchSmallTextTest, OnlyAWholeBodyWithStatus200IsDelivered)
{
    // clang-format off
    struct { const char* name; std::string body; const char* fault; bool delivered; bool refused; } cases[] = {
        {"good.cfg",      kGood,                           "",           true,  false},
        {"three.cfg",     "a,b,c",                         "",           true,  false},  // ParseManifest's question
        {"empty.cfg",     "",                              "",           true,  false},
        {"trickled.cfg",  kGood,                           "rate:400",   true,  false},  // many write calls
        {"huge.cfg",      kGood + std::string(600, ' '),   "",           false, true},
        {"zero.cfg",      kGood + std::string(1, '\0'),    "",           false, true},  // not "nul": a device name
        {"error500.cfg",  kGood,                           "status:500", false, false},
        {"error404.cfg",  kGood,                           "status:404", false, false},
        {"huge404.cfg",   kGood + std::string(600, ' '),   "status:404", false, false},
        {"moved.cfg",     kGood,                           "status:302", false, false},
        {"partial.cfg",   kGood,                           "status:206", false, false},
    };
    // clang-format on
    for (const auto& c : cases) {
        std::string url = Serve(c.name, c.body);
        ASSERT_TRUE(test_server::SetFault(std::string("/") + c.name, c.fault));
        ManifestBuffer buffer;
        // Starts as the opposite of the expected answer, so the row passes only if FetchSmallText
        // writes the flag itself, on success as well as on failure.
        bool refused = !c.refused;
        EXPECT_EQ(FetchSmallText(buffer, url, &refused), c.delivered) << c.name;
        EXPECT_EQ(refused, c.refused) << c.name;
        if (c.delivered) {
            EXPECT_EQ(std::string(buffer), c.body) << c.name;
        }
        test_server::SetFault(std::string("/") + c.name, "");
    }
}

TEST_F(FetchSmallTextTest, AStalledOrTricklingServerFailsAtItsLimitInsteadOfHanging)
{
    // Each row shortens one limit and lifts the other past the whole reply,
    // so only the limit under test can end the transfer: without it the
    // manifest arrives whole and the row fails.
    // clang-format off
    struct Case { const char* name; const char* fault; long stall; long total; };
    const Case cases[] = {
        {"stalled.cfg", "stall:20", 2,   120},  // no byte for 20 s, then the rest
        {"trickle.cfg", "rate:4",   120, 3},    // 60 bytes at 4 a second: 15 s
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string url = Serve(c.name, kGood);
        ASSERT_TRUE(test_server::SetFault(std::string("/") + c.name, c.fault));
        // The limits are globals, so they are set before the fetch; both overrides end with the
        // row.
        ScopedOverride<long> stallLimit(g_manifestStallSeconds, c.stall);
        ScopedOverride<long> totalLimit(g_manifestTotalSeconds, c.total);
        ManifestBuffer buffer;
        EXPECT_FALSE(FetchSmallText(buffer, url));
        test_server::SetFault(std::string("/") + c.name, "");
    }
}

TEST_F(FetchSmallTextTest, AnAbandonedTransferEndsAtOnceAndNoneStartsAfterIt)
{
    // Only the abandonment can end this transfer within a minute: the server
    // stalls for two, and so do both limits. "At once" is far below that.
    std::string url = Serve("abandoned.cfg", kGood);
    ASSERT_TRUE(test_server::SetFault("/abandoned.cfg", "stall:120"));
    ScopedOverride<long> stallLimit(g_manifestStallSeconds, 120);
    ScopedOverride<long> totalLimit(g_manifestTotalSeconds, 120);
    // The fetch below blocks this thread, so a second one has to raise the flag, 1.5 seconds in,
    // while the server is stalling.
    std::thread closer([] {
        Sleep(1500);
        g_manifestAbandoned = true;
    });
    ManifestBuffer buffer;
    DWORD start = GetTickCount();
    EXPECT_FALSE(FetchSmallText(buffer, url));
    // The unsigned difference stays right even if the tick counter wraps between the two readings.
    // 60000 ms is half of the 120-second stall and limits.
    EXPECT_LT(GetTickCount() - start, 60000u);
    // After the join the flag is certainly set, even if the first fetch had failed early. The next
    // fetch must then fail without the server seeing a request, which the count of 0 shows.
    closer.join();
    EXPECT_FALSE(FetchSmallText(buffer, Serve("after-close.cfg", kGood)));
    EXPECT_EQ(test_server::Counts()["/after-close.cfg"], 0);
    // The flag is global and would stop later fetches in this process from starting.
    g_manifestAbandoned = false;
    test_server::SetFault("/abandoned.cfg", "");
}

// The longest statement the format allows: a package of 4 GiB - 1 bytes,
// every field at its longest.
std::string LongestStatement()
{
    std::string text = "varnel-release 3\nrelease 9999999999999999999\nmanifest-sha256 " +
                       std::string(64, 'a') + "\npackage-size 4294967295\npackage-sha256 " +
                       std::string(64, 'b') + "\nexpires 2027-06-30T00:00:00Z\n";
    for (size_t i = 0; i < kMaxStatementChunks; ++i)
        text += "chunk-sha256 " + std::string(64, 'c') + "\n";
    return text + "key " + std::string(kMaxKeyIdLength, 'k') + "\nsignature " +
           std::string(86, 'A') + "==\n";
}

TEST_F(FetchSmallTextTest, TheStatementFetchTakesTheLongestStatementAndNotAByteMore)
{
    const std::string longest = LongestStatement();
    ASSERT_EQ(longest.size(), kMaxStatementLength);
    // Whole, it reaches the parser and the key check (no key is trusted here).
    Serve("longest.cfg.sig", longest);
    ReleaseStatement statement;
    EXPECT_STREQ(ReleaseVerdictName(FetchReleaseStatement(test_server::Root() + "longest.cfg",
                                                          "m", 0xFFFFFFFFu, 0, {}, statement)),
                 "unknown key");
    EXPECT_EQ(statement.chunkSha256.size(), kMaxStatementChunks);
    // One byte more is refused as it arrives.
    const std::string url = Serve("longer.cfg.sig", longest + "#");
    EXPECT_STREQ(ReleaseVerdictName(FetchReleaseStatement(test_server::Root() + "longer.cfg", "m",
                                                          0xFFFFFFFFu, 0, {}, statement)),
                 "malformed");
    std::string buffer(kMaxStatementLength + 1, '\0');
    bool refused = false;
    EXPECT_FALSE(FetchSmallText(&buffer[0], url, &refused, nullptr, kMaxStatementLength));
    EXPECT_TRUE(refused);
}

TEST_F(FetchSmallTextTest, MissingServerOrPathFails)
{
    ManifestBuffer buffer;
    // Here the server answers but has no such file; the next address names a port where no server
    // is expected to answer.
    EXPECT_FALSE(FetchSmallText(buffer, test_server::Root() + "no/such/Download.cfg"));
    EXPECT_FALSE(FetchSmallText(buffer, "http://127.0.0.1:1/Download.cfg"));
    // The buffer was declared without a value, so the failed fetch itself must have left it as
    // empty text.
    EXPECT_STREQ(buffer, "");
}

}  // namespace
