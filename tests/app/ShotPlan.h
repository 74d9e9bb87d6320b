// Pictures of a few chosen ticks of a deterministic run, without a screenshot every few ticks.
//
// A test that reads a handful of frames, found from the log of its run, first plays the run with
// `--no-draw` for its log, then replays it drawing, with `--screenshots`, only as far and as
// often as the frames it reads need. A drawing run writes the picture of each tick that is a
// multiple of its `--screenshot-every` (the picture written once at exit is not that of a tick,
// as the program has shut the game down by then, so a plan never relies on it). Writing a
// screenshot costs as much CPU time as drawing a few ticks, so the plan trades runs against pictures.
// It takes every tick to cost the same, while under the sanitizers a tick of play costs far more
// than one of the menus: where the checked ticks follow a long play, drawing it again can cost
// more than the screenshots saved (measure a test before and after moving it to a plan).
#pragma once

#include <sched.h>

#include <algorithm>
#include <numeric>
#include <string>
#include <vector>

#include "StartLine.h"

namespace kvtest {

struct ShotRun {
    int frames = 0; // --frames: the run stops after the last tick it must picture
    int every = 0;  // --screenshot-every
};

// What writing a screenshot costs in drawn ticks, as measured under the sanitizers: about 6 where
// the game draws on its own thread (it does on two cores or fewer, as on CI), about 3 where it
// draws on several, whose ticks cost more CPU time.
inline long ShotCost() {
    cpu_set_t cores;
    return sched_getaffinity(0, sizeof cores, &cores) == 0 && CPU_COUNT(&cores) <= 2 ? 6 : 3;
}

// Drawing runs that together picture every tick asked for (ticks below 1 are never pictured).
// The ticks, in order, are split into stretches, each pictured by one run up to its last tick
// every so many ticks as divide them all; the split is the one that costs least to draw.
inline std::vector<ShotRun> PlanShots(std::vector<int> ticks, long shotCost = ShotCost()) {
    ticks.erase(std::remove_if(ticks.begin(), ticks.end(), [](int t) { return t < 1; }), ticks.end());
    std::sort(ticks.begin(), ticks.end());
    ticks.erase(std::unique(ticks.begin(), ticks.end()), ticks.end());
    const size_t n = ticks.size();
    // cost[j]: the least cost of picturing the first j ticks; from[j]: where its last stretch starts.
    std::vector<long> cost(n + 1, 0);
    std::vector<size_t> from(n + 1, 0);
    for (size_t j = 1; j <= n; ++j) {
        int every = 0;
        cost[j] = -1;
        for (size_t i = j; i-- > 0;) {
            every = std::gcd(every, ticks[i]);
            const long c = cost[i] + ticks[j - 1] + shotCost * (ticks[j - 1] / every);
            if (cost[j] < 0 || c < cost[j]) cost[j] = c, from[j] = i;
        }
    }
    std::vector<ShotRun> runs;
    for (size_t j = n; j > 0; j = from[j]) {
        int every = 0;
        for (size_t i = from[j]; i < j; ++i) every = std::gcd(every, ticks[i]);
        runs.push_back({ticks[j - 1], every});
    }
    return runs;
}

// Whether a run stopped early logged what the whole run logged up to there: a drawing run's
// pictures are then of the run whose log a test reads. Its last line tells that the program ended.
inline bool LoggedAsFarAs(std::string whole, std::string early) {
    // The runs may play on other folders, which their first lines name.
    whole = WithoutStartLine(whole);
    early = WithoutStartLine(early);
    const std::string end = "Program completed\n";
    if (early.size() >= end.size() && early.compare(early.size() - end.size(), end.size(), end) == 0)
        early.resize(early.size() - end.size());
    // A run cut short while the score screen held a career stunt back saves it as it stops: those
    // lines are the stop's, not the play's, and the longer run saves later.
    const std::string stopSave = "memory card: stop asked for on the score screen: ", saved = "memory card: saved ";
    if (const size_t at = early.rfind("\n" + stopSave); at != std::string::npos && early.find('\n', at + 1) == early.size() - 1) {
        size_t cut = at + 1;
        for (size_t line; cut > 0 && (line = early.rfind('\n', cut - 2)) != std::string::npos &&
                          early.compare(line + 1, saved.size(), saved) == 0;)
            cut = line + 1;
        early.resize(cut);
    }
    return whole.compare(0, early.size(), early) == 0;
}

} // namespace kvtest
