#include "app/LaunchProgress.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(DownloadBar, FreshStartRampsByThreeToThirtyThenFollowsTheFraction)
{
    int ramp = 0;
    int position = 0;
    std::vector<int> seen;
    for (int tick = 0; tick < 11; ++tick) {
        DownloadBarTick t = NextDownloadBar(ramp, false, 1000, 0, position);
        position = t.position;
        seen.push_back(position);
    }
    EXPECT_EQ(seen, (std::vector<int>{3, 6, 9, 12, 15, 18, 21, 24, 27, 30, 30}));
    EXPECT_EQ(NextDownloadBar(ramp, false, 1000, 500, position).position, 65);
}

TEST(DownloadBar, Table)
{
    struct Case {
        int ramp;
        bool resume;
        uint32_t total, done;
        int old;
        DownloadBarTick expected;
        int rampAfter;
    };
    const Case cases[] = {
        {0, true, 1000, 0, 0, {30, 30, true, false}, 30},        // resume: 30 at once
        {0, true, 1000, 500, 0, {65, 65, true, false}, 30},      // 30 + 70 x 0.5
        {30, false, 1000, 1000, 99, {100, 100, true, false}, 30},
        {30, false, 3, 1, 0, {53, 53, true, false}, 30},         // 23.33 truncated
        {30, false, 1000, 1000, 100, {100, 100, false, false}, 30},
        {30, false, 1000, 2000, 100, {170, 100, true, false}, 30},  // label never above 100
        {30, false, 1000, 100, 80, {37, 37, true, true}, 30},     // shrinking: invalidate
        {27, false, 0xFFFFFFFFu, 0xFFFFFFFFu, 0, {100, 100, true, false}, 30},
    };
    for (const Case& c : cases) {
        int ramp = c.ramp;
        DownloadBarTick t = NextDownloadBar(ramp, c.resume, c.total, c.done, c.old);
        EXPECT_EQ(t.position, c.expected.position) << c.done << "/" << c.total;
        EXPECT_EQ(t.labelPercent, c.expected.labelPercent) << c.done << "/" << c.total;
        EXPECT_EQ(t.changed, c.expected.changed) << c.done << "/" << c.total;
        EXPECT_EQ(t.shrank, c.expected.shrank) << c.done << "/" << c.total;
        EXPECT_EQ(ramp, c.rampAfter);
    }
}

int g_draw = 0;
int NextDraw() { return g_draw; }

TEST(ActivityBar, CyclesAndStaysFullOnceReady)
{
    ActivityCycle cycle;
    g_draw = 32767;  // a cycle of 2.0 units: ten ticks of 0.2
    std::vector<int> seen;
    for (int tick = 0; tick < 11; ++tick) seen.push_back(NextActivityPercent(cycle, false, NextDraw));
    EXPECT_EQ(seen.front(), 10);
    EXPECT_GE(seen[9], 99);  // single-precision steps land at 99 or 100
    EXPECT_EQ(seen[10], 10);  // the 11th tick went past the target: a new cycle began
    EXPECT_EQ(NextActivityPercent(cycle, true, NextDraw), 100);
}

TEST(ActivityBar, ACycleOfLengthZeroCountsAsFinishedWithoutDividingByZero)
{
    ActivityCycle cycle;
    g_draw = 0;
    EXPECT_EQ(NextActivityPercent(cycle, false, NextDraw), 100);
    EXPECT_EQ(cycle.elapsed, 0.0f);  // restarted
    g_draw = 32767;
    EXPECT_EQ(NextActivityPercent(cycle, false, NextDraw), 100);  // target was drawn at 0 again
    EXPECT_EQ(NextActivityPercent(cycle, false, NextDraw), 10);
}

}  // namespace
