// Shared set-up of the renderer tests: a fresh console (clock, interrupts, main memory, game
// heap, graphics stand-in) and helpers that read what reached the GS.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "hw/registers.h"

namespace kvtest {

// Resets everything the renderer touches; does not initialise the renderer.
void ResetRendererConsole();

class RendererTest : public ::testing::Test {
protected:
    void SetUp() override { ResetRendererConsole(); }
};


} // namespace kvtest
