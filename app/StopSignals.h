// Every way a run ends goes through one stop: SIGINT or SIGTERM, the window closed (Escape or its
// close button), or the tick count of --frames reached. The stop is taken at the end of the tick
// that saw it, so the game's shutdown runs and its log is complete. A card write the game has
// announced (its "SAVING ..." screen is up) or begun runs first: the stop waits for it, for at most
// kCardWriteTicks ticks. A live career stunt that has ended is saved before the stop too: its
// result, waiting on the score screen for the player, is saved at once. A second signal of the
// same kind kills as usual, for a run that is stuck before its next tick.
#pragma once

namespace kestrava {

constexpr long kCardWriteTicks = 300;

// The ways that are not signals.
enum class StopWay { WindowClosed, FramesReached };

// Installs the handlers. KV_TEST_SIGTERM_AT_TICK=N or KV_TEST_SIGINT_AT_TICK=N (tests) raises the
// signal in tick N, so that a test can stop a run at a chosen moment.
void InstallStopSignals();
// Asks for the stop in the current tick (the first way asked is the one reported).
void AskStop(StopWay way);
// The signal that asked for the stop, or 0.
int StopSignal();
// Whether the window's close asked for it.
bool WindowClosed();
// Called once at the end of each main-loop tick: whether the run ends now, a stop having been
// asked for and no card write being due (or the wait for it being over). cardWriteDue tells
// whether one is.
bool StopDue(long tick, bool cardWriteDue);

} // namespace kestrava
