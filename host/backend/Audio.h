// The PC's speakers for an interactive run (SDL2): the sound module's mix, queued as it is made.
// Optional at build time and at run time: without SDL2, or without an audio device, AudioOpen
// fails and every other call does nothing, so the run goes on silent.
#pragma once

#include <cstddef>
#include <cstdint>

namespace backend {

// 16-bit stereo at the given rate. False, with a line on stderr, when no device could be opened.
bool AudioOpen(int rate);
bool AudioIsOpen();
// Interleaved left/right frames. A run faster than the wall clock (no --realtime) would queue
// without end: frames beyond a quarter of a second of queued sound are dropped.
void AudioQueue(const int16_t* frames, size_t count);
void AudioClose();

} // namespace backend
