// The PC window of an interactive run (SDL2): shows the displayed picture and turns the keyboard
// and the first game controller into the input of the pad in port 1, by the key map of KeyMap.h.
// Optional at build time: without SDL2, WindowAvailable() is false and WindowOpen fails, and every
// other call does nothing.
//
// Keys are followed through their events, not through SDL's keyboard snapshot, so keys a key
// script injects (SDL_PushEvent) travel the same path as keys typed on the keyboard. Every press
// reaches the game, however short: a key's change waits while the game has not yet read an
// earlier change of that key (a press and release typed between two reads of the pad, or while
// the game was busy, are read as a press, then a release), so the pad may be some reads behind
// the keyboard after a burst of keys, never a key short.
#pragma once

#include <cstdint>
#include <vector>

#include "backend/KeyScript.h"
#include "hw/gs.h"
#include "hw/padfeed.h"

namespace backend {

bool WindowAvailable();
// Opens a window of the picture size. False, with "kestrava: no window could be opened: ..." on
// stderr, when SDL cannot open one on a display; SDL's offscreen and dummy drivers count as a
// display only when SDL_VIDEODRIVER asks for them.
bool WindowOpen(const char* title, int width, int height);
bool WindowIsOpen();
// Shows one picture (width x height as opened), which `compose` writes straight into the window's
// surface in rows of `pitch` pixels, in the byte order the display keeps (a picture for a display
// of another format, or a window resized, goes through a converting, scaling blit). The surface
// goes to the display on a thread of the window's own, so the game's tick never waits on the
// display server: while the last picture is still on its way, none is composed and WindowPresent
// returns false (the caller presents at a later tick).
using ComposeFn = void (*)(uint32_t* out, int pitch, hw::gs::PixelOrder order);
bool WindowPresent(ComposeFn compose);
// Pushes the key script's events due by pad frame `frame`, then processes every pending event;
// false once the user asked to close the window. `frame` is the port's pad frame (PortFrame): a
// frame later than the last pump's says the game has read what WindowPadInput gave it.
bool WindowPump(uint64_t frame);
void WindowClose();

// The pad in port 1 as the keys held and the first game controller make it: a button is pressed
// on either, a key held on a stick pushes it fully, otherwise the controller's stick holds it.
hw::pad::PadInput WindowPadInput();

// Keys typed into the window at pad frames (a developer's key script), replacing any earlier ones.
void WindowSetKeyScript(std::vector<KeyEvent> events);

} // namespace backend
