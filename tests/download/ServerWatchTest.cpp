// When the units leave a package server for the other one and when the
// download is given up, played on a clock of the test's own.
#include "download/ServerWatch.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

DWORD s_now = 0;
DWORD WINAPI TestClock() { return s_now; }

const char PRIMARY[] = "http://primary/";
const char FALLBACK[] = "http://fallback/";
const char NONE[] = "";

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
        {"deliveries keep the server", FALLBACK,
         {{19999, DELIVERY, PRIMARY, SERVING}, {19999, DELIVERY, PRIMARY, SERVING},
          {19999, QUIET, PRIMARY, SERVING}}},
        {"20 s quiet switches", FALLBACK,
         {{19999, QUIET, PRIMARY, SERVING}, {1, QUIET, FALLBACK, SERVING}}},
        {"switches back after 20 s more", FALLBACK,
         {{20000, QUIET, FALLBACK, SERVING}, {19999, QUIET, FALLBACK, SERVING},
          {1, QUIET, PRIMARY, SERVING}}},
        {"60 s quiet gives up", FALLBACK,
         {{20000, QUIET, FALLBACK, SERVING}, {20000, QUIET, PRIMARY, SERVING},
          {19999, QUIET, PRIMARY, SERVING}, {1, QUIET, PRIMARY, GIVEN_UP}}},
        {"a delivery restarts both times", FALLBACK,
         {{20000, QUIET, FALLBACK, SERVING}, {10000, DELIVERY, FALLBACK, SERVING},
          {19999, QUIET, FALLBACK, SERVING}, {1, QUIET, PRIMARY, SERVING}}},
        {"no other server: stays, gives up", NONE,
         {{20000, QUIET, PRIMARY, SERVING}, {39999, QUIET, PRIMARY, SERVING},
          {1, QUIET, PRIMARY, GIVEN_UP}}},
        {"whole file switches at once", FALLBACK,
         {{0, PRIMARY_WHOLE_FILE, FALLBACK, SERVING}, {20000, QUIET, FALLBACK, SERVING},
          {39999, QUIET, FALLBACK, SERVING}, {1, QUIET, FALLBACK, GIVEN_UP}}},
        {"both whole file give up", FALLBACK,
         {{0, PRIMARY_WHOLE_FILE, FALLBACK, SERVING}, {0, FALLBACK_WHOLE_FILE, FALLBACK, GIVEN_UP}}},
        {"whole file, no other server", NONE, {{0, PRIMARY_WHOLE_FILE, PRIMARY, GIVEN_UP}}},
        {"whole file from the other server", FALLBACK,
         {{0, FALLBACK_WHOLE_FILE, PRIMARY, SERVING}, {20000, QUIET, PRIMARY, SERVING}}},
    };
    // clang-format on
    for (const Scenario& scenario : scenarios) {
        ServerWatch watch;
        watch.SetCurrent(PRIMARY);
        watch.SetOther(scenario.other);
        watch.Begin();
        int index = 0;
        for (const Step& step : scenario.steps) {
            s_now += step.afterMs;
            if (step.event == DELIVERY) watch.NoteDelivery();
            if (step.event == PRIMARY_WHOLE_FILE) watch.NoteRangeIgnored(PRIMARY);
            if (step.event == FALLBACK_WHOLE_FILE) watch.NoteRangeIgnored(FALLBACK);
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
    watch.SetCurrent(PRIMARY);
    watch.SetOther(FALLBACK);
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
    watch.SetCurrent(PRIMARY);
    watch.SetOther(FALLBACK);
    watch.Begin();
    std::string root;
    EXPECT_EQ(watch.Current(root), 0u);
    watch.NoteRangeIgnored("http://unknown/");  // a server not in use changes nothing
    watch.NoteRangeIgnored(PRIMARY);
    watch.NoteRangeIgnored(PRIMARY);  // noted once
    EXPECT_EQ(watch.Current(root), 1u);
    EXPECT_EQ(root, FALLBACK);
}

}  // namespace
