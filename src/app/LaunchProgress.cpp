/*
 * Computes both bars' numbers for one tick; the ramp and the cycle persist between ticks in the
 * caller's variables.
 */
#include "app/LaunchProgress.h"

namespace {

constexpr int kRampLimit = 30;
constexpr int kRampStep = 3;

// A draw of 32767 gives 2.0, about ten ticks of 0.2.
float DrawCycleLength(int (*random)()) { return random() / 32767.0f * 2.0f; }

int Percent(int value) { return value > 100 ? 100 : value; }

}  // namespace

DownloadBarTick NextDownloadBar(int& rampPercent, bool resumeFound, uint32_t total, uint32_t done,
                                int oldPosition)
{
    if (resumeFound)
        rampPercent = kRampLimit;
    else if (rampPercent < kRampLimit)
        rampPercent += kRampStep;
    // Half the package done with a full ramp gives 35 + 30 = 65.
    int position = static_cast<int>(static_cast<double>(done) / static_cast<double>(total) * 70.0) +
                   rampPercent;
    return DownloadBarTick{position, Percent(position), position != oldPosition,
                           position < oldPosition};
}

int NextActivityPercent(ActivityCycle& cycle, bool packageReady, int (*random)())
{
    if (!cycle.started) {
        cycle.started = true;
        cycle.target = DrawCycleLength(random);
    }
    cycle.elapsed += 0.2f;
    int percent = 100;
    if (!packageReady)
        percent = cycle.target > 0 ? static_cast<int>(cycle.elapsed / cycle.target * 100) : 100;
    // Tested after the percentage is taken, so the tick that ends a cycle still reports that
    // cycle.
    if (cycle.target < cycle.elapsed) {
        cycle.elapsed = 0;
        cycle.target = DrawCycleLength(random);
    }
    return percent;
}
