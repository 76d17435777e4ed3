// What the two progress bars show on each 200 ms tick. No window headers.
#pragma once

#include <cstdint>

// The lower bar: a start-up ramp of up to 30 plus 70 % of the fraction done.
struct DownloadBarTick {
    int position;      // new bar position (may exceed 100; the bar clamps)
    int labelPercent;  // never above 100
    bool changed;      // position differs from the old one
    bool shrank;       // only a shrinking bar needs its area invalidated
};

// Advances the ramp (30 at once with a resume file, else 3 per tick up to 30)
// and computes the tick for a running download of `total` > 0 bytes.
DownloadBarTick NextDownloadBar(int& rampPercent, bool resumeFound, uint32_t total, uint32_t done,
                                int oldPosition);

// The upper bar: a cosmetic cycle of random length in [0, 2] time units,
// advanced by 0.2 per tick.
struct ActivityCycle {
    bool started = false;
    float elapsed = 0;
    float target = 0;
};

// `random` draws an integer in [0, 32767]. Returns the bar's percentage for
// this tick (100 once the package is ready). A cycle of length 0 counts as
// finished instead of dividing by zero.
int NextActivityPercent(ActivityCycle& cycle, bool packageReady, int (*random)());
