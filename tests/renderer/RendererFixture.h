// Shared set-up of the renderer tests: a fresh console (clock, interrupts, main memory, game
// heap, graphics stand-in) and helpers that read what reached the GS.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "hw/registers.h"

namespace kvtest {

// Constants of more than one test file, kept here once: a unity build compiles the tests as one
// file. The GS's frame and depth formats, and a frame's colour behind the pixel tests' drawing.
constexpr uint32_t kPsmct32 = 0x00, kPsmz24 = 0x31;
constexpr uint32_t kBackground = 0x102030;

// Resets everything the renderer touches; does not initialise the renderer.
void ResetRendererConsole();

class RendererTest : public ::testing::Test {
protected:
    void SetUp() override { ResetRendererConsole(); }
};


} // namespace kvtest
