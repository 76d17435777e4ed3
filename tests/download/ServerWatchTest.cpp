// When the units leave a package server for the other one and when the
// download is given up, played on a clock of the test's own.
#include "download/ServerWatch.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Moves when a test adds to it, so 60 seconds of silence take no real time.
DWORD s_now = 0;
DWORD WINAPI TestClock() { return s_now; }

const char kPrimary[] = "http://primary/";
const char kFallback[] = "http://fallback/";
const char kNone[] = "";

// One step of a scenario: the clock moves on, something happens, and the
// server in use and the verdict are checked afterwards.
// Wrong replies come one at a time, kWrongRepliesToLeave - 1 at once
// ("_BUT_ONE") or kWrongRepliesToLeave at once ("_ALL").
enum Event {
    // Nothing is reported to the watch; the clock alone moves.
    QUIET,
    DELIVERY,
    PRIMARY_WHOLE_FILE,
    FALLBACK_WHOLE_FILE,
    PRIMARY_WRONG,
    PRIMARY_WRONG_BUT_ONE,
    PRIMARY_WRONG_ALL,
    FALLBACK_WRONG_ALL,
    // Clears the server's wrong replies, whereas DELIVERY restarts the quiet times.
    PRIMARY_CHUNK,
};
enum Verdict { SERVING, GIVEN_UP };
struct Step {
    // Added to the clock before the event, so the event happens at the new time.
    DWORD afterMs;
    Event event;
    // The root Current must give once Check has run.
    const char* serving;
    Verdict verdict;
};
struct Scenario {
    const char* name;
    const char* other;
    std::vector<Step> steps;
};

void NoteWrongReplies(ServerWatch& watch, const char* root, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i) watch.NoteWrongReply(root);
}

void Play(ServerWatch& watch, Event event)
{
    // Taken from the class, so the scenarios still meet the edge if the bound changes.
    const uint32_t bound = ServerWatch::kWrongRepliesToLeave;
    switch (event) {
    case DELIVERY: watch.NoteDelivery(); break;
    case PRIMARY_WHOLE_FILE: watch.NoteRangeIgnored(kPrimary); break;
    case FALLBACK_WHOLE_FILE: watch.NoteRangeIgnored(kFallback); break;
    case PRIMARY_WRONG: watch.NoteWrongReply(kPrimary); break;
    case PRIMARY_WRONG_BUT_ONE: NoteWrongReplies(watch, kPrimary, bound - 1); break;
    case PRIMARY_WRONG_ALL: NoteWrongReplies(watch, kPrimary, bound); break;
    case FALLBACK_WRONG_ALL: NoteWrongReplies(watch, kFallback, bound); break;
    case PRIMARY_CHUNK: watch.NoteChunkArrived(kPrimary); break;
    // QUIET ends up here and does nothing.
    default: break;
    }
}

class ServerWatchTest : public ::testing::Test {
protected:
    ServerWatchTest()
    {
        // 0xFFFFF000 is 4096 ms short of the wrap. After 20000 ms the counter reads 15904, and
        // only an unsigned difference still gives 20000; comparing the readings themselves would
        // fail.
        s_now = 0xFFFFF000u;  // the tick counter wraps during the scenarios
        ServerWatch::s_tickCount = TestClock;
    }
    // The clock hook is static, so later tests need the system's tick count back.
    ~ServerWatchTest() override { ServerWatch::s_tickCount = ::GetTickCount; }
};

// Two times run side by side: 20 s of quiet changes the server, 60 s gives up. In "60 s quiet
// gives up" the switches come at 20000 and 40000, 59999 still serves and 60000 ends it without
// another switch. A delivery restarts both. A server refused for whole files or wrong replies is
// not returned to, so quiet on the other one then keeps it in use until the 60 s are up.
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
        {"wrong replies short of the bound keep the server", kFallback,
         {{0, PRIMARY_WRONG_BUT_ONE, kPrimary, SERVING}, {0, PRIMARY_WRONG, kFallback, SERVING}}},
        {"a right chunk forgives wrong replies", kFallback,
         {{0, PRIMARY_WRONG_BUT_ONE, kPrimary, SERVING}, {0, PRIMARY_CHUNK, kPrimary, SERVING},
          {0, PRIMARY_WRONG_BUT_ONE, kPrimary, SERVING}, {0, PRIMARY_WRONG, kFallback, SERVING}}},
        {"wrong replies are no sign of life", kFallback,
         {{19999, PRIMARY_WRONG, kPrimary, SERVING}, {1, PRIMARY_WRONG, kFallback, SERVING}}},
        {"both answering wrongly give up", kFallback,
         {{0, PRIMARY_WRONG_ALL, kFallback, SERVING}, {0, FALLBACK_WRONG_ALL, kFallback, GIVEN_UP}}},
        {"wrong replies, no other server", kNone, {{0, PRIMARY_WRONG_ALL, kPrimary, GIVEN_UP}}},
        {"wrong, then the other one quiet", kFallback,
         {{0, PRIMARY_WRONG_ALL, kFallback, SERVING}, {20000, QUIET, kFallback, SERVING},
          {39999, QUIET, kFallback, SERVING}, {1, QUIET, kFallback, GIVEN_UP}}},
    };
    // clang-format on
    for (const Scenario& scenario : scenarios) {
        // A new watch for each scenario, while the clock runs on from the one before; Begin makes
        // the present tick the start.
        ServerWatch watch;
        watch.SetCurrent(kPrimary);
        watch.SetOther(scenario.other);
        watch.Begin();
        int index = 0;
        for (const Step& step : scenario.steps) {
            s_now += step.afterMs;
            Play(watch, step.event);
            // Time takes effect here, so Check has to run before the root is read; otherwise a
            // switch due at this step would be seen one step late.
            bool gaveUp = watch.Check();
            std::string root;
            watch.Current(root);
            EXPECT_EQ(root, step.serving) << scenario.name << ", step " << index;
            EXPECT_EQ(gaveUp, step.verdict == GIVEN_UP) << scenario.name << ", step " << index;
            // The stored verdict must agree with the one Check just returned.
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
    // 100 s is beyond both bounds, so a watch that was running would have switched or given up.
    s_now += 100000;
    EXPECT_FALSE(watch.Check());  // before Begin
    watch.Begin();
    watch.End();
    s_now += 100000;
    EXPECT_FALSE(watch.Check());  // after End
    // Time spent outside a download must not have moved the units to the other server either.
    EXPECT_EQ(watch.Switches(), 0u);
}

TEST_F(ServerWatchTest, EachSwitchChangesTheNumberReturnedWithTheRoot)
{
    ServerWatch watch;
    watch.SetCurrent(kPrimary);
    watch.SetOther(kFallback);
    watch.Begin();
    std::string root;
    // The number counts the switches so far and comes with the root, so a caller can tell that the
    // server has changed.
    EXPECT_EQ(watch.Current(root), 0u);
    watch.NoteRangeIgnored("http://unknown/");  // a server not in use changes nothing
    watch.NoteRangeIgnored(kPrimary);
    watch.NoteRangeIgnored(kPrimary);  // noted once
    // Had the second note for the primary counted against the server now in use, the number would
    // be 2 or the root the primary again.
    EXPECT_EQ(watch.Current(root), 1u);
    EXPECT_EQ(root, kFallback);
}

TEST_F(ServerWatchTest, ANewRoundTrustsBothServersAgain)
{
    ServerWatch watch;
    watch.NewRound(kPrimary, kFallback);
    watch.Begin();
    // Moves to the fallback at once, so the wrong replies below strike the server in use and leave
    // neither to turn to.
    watch.NoteRangeIgnored(kPrimary);
    NoteWrongReplies(watch, kFallback, ServerWatch::kWrongRepliesToLeave);
    ASSERT_TRUE(watch.Check());
    // Kept to show that a new round changes the servers without setting the number back.
    uint32_t switches = watch.Switches();
    // The manifest of the new round came from the fallback.
    watch.NewRound(kFallback, kPrimary);
    EXPECT_FALSE(watch.HasGivenUp());
    // Begin hasn't been called for this round, so no time is running yet.
    EXPECT_FALSE(watch.Check());
    std::string root;
    EXPECT_EQ(watch.Current(root), switches);  // units never see an old number again
    EXPECT_EQ(root, kFallback);
    watch.Begin();
    // One full quiet time: the watch turns to the primary, which the refusal from the last round
    // would have ruled out.
    s_now += ServerWatch::kSwitchAfterMs;
    EXPECT_FALSE(watch.Check());
    // Current fills in root, so it must be called again after Check before root is compared.
    watch.Current(root);
    EXPECT_EQ(root, kPrimary);  // no longer refused
    NoteWrongReplies(watch, kPrimary, ServerWatch::kWrongRepliesToLeave - 1);
    watch.Current(root);
    EXPECT_EQ(root, kPrimary);  // its count began anew
}

}  // namespace
