// The drawing adaptation's verdict (GsThreads.cpp): which way drew a comparison's fields sooner,
// the workers or the game's thread on its own.
#pragma once

#include <cstdint>

namespace hw::gs::detail {

// What a comparison measured each way, [0] the workers, [1] the game's thread: the wall time the
// game's thread spent in the drawing (queueing and waiting for the workers, up to the last of
// their stint's drawing; or drawing) and waiting for a core outside it (RunQueueOutsideDrawing),
// and the pixels of the rectangles of the primitives drawn.
struct AdaptationTrial {
    uint64_t ns[2] = {0, 0};
    uint64_t area[2] = {0, 0};
};

// The game thread's wait for a core over a stint (runnable, another thread on its core: the
// kernel's run-queue time) that fell outside its calls into the drawing, taken as spread evenly
// over the stint's wall time. Inside the calls it is in their wall time already; outside, it is
// what the workers cost the game's own work by taking the cores it would run on, which the calls'
// time never shows: on four busy cores four workers lost in wall time while they won on the
// calls' time.
inline uint64_t RunQueueOutsideDrawing(uint64_t runQueueNs, uint64_t drawingNs, uint64_t wallNs) {
    if (wallNs == 0 || drawingNs >= wallNs) return 0;
    return uint64_t(double(runQueueNs) * double(wallNs - drawingNs) / double(wallNs));
}

// Whether both ways drew: only then does a comparison say which is faster.
inline bool Conclusive(const AdaptationTrial& t) { return t.area[0] > 0 && t.area[1] > 0; }

// Whether the game's thread takes the drawing: it must be 5 % faster than the workers per pixel
// (stints of a few fields each draw different amounts: a heavier stint would otherwise lose for
// its drawing, not its way of drawing it). Where a way drew nothing, nothing compares them, and
// that tie keeps the workers: a comparison whose stints of the game's thread fell on fields that
// drew nothing gave it the drawing, and so did one over fields that drew nothing at all, for the
// workers' clock reads. Such a comparison is made again soon.
inline bool GameThreadWins(const AdaptationTrial& t) {
    if (!Conclusive(t)) return false;
    return double(t.ns[1]) * double(t.area[0]) * 21.0 < double(t.ns[0]) * double(t.area[1]) * 20.0;
}

// Whether the workers take the drawing back from the game's thread: they must be a tenth faster
// per pixel. On four busy cores one comparison's verdict swung by a third either way from one
// comparison to the next, and a win of the workers within that gave them 500 fields at up to
// twice the game thread's time: over the new-career run, pairs where four threads took up to 1.4
// times one thread's wall time.
inline bool WorkersWinBack(const AdaptationTrial& t) {
    if (!Conclusive(t)) return false;
    return double(t.ns[0]) * double(t.area[1]) * 11.0 < double(t.ns[1]) * double(t.area[0]) * 10.0;
}

// The verdict: whether the game's thread draws until the next comparison, given whether it drew
// since the last one. A comparison that says nothing leaves the drawing where it was.
inline bool GameThreadDraws(const AdaptationTrial& t, bool drewHere) {
    return drewHere ? !WorkersWinBack(t) : GameThreadWins(t);
}

// The fields until the next comparison: few (`retry`) after one that said nothing, and after the
// workers won the drawing back, which holds only once a second comparison confirms it (two wins
// of theirs in a row on a busy machine are rarer than one); `run` after one the workers won; and
// after the game thread's `streak`-th win in a row, `run` doubled for each before it, up to eight
// times. Each comparison gives the workers 16 fields, which on a busy machine they draw in up to
// twice the game thread's time: made every 500 fields, they cost four threads some 3 % of one
// thread's wall time over the new-career run, with the game's thread winning every one.
inline int FieldsToNextComparison(const AdaptationTrial& t, bool drewHere, bool drawsHere, int streak, int run,
                                  int retry) {
    if (!Conclusive(t) || (drewHere && !drawsHere)) return retry;
    if (!drawsHere || streak <= 1) return run;
    return run << (streak >= 4 ? 3 : streak - 1);
}

} // namespace hw::gs::detail
