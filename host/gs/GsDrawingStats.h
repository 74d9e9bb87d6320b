// What the drawing threads did, for the benchmarks: figures that do not depend on the machine's
// load (counts of primitives, pixels, joins and spins, and each thread's CPU time), so that a
// change to how the work is shared shows on a busy machine too. Counting costs a few additions
// per primitive and per wait.
#pragma once

#include <cstdint>

namespace hw::gs {

struct DrawingStats {
    static constexpr int kMaxWorkers = 8;
    uint64_t queued = 0;       // primitives handed to the workers
    uint64_t drawnHere = 0;    // primitives drawn on the game's thread while workers ran
    uint64_t pixelsHere = 0;   // the pixels those wrote
    uint64_t joins = 0;        // times the game's thread waited for queued drawing to finish
    uint64_t joinsOverlap = 0; // ... because a primitive met another worker's queued one
    uint64_t joinsTransfer = 0; // ... because a transfer to local memory was in progress
    uint64_t joinsTouching = 0; // ... because a transfer or CLUT load touched queued blocks
    uint64_t joinsRead = 0;    // ... because local memory or the pixel count was read
    uint64_t partialWaits = 0; // waits, for a transfer or CLUT load, only for the segments that touched it
    uint64_t transfersQueued = 0; // host-to-local transfers queued behind the drawing they touch, not waited for
    uint64_t readsFromSent = 0; // CLUT loads that took the colours a queued transfer sent, not waiting for it
    uint64_t sliced = 0;       // primitives cut in slices of columns, not bands of rows
    uint64_t slicedArea = 0;   // the pixels of their rectangles
    uint64_t queuedArea = 0;   // the pixels of every queued primitive's rectangle
    uint64_t segments = 0;     // claims started afresh where parts of different workers met
    uint64_t waitingCommands = 0; // queued commands with a part that waits for other workers
    uint64_t ringFull = 0;     // times the game's thread waited for a free slot in the queue
    uint64_t transferWaits = 0; // times it waited for the workers to write queued transfers' data
    uint64_t sharedWaits = 0;  // times it waited for the workers to draw with the oldest kept decoded state
    uint64_t sharedKeptMost = 0; // the most decoded states kept at once for queued primitives
    uint64_t transferBytesMost = 0; // the most image data of queued transfers kept at once, in bytes
    uint64_t gameSpins = 0;    // pauses of the game's thread in those waits
    uint64_t gameSleeps = 0;   // waits that outlasted the spin and slept
    uint64_t waitNs = 0;       // wall time the game's thread spent waiting (depends on the load)
    uint64_t workerSpins = 0;  // pauses of the workers waiting for work or for each other (none: they sleep at once)
    uint64_t workerSleeps = 0; // times a worker found no work, or waited for another, and slept
    uint64_t workerWaitSleeps = 0; // waits of a worker for another that slept
    uint64_t wakes = 0;        // system calls waking sleeping workers
    uint64_t adaptedHere = 0;  // primitives the adaptation drew on the game's thread, the workers asleep
    uint64_t adaptSwitches = 0; // times the adaptation moved the drawing between the workers and the game's thread
    uint64_t adaptTrials = 0;  // comparisons of the two ways the adaptation made
    uint64_t adaptTrialsHere = 0; // ... that gave the game's thread the drawing
    uint64_t adaptRetrials = 0; // comparisons made early, the drawing having grown since the last
    uint64_t adaptInconclusive = 0; // comparisons where a way drew nothing, made again soon
    int workers = 0;
    uint64_t workerPixels[kMaxWorkers] = {}; // pixels each worker wrote
    uint64_t workerCpuNs[kMaxWorkers] = {};  // each running worker's CPU time, as its thread's clock says
    uint64_t workerWaits[kMaxWorkers] = {};  // times each worker waited for another to pass a command
    uint64_t workerWaitNs[kMaxWorkers] = {}; // the wall time of those waits (depends on the load)
    // With the commands timed (TimeDrawingCommands): how long the drawing would have taken on
    // idle cores, each worker drawing its commands for the time they took (wall time between two
    // clock reads: a worker the machine took away mid-command counts that too) and waiting as it
    // did for the others (pathNs), or had every worker waited for all at each new segment
    // (barrierPathNs). The game's thread is taken to keep ahead of the workers.
    uint64_t pathNs = 0;
    uint64_t barrierPathNs = 0;
    uint64_t busiestNs = 0; // the CPU time of the timed commands of the worker with the most
    uint64_t workerTimedNs[kMaxWorkers] = {}; // each worker's timed commands' time
};

// The figures since the program started (the CPU times: since the workers did). Waits for the
// queued drawing, like any read of local memory.
DrawingStats DrawingStatsNow();

// Has the drawing workers time every command they draw, for the figures above (two clock reads
// and a record each: the benchmarks). Called after the thread count is set, before any drawing.
void TimeDrawingCommands();

} // namespace hw::gs
