/*
 * Gives each pad test a known start and feeds it held buttons frame by frame. SetUp releases a
 * device left by an earlier test before resetting the pad library, then creates the console and
 * USB devices. BringUp sets the model and input before Initialise, whose set-up already reads
 * them. Frame sets the input before both updates, so State returns the result of that same frame.
 */
#include "PadFixture.h"

#include "Mission/Base.h"
#include "System/Heap/Heap.h"
#include "hw/clock.h"

namespace kvtest {

void EnsureHeap() {
    // The static is initialised once per process, so later calls do not run HeapInit again.
    static bool ready = [] {
        HeapInit();
        return true;
    }();
    (void)ready;
}

hw::pad::PadInput Held(std::initializer_list<std::pair<hw::pad::Button, uint8_t>> buttons) {
    hw::pad::PadInput in;
    for (auto [b, p] : buttons) in.pressure[b] = p;
    return in;
}

void PadTest::SetUp() {
    EnsureHeap();
    hw::ResetClock();
    if (g_IDevice) g_IDevice->Release();
    hw::pad::Reset();
    ResetInputState();
    CBase::ResetGameFrame();
    CreateGamepad();
    CreateUSBGamepad();
}

void PadTest::TearDown() {
    if (g_IDevice) g_IDevice->Release();
    hw::pad::Reset();
}

void PadTest::BringUp(hw::pad::Model model, const hw::pad::PadInput& input) {
    hw::pad::SetPortModel(0, model);
    hw::pad::SetPortInput(0, input);
    ASSERT_TRUE(g_IDevice->Initialise(1, true));
}

void PadTest::Frame(const hw::pad::PadInput& input) {
    hw::pad::SetPortInput(0, input);
    g_IGamepad->Update();
    g_IUSBGamepad->Update();
}

PADSTATE PadTest::State() const {
    PADSTATE s{};
    g_IGamepad->GetPadState(GAMEPAD1, &s);
    return s;
}

} // namespace kvtest

namespace {
// Every test of this program may use the game heap, whichever runs first or alone.
struct HeapEnvironment : ::testing::Environment {
    void SetUp() override { kvtest::EnsureHeap(); }
};
// GoogleTest takes ownership of the environment and deletes it.
[[maybe_unused]] ::testing::Environment* const g_heapEnvironment =
    ::testing::AddGlobalTestEnvironment(new HeapEnvironment);
} // namespace
