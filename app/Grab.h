// The developer option --grab N, which may be given more than once: from main-loop tick N the
// screen grab runs once per tick until it reports its file done ("SCREENS/SCRNNNNN.BMP" under the
// output folder, numbered from 0 in the order the grabs are taken); a file that is not there whole
// then (an output folder that cannot be written, a folder at the file's name) is reported on stderr,
// and the run goes on to the next grab.
#pragma once

#include "Options.h"

namespace app {

// The option table's setter for --grab.
const char* SetGrabTick(kestrava::Options&, const char* value);
// Called once per main-loop tick with the number of ticks run so far.
void GrabTick(long tick);

} // namespace app
