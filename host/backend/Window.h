// The PC window of an interactive run (SDL2): shows the displayed picture and collects the
// keyboard and the first game controller as pad state. Optional at build time: without SDL2,
// WindowAvailable() is false and WindowOpen fails, and every other call does nothing.
//
// Input is polled, not pushed: the pad service reads WindowPadState(port) when the game reads
// its pads, so the window needs no knowledge of the pad protocol.
#pragma once

#include <cstdint>
#include <vector>

namespace backend {

// Digital buttons, bit i of PadState::buttons (set = pressed), in the console pad's bit order.
enum PadButton : uint16_t {
    PAD_SELECT = 1u << 0, PAD_L3 = 1u << 1, PAD_R3 = 1u << 2, PAD_START = 1u << 3,
    PAD_UP = 1u << 4, PAD_RIGHT = 1u << 5, PAD_DOWN = 1u << 6, PAD_LEFT = 1u << 7,
    PAD_L2 = 1u << 8, PAD_R2 = 1u << 9, PAD_L1 = 1u << 10, PAD_R1 = 1u << 11,
    PAD_TRIANGLE = 1u << 12, PAD_CIRCLE = 1u << 13, PAD_CROSS = 1u << 14, PAD_SQUARE = 1u << 15,
};

struct PadState {
    bool connected = false;
    uint16_t buttons = 0;
    // Sticks 0..255 with 0x80 at rest (x right, y down).
    uint8_t rx = 0x80, ry = 0x80, lx = 0x80, ly = 0x80;
    // Pressure 0..255 of right, left, up, down, triangle, circle, cross, square, L1, R1, L2, R2.
    uint8_t pressure[12] = {};
};

bool WindowAvailable();
// Opens a window of the picture size (scaled by an integer factor when the screen allows).
bool WindowOpen(const char* title, int width, int height);
bool WindowIsOpen();
// Shows one picture (0xAABBGGRR pixels, width x height as opened).
void WindowPresent(const std::vector<uint32_t>& rgba);
// Processes pending events; false once the user asked to close the window.
bool WindowPump();
void WindowClose();

// Port 0: the first game controller, else the keyboard. Port 1: the second controller.
PadState WindowPadState(int port);

} // namespace backend
