// A call recorder for tests: stand-ins note each call they receive as one line of text, and a
// test takes the lines to check the order of a sequence. Off by default, so a normal run pays
// only for one flag test per call.
#pragma once

#include <string>
#include <vector>

namespace hw::trace {

void Enable(bool on);
bool Enabled();

// Appends one entry when recording is on; does nothing otherwise.
void Record(std::string entry);

// Returns every entry recorded since the last Take or Clear, and forgets them.
std::vector<std::string> Take();
void Clear();

// The game's log is what it prints to stdout and stderr. Quiet, it goes nowhere: fuzz targets and
// kvcheck run the game's loaders on any number of inputs and their own output must stay readable.
// Output written through a stream taken before the switch (libFuzzer's, kvcheck's report) and
// sanitizer reports (written straight to the descriptors) are not affected.
void SetGameLogQuiet(bool quiet);
bool GameLogQuiet();

// The game's reports of what happens in play (a character's change of state, a node that fires, a
// car's damage, an arena gate, the score screen's items, memory figures) are for developers and
// tests, not for a player. They are on by default, so that tests running the game in one process
// read them; the program turns them off unless asked for them.
void SetPlayReports(bool on);
bool PlayReports();
// Prints to stdout like printf when play reports are on.
void Report(const char* format, ...) __attribute__((format(printf, 1, 2)));

} // namespace hw::trace
