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

// Each row is one tick: the ramp and the bar before it, the byte counts, and
// what the tick answers. Above the ramp the bar is ramp + (100 - ramp) x done
// / total, truncated; the label never says more than 100.
TEST(DownloadBar, APositionAboveTheRampFollowsTheDoneFractionAndTheLabelStopsAt100)
{
    enum Start { FRESH, RESUMED };
    enum Change { UNCHANGED, CHANGED };
    enum Direction { GROWS, SHRINKS };
    struct Row {
        const char* rule;
        int rampBefore;
        Start start;
        uint32_t total, done;
        int positionBefore;
        int position, label;
        Change change;
        Direction direction;
        int rampAfter;
    };
    // clang-format off
    const Row rows[] = {
        // rule                          ramp  start    total        done         before  pos  label change     direction ramp
        {"a resume jumps to 30",           0,  RESUMED, 1000,        0,           0,      30,  30,   CHANGED,   GROWS,    30},
        {"a resume at half is 30 + 35",    0,  RESUMED, 1000,        500,         0,      65,  65,   CHANGED,   GROWS,    30},
        {"all done is 100",                30, FRESH,   1000,        1000,        99,     100, 100,  CHANGED,   GROWS,    30},
        {"a third is 53 (23.33 cut)",      30, FRESH,   3,           1,           0,      53,  53,   CHANGED,   GROWS,    30},
        {"the same position is no change", 30, FRESH,   1000,        1000,        100,    100, 100,  UNCHANGED, GROWS,    30},
        {"the label never passes 100",     30, FRESH,   1000,        2000,        100,    170, 100,  CHANGED,   GROWS,    30},
        {"a shrinking bar says so",        30, FRESH,   1000,        100,         80,     37,  37,   CHANGED,   SHRINKS,  30},
        {"4 GiB - 1 does not overflow",    27, FRESH,   0xFFFFFFFFu, 0xFFFFFFFFu, 0,      100, 100,  CHANGED,   GROWS,    30},
    };
    // clang-format on
    for (const Row& row : rows) {
        SCOPED_TRACE(row.rule);
        int ramp = row.rampBefore;
        DownloadBarTick t =
            NextDownloadBar(ramp, row.start == RESUMED, row.total, row.done, row.positionBefore);
        EXPECT_EQ(t.position, row.position);
        EXPECT_EQ(t.labelPercent, row.label);
        EXPECT_EQ(t.changed, row.change == CHANGED);
        EXPECT_EQ(t.shrank, row.direction == SHRINKS);
        EXPECT_EQ(ramp, row.rampAfter);
    }
}

int g_draw = 0;
int NextDraw() { return g_draw; }

TEST(ActivityBar, CyclesAndStaysFullOnceReady)
{
    ActivityCycle cycle;
    g_draw = 32767;  // a cycle of 2.0 units: ten ticks of 0.2
    std::vector<int> seen;
    for (int tick = 0; tick < 11; ++tick)
        seen.push_back(NextActivityPercent(cycle, false, NextDraw));
    EXPECT_EQ(seen.front(), 10);
    EXPECT_GE(seen[9], 99);   // single-precision steps land at 99 or 100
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
