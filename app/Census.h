// The developer option --census FILE: what the run reached, written when the program ends. One
// "KIND NAME" line an entry, sorted, so that the censuses of several runs merge with `sort -u`;
// the kinds are listed in docs/PLAYING.md. The file is created before the game starts, so a path
// that cannot be written stops the run at once, and a census that could not be written whole
// fails the run's exit status.
#pragma once

#include "Options.h"

namespace app {

const char* SetCensus(kestrava::Options&, const char* value);
// Creates the file and turns the census on; false, with a message, when it cannot be created.
bool StartCensus();
// Writes every entry and closes the file; false, with a message, when it could not be written whole.
bool FinishCensus();

} // namespace app
