// Shared set-up of the renderer tests: a fresh console (clock, interrupts, main memory, game
// heap, graphics stand-in) and helpers that read what reached the GS.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "Renderer/HardwareSeam.h"

namespace kvtest {

// Resets everything the renderer touches; does not initialise the renderer.
void ResetRendererConsole();

class RendererTest : public ::testing::Test {
protected:
    void SetUp() override { ResetRendererConsole(); }
};

// The GS register writes of one register, in order.
std::vector<uint64_t> GsWritesOf(uint8_t reg);

} // namespace kvtest
