// The developer switches of trailer clips: --clip ID,FROM,TO begins clip ID at game frame FROM of
// a live stunt and ends it at TO, as a clip node and its end node would; --trailer FILE loads a
// career trailer file and plays each of its clips in the film's trailer mission without the
// trailer's movie, logging each.
#pragma once

#include "Options.h"

namespace app {

const char* SetClip(kestrava::Options&, const char* value);
const char* SetTrailer(kestrava::Options&, const char* value);
// Before the run: false, with the file and the reason on stderr, when --trailer's file cannot be
// read or is no film's trailer file.
bool CheckTrailerSwitch();
// Called once per main-loop tick.
void TrailerTick(long tick);

} // namespace app
