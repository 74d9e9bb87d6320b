// The one map from the window's keyboard and game controller to the pad in port 1: the window
// plays by it, --help prints it and key scripts name their keys by it. Names only, no SDL types,
// so the map prints the same in a build without a window; the window resolves the names when it
// opens (keys by SDL's scancode names, controls by SDL's game-controller names).
#pragma once

#include <cstdint>
#include <cstdio>
#include <span>

#include "hw/padfeed.h"

namespace backend {

// A pad button: full pressure while its key or controller button is down; a controller trigger
// gives the pressure it is pulled to.
struct ButtonKey {
    hw::pad::Button button;
    const char* name;        // as pad scripts name it
    const char* key;         // SDL's name of the key
    const char* control;     // SDL's name of the controller's button or trigger
    const char* controlText; // the controller's control as --help describes it
};

// A stick: its four keys push it fully to one side; otherwise it follows the controller's stick.
struct StickKeys {
    const char* name;
    uint8_t hw::pad::PadInput::*x;
    uint8_t hw::pad::PadInput::*y;
    const char* up;
    const char* left;
    const char* down;
    const char* right;
    const char* xAxis; // SDL's names of the controller's axes
    const char* yAxis;
    const char* controlText;
};

std::span<const ButtonKey> ButtonKeys();
std::span<const StickKeys> StickKeyMap();

// The key that closes the window (and so ends the run), by SDL's name.
constexpr const char* kCloseKey = "Escape";

// The map as a table, for --help.
void PrintKeyMap(std::FILE* to);

} // namespace backend
