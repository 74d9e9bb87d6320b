// The console pad device: the set-up machine per controller, pads lost and found, decoding of the
// raw read, and the motors driven from waveform tables.
#include "PadFixture.h"

#include <cstring>

#include "System/USBController.h"
#include "hw/clock.h"
#include "sce/libpad.h"

namespace {

using namespace hw::pad;
using kvtest::Held;
using kvtest::PadTest;

// Phases seen at the start of each update until the machine runs.
std::vector<int> PhasesUntilRunning(CPS2Controller& pad, PADSTATE& st, int maxFrames = 40) {
    // The phase is noted before the update, so the list ends with the running phase itself and no
    // update has yet been made in it. A machine that gets stuck ends the list at maxFrames and
    // fails the comparison instead of hanging the test.
    std::vector<int> phases;
    for (int f = 0; f < maxFrames; ++f) {
        phases.push_back(pad.phase);
        if (pad.phase == CPS2Controller::PHASE_RUNNING) break;
        pad.Update(&st);
    }
    return phases;
}

class PadDevice : public PadTest {};

// A digital pad goes from 40 straight to 99, the running phase. The other two go back to 0 after
// 42 and pass through the identification a second time, now on the path from 70. Only the
// DualShock 2 takes 76 to 78, and only it sets bDualShock2.
TEST_F(PadDevice, SetUpMachineWalksEachModelToItsType) {
    struct Case {
        const char* name;
        Model model;
        std::vector<int> phases;
        EPadType type;
        u8 flags;
    } cases[] = {
        {"DualShock 2", Model::DualShock2, {0, 40, 42, 0, 70, 71, 72, 76, 77, 78, 98, 99}, EPadType_DualShock2, 1},
        {"DualShock", Model::DualShock, {0, 40, 42, 0, 70, 71, 72, 98, 99}, EPadType_DualShock, 1},
        {"digital", Model::Digital, {0, 40, 99}, EPadType_Digital, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // This test drives a controller of its own rather than the global device, so it has to
        // reset and start the pad library itself before Initialise opens the port.
        Reset();
        scePadInit(0);
        SetPortModel(0, c.model);
        CPS2Controller pad;
        ASSERT_TRUE(pad.Initialise(0, 0, true));
        PADSTATE st{};
        EXPECT_EQ(PhasesUntilRunning(pad, st), c.phases);
        // The first update made in the running phase; the type and flags are checked after it.
        pad.Update(&st);
        EXPECT_EQ(st.type, c.type);
        EXPECT_EQ(st.flags, c.flags);
        EXPECT_EQ(pad.bDualShock2, c.type == EPadType_DualShock2);
    }
}

TEST_F(PadDevice, SlowAndFailingRequestsStillEndInPressureMode) {
    SetPortModel(0, Model::DualShock2);
    // The delays and failures must be in place before BringUp, because the whole set-up runs
    // inside Initialise.
    SetBusyFrames(0, 3);
    FailRequests(0, 3); // the mode change, the alignment and the pressure mode each fail once
    BringUp(Model::DualShock2);
    EXPECT_EQ(State().type, EPadType_DualShock2);
    EXPECT_TRUE(PortPressureMode(0));
    EXPECT_TRUE(PortLocked(0)) << "the game locks the analogue mode";
}

TEST_F(PadDevice, RefusedModeChangeLeavesThePadDigitalAndUnusable) {
    // The set-up gives up on a refused mode change and runs the pad as it is.
    SetPortModel(0, Model::DualShock2);
    // A refusal is final, whereas a failed request is made again, as the test above shows. One
    // refusal is therefore enough to keep the pad out of analogue mode.
    RefuseRequests(0, 1);
    BringUp(Model::DualShock2);
    EXPECT_EQ(Pad()->phase, CPS2Controller::PHASE_RUNNING);
    EXPECT_EQ(State().type, EPadType_Digital);
    EXPECT_FALSE(GetInput()->IsPresent(PST_PAD1));
}

TEST_F(PadDevice, InitialiseLetsThePadsSettleForSixtyVerticalBlanks) {
    BringUp(Model::DualShock2);
    EXPECT_EQ(hw::VBlankCount(), 60u);
    EXPECT_EQ(PortFrame(0), 60u);
    EXPECT_EQ(State().type, EPadType_DualShock2);
    // The port's frame count stays at 60, so the second call returns without waiting for the pads
    // again.
    EXPECT_TRUE(g_IDevice->Initialise(1, true)) << "a second call finds it initialised";
    EXPECT_EQ(PortFrame(0), 60u);
}

TEST_F(PadDevice, UnpluggedPadReadsNotConnectedAndReplugRunsTheSetUpAgain) {
    BringUp(Model::DualShock2);
    SetPortModel(0, Model::None);
    Frame({});
    EXPECT_EQ(State().type, EPadType_NotConnected);
    EXPECT_EQ(Pad()->phase, 0);

    SetPortModel(0, Model::DualShock2);
    Frame({});
    EXPECT_EQ(State().type, EPadType_Digital) << "found again, still in digital mode";
    // The set-up of a DualShock 2 takes 12 updates: 11 up to the running phase and one in it. The
    // frame above was the first, so 11 remain.
    for (int f = 0; f < 11; ++f) Frame({});
    EXPECT_EQ(State().type, EPadType_DualShock2);
}

TEST_F(PadDevice, SwappedControllerIsIdentifiedAgain) {
    BringUp(Model::DualShock2);
    // The port never reads as empty here, so the change has to be noticed from the controller
    // itself. Five frames leave room for that and for the short digital path 0, 40, 99.
    SetPortModel(0, Model::Digital); // no frame without a pad between them
    for (int f = 0; f < 5; ++f) Frame({});
    EXPECT_EQ(State().type, EPadType_Digital);
    EXPECT_EQ(State().flags, 0);
}

TEST_F(PadDevice, TwoFailedReadsKeepTheTypeWithANeutralPad) {
    BringUp(Model::DualShock2);
    Frame(Held({{kCross, 255}}));
    ASSERT_EQ(Pad()->GetButton(BUTTON_CROSS), 255);
    // An update tries the read twice, so two failures use up both tries of one frame. The pad
    // keeps its type but reads as released, while WasPressed still answers from the frame before.
    // With one failure the second try succeeds and nothing is lost.
    FailReads(0, 2);
    Frame(Held({{kCross, 255}}));
    EXPECT_EQ(State().type, EPadType_DualShock2);
    EXPECT_EQ(Pad()->GetButton(BUTTON_CROSS), 0);
    EXPECT_FALSE(Pad()->IsPressed(BUTTON_CROSS));
    EXPECT_TRUE(Pad()->WasPressed(BUTTON_CROSS));

    FailReads(0, 1);
    Frame(Held({{kCross, 255}}));
    EXPECT_EQ(Pad()->GetButton(BUTTON_CROSS), 255) << "one failed read is retried";
}

TEST_F(PadDevice, DecodesSticksPressuresAndButtonsByTerminal) {
    PadInput in = Held({{kCross, 200}, {kR2, 17}, {kUp, 5}, {kStart, 1}, {kL3, 1}});
    // Sticks are centred by taking 128 from the raw byte: 0 becomes -128, 255 becomes 127, 128
    // becomes 0 and 100 becomes -28.
    in.lx = 0, in.ly = 255, in.rx = 128, in.ry = 100;
    BringUp(Model::DualShock2, in);
    Frame(in);
    CPS2Controller* p = Pad();
    EXPECT_EQ(p->GetButton(BUTTON_CROSS), 200);
    EXPECT_EQ(p->GetButton(BUTTON_SHOULDER_R2), 17);
    EXPECT_EQ(p->GetButton(BUTTON_DPAD_UP), 5);
    EXPECT_EQ(p->GetButton(BUTTON_START), 255) << "no pressure: digital";
    EXPECT_EQ(p->GetButton(BUTTON_LEFT_THUMB), 255);
    EXPECT_EQ(p->GetButton(BUTTON_CIRCLE), 0);
    EXPECT_EQ(p->GetStick(STICK_LEFT_HORZ), -128);
    EXPECT_EQ(p->GetStick(STICK_LEFT_VERT), 127);
    EXPECT_EQ(p->GetStick(STICK_RIGHT_HORZ), 0);
    EXPECT_EQ(p->GetStick(STICK_RIGHT_VERT), -28);
    EXPECT_TRUE(p->IsPressed(BUTTON_CROSS));
    EXPECT_FALSE(p->IsPressed(static_cast<GAMEPAD_BUTTON>(16)));

    // The same input on a digital pad: all or nothing, and no sticks.
    SetUp();
    BringUp(Model::Digital, in);
    Frame(in);
    // The pad is fetched anew, since p dates from before SetUp called CreateGamepad again. The
    // light pressure of 17 on R2 now reads as 255.
    EXPECT_EQ(Pad()->GetButton(BUTTON_CROSS), 255);
    EXPECT_EQ(Pad()->GetButton(BUTTON_SHOULDER_R2), 255);
    EXPECT_EQ(Pad()->GetStick(STICK_LEFT_HORZ), 0);
}

// The large-motor bytes sent, one per frame of a running DualShock 2.
std::vector<int> LargeMotor(size_t from) {
    // Entries are counted from the given log position, so what the set-up sent is left out. A
    // frame with nothing to send adds no entry.
    std::vector<int> out;
    const auto& log = ActuatorLog(0);
    for (size_t i = from; i < log.size(); ++i) out.push_back(log[i].large);
    return out;
}

TEST_F(PadDevice, WaveformsLoopAndScaleByForcePower) {
    BringUp(Model::DualShock2);
    // A sample times 255, cut to a whole number, is the motor byte: 0.3 gives 76, 0.6 gives 153,
    // 0.9 gives 229. WAVEFORM_LOOP goes back to the sample after WAVEFORM_SETLOOP, so 0.3 plays
    // once. The control values take up no frame.
    float wave[] = {0.3f, WAVEFORM_SETLOOP, 0.6f, 0.9f, WAVEFORM_LOOP};
    FORCE_EFFECT e{};
    // The pad keeps this pointer and reads the samples from it frame by frame, so the array has to
    // live as long as the effect plays.
    e.pWaveform = wave;
    ASSERT_TRUE(g_IGamepad->SetForceEffect(GAMEPAD1, eForceHandle_1, &e));
    size_t from = ActuatorLog(0).size();
    for (int f = 0; f < 5; ++f) Frame({});
    EXPECT_EQ(LargeMotor(from), (std::vector<int>{76, 153, 229, 153, 229}));

    // The magnitude also applies to effects set after it: 0.6 x 0.5 x 255 = 76.5, sent as 76.
    g_IGamepad->SetForceMagnitude(GAMEPAD1, 0.5f);
    float steady[] = {0.6f, WAVEFORM_LOOP};
    e.pWaveform = steady;
    g_IGamepad->SetForceEffect(GAMEPAD1, eForceHandle_1, &e);
    from = ActuatorLog(0).size();
    Frame({});
    EXPECT_EQ(LargeMotor(from), std::vector<int>{76});
    EXPECT_EQ(PortMotors(0).large, 76);

    // MAX_FORCE_HANDLES is one past the last handle. It is refused, and so is an effect without a
    // waveform.
    EXPECT_FALSE(g_IGamepad->SetForceEffect(GAMEPAD1, MAX_FORCE_HANDLES, &e));
    e.pWaveform = nullptr;
    EXPECT_FALSE(g_IGamepad->SetForceEffect(GAMEPAD1, eForceHandle_1, &e));
}

TEST_F(PadDevice, SmallMotorIsOnOrOffAndStoppedMotorsAreToldOnce) {
    BringUp(Model::DualShock2);
    float small[] = {0.4f, 0.5f, 0.0f};
    FORCE_EFFECT e{};
    e.pWaveform = small;
    g_IGamepad->SetForceEffect(GAMEPAD1, eForceHandle_2, &e);
    size_t from = ActuatorLog(0).size();
    for (int f = 0; f < 5; ++f) Frame({});
    // 0.4: off (nothing to send); 0.5: full on; then the end: zero sent once.
    const auto& log = ActuatorLog(0);
    // This has to be an ASSERT, because the lines below index the two entries.
    ASSERT_EQ(log.size() - from, 2u);
    EXPECT_EQ(log[from].small, 255);
    EXPECT_EQ(log[from + 1].small, 0);
    EXPECT_EQ(log[from + 1].large, 0);
}

TEST_F(PadDevice, WaveformsMadeOfControlValuesEndInsteadOfSpinning) {
    BringUp(Model::DualShock2);
    float onlyLoop[] = {WAVEFORM_LOOP};
    // Here the loop point is followed directly by the jump back to it, so no sample lies between
    // them. The 0.5 plays once as 127, the next frame finds no sample and sends 0, and the third
    // sends nothing. Both channels then drop their tables.
    float loopOntoItself[] = {0.5f, WAVEFORM_SETLOOP, WAVEFORM_LOOP};
    FORCE_EFFECT a{}, b{};
    a.pWaveform = onlyLoop;
    b.pWaveform = loopOntoItself;
    g_IGamepad->SetForceEffect(GAMEPAD1, eForceHandle_1, &a);
    g_IGamepad->SetForceEffect(GAMEPAD1, eForceHandle_3, &b);
    size_t from = ActuatorLog(0).size();
    for (int f = 0; f < 3; ++f) Frame({});
    EXPECT_EQ(LargeMotor(from), (std::vector<int>{127, 0}));
    EXPECT_EQ(Pad()->lmtable[0], nullptr);
    EXPECT_EQ(Pad()->lmtable[1], nullptr);
}

TEST_F(PadDevice, ReleasedDeviceIgnoresUpdatesAndCanStartAgain) {
    BringUp(Model::DualShock2);
    // Release closes the port but leaves the gamepad object usable: its calls return false until
    // Initialise opens the port again. The second Initialise runs the full set-up, so the type is
    // known without a further frame.
    ASSERT_TRUE(g_IDevice->Release());
    EXPECT_FALSE(g_IGamepad->Update());
    PADSTATE st{};
    EXPECT_FALSE(g_IGamepad->IsPressed(GAMEPAD1, BUTTON_CROSS));
    EXPECT_FALSE(PortOpen(0));
    ASSERT_TRUE(g_IDevice->Initialise(1, true));
    EXPECT_TRUE(PortOpen(0));
    EXPECT_TRUE(g_IGamepad->GetPadState(GAMEPAD1, &st));
    EXPECT_EQ(st.type, EPadType_DualShock2);
}

TEST_F(PadDevice, PortThatCannotOpenLeavesThePadUnusable) {
    // BringUp asserts that Initialise succeeds, so a port that cannot open does not fail the
    // device; only its pad stays uninitialised.
    FailPortOpen(0, true);
    BringUp(Model::DualShock2);
    EXPECT_EQ(State().type, EPadType_NotConnected);
    EXPECT_FALSE(Pad()->bInitialised);
}

TEST_F(PadDevice, PortSettingsAndIdsOutOfRange) {
    BringUp(Model::DualShock2);
    GAMEPAD_INFO info{};
    ASSERT_TRUE(g_IGamepad->GetPortSettings(GAMEPAD1, &info));
    EXPECT_EQ(info.portType, EPortType_Standard);
    const u8 topology[8] = {1, 1, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(std::memcmp(info.topology, topology, 8), 0);
    EXPECT_FALSE(g_IGamepad->GetPortSettings(GAMEPAD2, &info)) << "one port opened";
    PADSTATE st{};
    EXPECT_FALSE(g_IGamepad->GetPadState(GAMEPAD3, &st));
    EXPECT_EQ(g_IGamepad->GetButton(GAMEPAD4, BUTTON_CROSS), 0);
    EXPECT_FALSE(g_IGamepad->IsUSB());

    // A pad on a port number of 2 or more is a dummy: set up, never read.
    CPS2Controller dummy;
    EXPECT_TRUE(dummy.Initialise(2, 0, true));
    EXPECT_TRUE(dummy.bDummy);
    EXPECT_FALSE(dummy.Update(&st));
    EXPECT_EQ(st.type, EPadType_NotConnected);
}

TEST_F(PadDevice, UsbDeviceNeverOffersAPad) {
    BringUp(Model::DualShock2);
    // The USB device initialises with success yet reports no pad, even with a working pad on the
    // console port. Its calls answer false or 0.
    ASSERT_TRUE(g_IUSBDevice->Initialise(false));
    PADSTATE st{};
    for (int f = 0; f < 3; ++f) {
        Frame({});
        EXPECT_FALSE(g_IUSBGamepad->GetPadState(GAMEPAD1, &st));
    }
    EXPECT_TRUE(g_IUSBGamepad->IsUSB());
    EXPECT_FALSE(g_IUSBGamepad->Update());
    GAMEPAD_INFO info{};
    EXPECT_FALSE(g_IUSBGamepad->GetPortSettings(GAMEPAD1, &info));
    EXPECT_EQ(g_IUSBGamepad->GetStick(GAMEPAD1, STICK_LEFT_HORZ), 0);
    FORCE_EFFECT e{};
    EXPECT_FALSE(g_IUSBGamepad->SetForceEffect(GAMEPAD1, eForceHandle_1, &e));
}

TEST(UsbController, WheelTableIsOddAndCurved) {
    CUSBController c;
    EXPECT_EQ(CUSBController::wheelTable[0], -128);
    EXPECT_EQ(CUSBController::wheelTable[127], -1);
    EXPECT_EQ(CUSBController::wheelTable[128], 0);
    // Entries on either side of 128 mirror each other with the sign changed: 129 pairs with 127,
    // so it holds 1, and 255 pairs with 1. Entries 0 and 128 have no partner and are checked on
    // their own.
    for (int i = 129; i < 256; ++i) EXPECT_EQ(CUSBController::wheelTable[i], -CUSBController::wheelTable[256 - i]);
    EXPECT_TRUE(c.IsUSB());
    EXPECT_FALSE(c.IsPressed(BUTTON_CROSS)) << "not initialised";
}

} // namespace
