#include "backend/KeyMap.h"

#include <string>

namespace backend {
namespace {

using hw::pad::PadInput;

// The left hand holds the face buttons as they sit on the pad (S above Z and C, X below) with the
// shoulders above them; the right hand the direction pad on the arrows and the sticks on the two
// inverted-T clusters beside it.
constexpr ButtonKey kButtons[] = {
    {hw::pad::kCross, "cross", "X", "a", "bottom face button (A)"},
    {hw::pad::kCircle, "circle", "C", "b", "right face button (B)"},
    {hw::pad::kSquare, "square", "Z", "x", "left face button (X)"},
    {hw::pad::kTriangle, "triangle", "S", "y", "top face button (Y)"},
    {hw::pad::kL1, "l1", "Q", "leftshoulder", "left shoulder button"},
    {hw::pad::kR1, "r1", "E", "rightshoulder", "right shoulder button"},
    {hw::pad::kL2, "l2", "1", "lefttrigger", "left trigger, pressure as pulled"},
    {hw::pad::kR2, "r2", "3", "righttrigger", "right trigger, pressure as pulled"},
    {hw::pad::kL3, "l3", "V", "leftstick", "left stick pressed in"},
    {hw::pad::kR3, "r3", "B", "rightstick", "right stick pressed in"},
    {hw::pad::kStart, "start", "Return", "start", "start"},
    {hw::pad::kSelect, "select", "Backspace", "back", "back"},
    {hw::pad::kUp, "up", "Up", "dpup", "direction pad up"},
    {hw::pad::kDown, "down", "Down", "dpdown", "direction pad down"},
    {hw::pad::kLeft, "left", "Left", "dpleft", "direction pad left"},
    {hw::pad::kRight, "right", "Right", "dpright", "direction pad right"},
};

constexpr StickKeys kSticks[] = {
    {"left stick", &PadInput::lx, &PadInput::ly, "I", "J", "K", "L", "leftx", "lefty", "left stick"},
    {"right stick", &PadInput::rx, &PadInput::ry, "Home", "Delete", "End", "PageDown", "rightx", "righty",
     "right stick"},
};

} // namespace

std::span<const ButtonKey> ButtonKeys() { return kButtons; }
std::span<const StickKeys> StickKeyMap() { return kSticks; }

void PrintKeyMap(std::FILE* to) {
    std::fprintf(to, "  %-12s %-25s %s\n", "pad", "key", "game controller");
    for (const ButtonKey& b : kButtons) std::fprintf(to, "  %-12s %-25s %s\n", b.name, b.key, b.controlText);
    for (const StickKeys& s : kSticks) {
        const std::string keys = std::string(s.up) + " " + s.left + " " + s.down + " " + s.right;
        std::fprintf(to, "  %-12s %-25s %s\n", s.name, keys.c_str(), s.controlText);
    }
    std::fprintf(to, "  %-12s %s\n", "", "(up, left, down, right)");
    std::fprintf(to, "  %-12s %-25s %s\n", "", kCloseKey, "closes the window and ends the run");
}

} // namespace backend
