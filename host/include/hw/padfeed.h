// What stands behind the two controller ports of the pad library: nothing (no pad connected), an
// input script in a headless run, or the window, which sets port 1's state once a tick from the
// keyboard and a game controller. Every source goes through the same few calls below,
// so the game sees the same bytes whichever one drives it.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace hw::pad {

constexpr int kPorts = 2;

// The controllers a port can hold. A controller with modes (DualShock, DualShock 2) is plugged
// in digital mode, as the console finds it.
enum class Model : uint8_t { None, Digital, DualShock, DualShock2 };

// Buttons by their bit in the controller's digital word (bit = 1 << button).
enum Button : uint8_t {
    kL2, kR2, kL1, kR1, kTriangle, kCircle, kCross, kSquare,
    kSelect, kL3, kR3, kStart, kUp, kRight, kDown, kLeft, kButtons
};

// One frame of a controller: a pressure per button (0 released .. 255 full; any non-zero
// pressure also sets the button's digital bit) and the sticks as the controller sends them
// (0 .. 255, centre 128; right and down are larger).
struct PadInput {
    std::array<uint8_t, kButtons> pressure{};
    uint8_t lx = 128, ly = 128, rx = 128, ry = 128;
};

// Plugs a controller into the port (Model::None pulls it). Plugging another model into an
// occupied port swaps it without a disconnected frame.
void SetPortModel(int port, Model model);
Model PortModel(int port);
// The input every read of the port returns from now on.
void SetPortInput(int port, const PadInput& input);
const PadInput& PortInput(int port);
// The player pressing the controller's mode button: analogue or digital. Ignored while the game
// has locked the mode, and for a controller without modes.
void SetPortAnalogue(int port, bool analogue);

// The window (kestrava --window) plugs a DualShock 2 into port 1 and sets its input once a tick
// from the keyboard and the first game controller, by the key map of backend/KeyMap.h (kestrava
// --help prints it); with an input script the script holds the pads instead.

// Pad frames of the port so far (scePadGetState calls): the clock of input and key scripts.
uint64_t PortFrame(int port);

// The two motor bytes the game last drove (small motor 0 or 255, large motor 0..255), for a
// backend that shakes a real controller.
struct Motors {
    uint8_t small = 0, large = 0;
};
Motors PortMotors(int port);

// Input scripts (kestrava --input FILE). One event per line, '#' starts a comment:
//
//   TIME  PORT  ACTION   ARGUMENTS
//   0     1     plug     dualshock2        none | digital | dualshock | dualshock2
//   +60   1     hold     cross r2=200 lx=-90
//   +1    1     release  cross             buttons, sticks (back to centre) or "all"
//   +30   1     tap      start             held for this one frame only
//   200   1     mode     digital           the controller's mode button: analogue | digital
//   300   1     pull
//
// TIME is a pad frame of that port: the n-th time the game polls it (scePadGetState), counting
// from 0; "+N" is N frames after the previous line. The game polls once per frame; its start-up
// spends the first 60 frames setting the pad up, so its first tick sees frame 60. PORT is 1 or 2, as printed on the console.
// Buttons: cross circle square triangle l1 l2 r1 r2 l3 r3 start select up down left right, each
// at full pressure unless given "=P" (1..255). Sticks: lx ly rx ry "=V" in -128..127, right and
// down positive. Whatever is held stays held until released; events at the same time apply in
// the order written. Without a script and without a backend, both ports stay empty.
struct ScriptError {
    int line = 0; // 1-based; 0 when the file could not be read
    std::string message;
};
// Parses and installs a script (replacing any earlier one). On error nothing is installed.
bool LoadScriptText(const std::string& text, ScriptError& error);
bool LoadScriptFile(const std::string& path, ScriptError& error);
void ClearScript();

} // namespace hw::pad
