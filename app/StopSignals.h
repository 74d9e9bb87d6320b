// SIGINT and SIGTERM ask the game to stop after the current tick rather than killing it, so its
// shutdown runs and its log is complete. A card write the game has announced (its "SAVING ..."
// screen is up) or begun runs first: the stop waits for it, for at most kCardWriteTicks ticks. A
// live career stunt that has ended is saved before the stop too: its result, waiting on the score
// screen for the player, is saved at once. A second signal of the same kind kills as usual, for a
// run that is stuck before its next tick.
#pragma once

namespace kestrava {

constexpr long kCardWriteTicks = 300;

// Installs the handlers. KV_TEST_SIGTERM_AT_TICK=N (tests) raises SIGTERM in tick N, so that a
// test can stop a run at a chosen moment.
void InstallStopSignals();
// The signal that asked for the stop, or 0.
int StopSignal();
// Called once per main-loop tick: whether the run ends now, a stop signal having arrived and no
// card write being due (or the wait for it being over). cardWriteDue tells whether one is.
bool StopDue(long tick, bool cardWriteDue);

} // namespace kestrava
