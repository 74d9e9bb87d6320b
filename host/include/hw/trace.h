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

} // namespace hw::trace
