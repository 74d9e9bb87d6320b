// Pictures of a few chosen ticks of a deterministic run, without a screenshot every few ticks.
//
// A test that reads a handful of frames, found from the log of its run, first plays the run with
// `--no-draw` for its log, then replays it drawing, with `--screenshots`, only as far and as
// often as the frames it reads need. A drawing run writes the picture of each tick that is a
// multiple of its `--screenshot-every` (the picture written once at exit is not that of a tick,
// as the program has shut the game down by then, so a plan never relies on it). Writing a
// screenshot costs about as much as drawing six ticks, so the plan trades runs against pictures.
#pragma once

#include <algorithm>
#include <numeric>
#include <string>
#include <vector>

namespace kvtest {

struct ShotRun {
    int frames = 0; // --frames: the run stops after the last tick it must picture
    int every = 0;  // --screenshot-every
};

// Drawing runs that together picture every tick asked for (ticks below 1 are never pictured).
inline std::vector<ShotRun> PlanShots(std::vector<int> ticks) {
    constexpr long kShotCost = 6; // in drawn ticks
    ticks.erase(std::remove_if(ticks.begin(), ticks.end(), [](int t) { return t < 1; }), ticks.end());
    std::sort(ticks.begin(), ticks.end());
    ticks.erase(std::unique(ticks.begin(), ticks.end()), ticks.end());
    std::vector<ShotRun> runs;
    while (!ticks.empty()) {
        // The last tick ends a run; its period is the one that leaves the least to draw, counting
        // each tick it misses as a run of its own.
        const int last = ticks.back();
        int best = last;
        long bestCost = -1;
        for (int t : ticks) {
            const int every = std::gcd(last, t);
            long cost = last + kShotCost * (last / every);
            for (int u : ticks)
                if (u % every != 0) cost += u + kShotCost;
            if (bestCost < 0 || cost < bestCost) best = every, bestCost = cost;
        }
        runs.push_back({last, best});
        ticks.erase(std::remove_if(ticks.begin(), ticks.end(), [&](int t) { return t % best == 0; }), ticks.end());
    }
    return runs;
}

// Whether a run stopped early logged what the whole run logged up to there: a drawing run's
// pictures are then of the run whose log a test reads. Its last line tells that the program ended.
inline bool LoggedAsFarAs(const std::string& whole, std::string early) {
    const std::string end = "Program completed\n";
    if (early.size() >= end.size() && early.compare(early.size() - end.size(), end.size(), end) == 0)
        early.resize(early.size() - end.size());
    return whole.compare(0, early.size(), early) == 0;
}

} // namespace kvtest
