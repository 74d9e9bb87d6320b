// Shared fixtures of the pad tests: a clean pad library and clock, the pad devices made as start-up
// makes them, and a pad in port 1 brought through its set-up.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "System/Device.h"
#include "System/Input.h"
#include "System/PS2Controller.h"
#include "System/USBDevice.h"
#include "hw/padfeed.h"
#include "hw/padtest.h"

namespace kvtest {

void EnsureHeap();

// Input with the given buttons held at the given pressures.
hw::pad::PadInput Held(std::initializer_list<std::pair<hw::pad::Button, uint8_t>> buttons);

class PadTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // Plugs the model into port 1 and initialises the console device as the game does (one port,
    // analogue locked): 60 vertical blanks of set-up.
    void BringUp(hw::pad::Model model, const hw::pad::PadInput& input = {});
    // One frame of the pad service with this input held.
    void Frame(const hw::pad::PadInput& input);
    PADSTATE State() const;
    CPS2Controller* Pad() const { return dynamic_cast<CDevice*>(g_IDevice)->GetPad(GAMEPAD1); }
};

} // namespace kvtest
