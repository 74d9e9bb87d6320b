// SIGINT and SIGTERM ask the game to stop after the current tick rather than killing it, so its
// shutdown runs and its log is complete. A second signal of the same kind kills as usual, for a
// run that is stuck before its next tick.
#pragma once

namespace kestrava {

void InstallStopSignals();
// The signal that asked for the stop, or 0.
int StopSignal();

} // namespace kestrava
