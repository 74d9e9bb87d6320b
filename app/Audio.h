// What the player hears of a run: the sound module's whole mix written to a WAV file (--wav FILE,
// 16-bit stereo at 48 kHz, as long as the run in virtual time, the same bytes for the same disc,
// pad script and card), and played through the PC's speakers with --window (in step with the
// picture under --realtime).
#pragma once

#include "Options.h"

namespace app {

// The option table's setter for --wav.
const char* SetWav(kestrava::Options&, const char* value);
// Opens the WAV file and, with a window, the speakers, and mixes the sound once a tick (chained
// after the tick hook already set). False, with a message, when the WAV file cannot be created.
bool StartAudio(bool window);
// Mixes to the end of the run and completes the WAV file; false, with a message, when it could
// not be written whole.
bool FinishAudio();

} // namespace app
