// When the units leave a package server for the other one and when the
// download is given up, played on a clock of the test's own.
#include "download/ServerWatch.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

DWORD s_now = 0;
DWORD WINAPI TestClock() { return s_now; }

const char kPrimary[] = "http://primary/";
const char kFallback[] = "http://fallback/";
const char kNone[] = "";

// One step of a scenario: the clock moves on, something happens, and the
// server in use and the verdict are checked afterwards.
enum Event { QUIET, DELIVERY, PRIMARY_WHOLE_FILE, FALLBACK_WHOLE_FILE };
enum Verdict { SERVING, GIVEN_UP };
struct Step {
    DWORD afterMs;
    Event event;
    const char* serving;
    Verdict verdict;
};
struct Scenario {
    const char* name;
    const char* other;
    std::vector<Step> steps;
};

class ServerWatchTest : public ::testing::Test {
protected:
    ServerWatchTest()
    {
        s_now = 0xFFFFF000u;  // the tick counter wraps during the scenarios
        ServerWatch::s_tickCount = TestClock;
    }
    ~ServerWatchTest() override { ServerWatch::s_tickCount = ::GetTickCount; }
};

TEST_F(ServerWatchTest, LeavesAFailingServerAndGivesUpWhenNeitherServes)
{
    // clang-format off
    const Scenario scenarios[] = {
        {"deliveries keep the server", kFallback,
         {{19999, DELIVERY, kPrimary, SERVING}, {19999, DELIVERY, kPrimary, SERVING},
          {19999, QUIET, kPrimary, SERVING}}},
        {"20 s quiet switches", kFallback,
         {{19999, QUIET, kPrimary, SERVING}, {1, QUIET, kFallback, SERVING}}},
        {"switches back after 20 s more", kFallback,
         {{20000, QUIET, kFallback, SERVING}, {19999, QUIET, kFallback, SERVING},
          {1, QUIET, kPrimary, SERVING}}},
        {"60 s quiet gives up", kFallback,
         {{20000, QUIET, kFallback, SERVING}, {20000, QUIET, kPrimary, SERVING},
          {19999, QUIET, kPrimary, SERVING}, {1, QUIET, kPrimary, GIVEN_UP}}},
        {"a delivery restarts both times", kFallback,
         {{20000, QUIET, kFallback, SERVING}, {10000, DELIVERY, kFallback, SERVING},
          {19999, QUIET, kFallback, SERVING}, {1, QUIET, kPrimary, SERVING}}},
        {"no other server: stays, gives up", kNone,
         {{20000, QUIET, kPrimary, SERVING}, {39999, QUIET, kPrimary, SERVING},
          {1, QUIET, kPrimary, GIVEN_UP}}},
        {"whole file switches at once", kFallback,
         {{0, PRIMARY_WHOLE_FILE, kFallback, SERVING}, {20000, QUIET, kFallback, SERVING},
          {39999, QUIET, kFallback, SERVING}, {1, QUIET, kFallback, GIVEN_UP}}},
        {"both whole file give up", kFallback,
         {{0, PRIMARY_WHOLE_FILE, kFallback, SERVING}, {0, FALLBACK_WHOLE_FILE, kFallback, GIVEN_UP}}},
        {"whole file, no other server", kNone, {{0, PRIMARY_WHOLE_FILE, kPrimary, GIVEN_UP}}},
        {"whole file from the other server", kFallback,
         {{0, FALLBACK_WHOLE_FILE, kPrimary, SERVING}, {20000, QUIET, kPrimary, SERVING}}},
    };
    // clang-format on
    for (const Scenario& scenario : scenarios) {
        ServerWatch watch;
        watch.SetCurrent(kPrimary);
        watch.SetOther(scenario.other);
        watch.Begin();
        int index = 0;
        for (const Step& step : scenario.steps) {
            s_now += step.afterMs;
            if (step.event == DELIVERY) watch.NoteDelivery();
            if (step.event == PRIMARY_WHOLE_FILE) watch.NoteRangeIgnored(kPrimary);
            if (step.event == FALLBACK_WHOLE_FILE) watch.NoteRangeIgnored(kFallback);
            bool gaveUp = watch.Check();
            std::string root;
            watch.Current(root);
            EXPECT_EQ(root, step.serving) << scenario.name << ", step " << index;
            EXPECT_EQ(gaveUp, step.verdict == GIVEN_UP) << scenario.name << ", step " << index;
            EXPECT_EQ(watch.HasGivenUp(), gaveUp) << scenario.name << ", step " << index;
            ++index;
        }
    }
}

TEST_F(ServerWatchTest, OnlyAnOutstandingDownloadIsWatched)
{
    ServerWatch watch;
    watch.SetCurrent(kPrimary);
    watch.SetOther(kFallback);
    s_now += 100000;
    EXPECT_FALSE(watch.Check());  // before Begin
    watch.Begin();
    watch.End();
    s_now += 100000;
    EXPECT_FALSE(watch.Check());  // after End
    EXPECT_EQ(watch.Switches(), 0u);
}

TEST_F(ServerWatchTest, EachSwitchChangesTheNumberReturnedWithTheRoot)
{
    ServerWatch watch;
    watch.SetCurrent(kPrimary);
    watch.SetOther(kFallback);
    watch.Begin();
    std::string root;
    EXPECT_EQ(watch.Current(root), 0u);
    watch.NoteRangeIgnored("http://unknown/");  // a server not in use changes nothing
    watch.NoteRangeIgnored(kPrimary);
    watch.NoteRangeIgnored(kPrimary);  // noted once
    EXPECT_EQ(watch.Current(root), 1u);
    EXPECT_EQ(root, kFallback);
}

}  // namespace
