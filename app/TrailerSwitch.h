// The developer switches of trailer clips, until the clip nodes and the trailer states are here:
// --clip ID,FROM,TO begins clip ID at game frame FROM of a live stunt and ends it at TO, as the
// clip nodes will; --trailer FILE loads a career trailer file and plays each of its clips in the
// film's trailer mission, as the trailer state will, logging each.
#pragma once

#include "Options.h"

namespace app {

const char* SetClip(kestrava::Options&, const char* value);
const char* SetTrailer(kestrava::Options&, const char* value);
// Called once per main-loop tick.
void TrailerTick(long tick);

} // namespace app
