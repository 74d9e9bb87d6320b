// Key scripts (kestrava --window --window-keys FILE, a developer switch): key presses the window
// receives as if typed, so a run can be played through the window's own keyboard path without a
// person at the keyboard. One event per line, '#' starts a comment:
//
//   TIME  ACTION   KEYS
//   200   tap      Return          down for this one pad frame only
//   +10   press    X Up            held until released
//   +490  release  X Up
//
// TIME is a pad frame of port 1, counted as pad scripts count them ("+N": N frames after the line
// before); a key goes down or up from the first frame at or after TIME that the window sees.
// KEYS are the keys of the key map (KeyMap.h) and the close key, by the names --help prints,
// in any case. Events at the same time apply in the order written.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace backend {

struct KeyEvent {
    uint64_t frame;
    std::string key; // as the key map names it
    bool down;
    bool operator==(const KeyEvent&) const = default;
};

// Parses a script; on error returns false with the 1-based line (0 when the file could not be
// read) and the reason.
bool ParseKeyScript(const std::string& text, std::vector<KeyEvent>& events, int& line, std::string& why);
bool LoadKeyScriptFile(const std::string& path, std::vector<KeyEvent>& events, int& line, std::string& why);

} // namespace backend
