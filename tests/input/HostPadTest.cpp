// The pad library stand-in: the controller's byte layout per model, requests, faults, and input
// scripts.
#include <gtest/gtest.h>

#include <cstring>

#include "hw/padfeed.h"
#include "hw/padtest.h"
#include "sce/libpad.h"

namespace {

using namespace hw::pad;

class HostPad : public ::testing::Test {
protected:
    // Every test starts with port 0 open on m_dma and no pad plugged in. The reset comes first, so
    // nothing set by an earlier test can make the open fail.
    void SetUp() override {
        Reset();
        scePadInit(0);
        ASSERT_EQ(scePadPortOpen(0, 0, m_dma), 1);
    }
    void TearDown() override { Reset(); }
    // One pad frame: the state, then a read.
    int Read(unsigned char* out) {
        // The state call is what advances the pad by a frame: it counts down busy requests and
        // applies script events. A read without it would show the frame before.
        scePadGetState(0, 0);
        return scePadRead(0, 0, out);
    }
    // The port refuses a buffer that is not aligned to 64 bytes.
    alignas(64) unsigned char m_dma[256];
};

TEST_F(HostPad, ReadsFollowTheControllersByteLayoutInEachMode) {
    PadInput in;
    in.pressure[kCross] = 200;
    in.pressure[kL2] = 9;
    in.pressure[kRight] = 30;
    in.pressure[kStart] = 255;
    in.lx = 0, in.ly = 255, in.rx = 10, in.ry = 20;
    SetPortInput(0, in);

    unsigned char raw[32];
    SetPortModel(0, Model::DualShock2);
    ASSERT_NE(Read(raw), 0);
    // Digital mode: terminal 0x41, active-low buttons (cross 0x40, L2 0x01, right 0x2000, start 0x0800).
    EXPECT_EQ(raw[0], 0);
    EXPECT_EQ(raw[1], SCE_PAD_TERMINAL_DIGITAL);
    // A pressed button reads as 0, so the XOR turns pressed buttons into ones. The four expected
    // bits make 0x2841, which means the raw pair is 0xD7BE.
    EXPECT_EQ(((raw[2] << 8) | raw[3]) ^ 0xFFFF, 0x40 | 0x01 | 0x2000 | 0x0800);
    EXPECT_EQ(raw[4], 0) << "no sticks in digital mode";

    ASSERT_EQ(scePadSetMainMode(0, 0, SCE_PAD_MODE_ANALOGUE, SCE_PAD_MODE_LOCK), 1);
    ASSERT_NE(Read(raw), 0);
    EXPECT_EQ(raw[1], SCE_PAD_TERMINAL_ANALOGUE);
    // The sticks come right before left, each with X before Y: rx, ry, lx, ly in bytes 4 to 7.
    EXPECT_EQ(raw[4], 10);
    EXPECT_EQ(raw[5], 20);
    EXPECT_EQ(raw[6], 0);
    EXPECT_EQ(raw[7], 255);
    EXPECT_EQ(raw[8], 0) << "no pressures before pressure mode";

    ASSERT_EQ(scePadEnterPressMode(0, 0), 1);
    ASSERT_NE(Read(raw), 0);
    EXPECT_EQ(raw[1], SCE_PAD_TERMINAL_PRESSURE);
    // Right, Left, Up, Down, Triangle, Circle, Cross, Square, L1, R1, L2, R2.
    const unsigned char expected[12] = {30, 0, 0, 0, 0, 0, 200, 0, 0, 0, 9, 0};
    // Pressures start at byte 8 in the order given above, so right is byte 8, cross byte 14 and L2
    // byte 18.
    EXPECT_EQ(std::memcmp(raw + 8, expected, 12), 0);
    EXPECT_EQ(std::memcmp(m_dma, raw, 32), 0) << "the frame lands in the port's DMA buffer";
}

TEST_F(HostPad, ModelsAnswerTheQueriesTheSetUpAsks) {
    struct Case {
        Model model;
        int extendedId, actuators, pressMode, combinations, setMode;
    } cases[] = {
        {Model::Digital, 0, 0, 0, 0, 0},
        {Model::DualShock, 7, 2, 0, 1, 1},
        {Model::DualShock2, 7, 2, 1, 1, 1},
    };
    for (const Case& c : cases) {
        // Unplugging in between makes the next model start afresh, without the analogue mode the
        // previous one was switched to.
        SetPortModel(0, Model::None);
        SetPortModel(0, c.model);
        scePadGetState(0, 0);
        // Has to be asked before the mode is set. A newly plugged pad of any of these models
        // reports the digital id.
        EXPECT_EQ(scePadInfoMode(0, 0, SCE_PAD_INFO_CURRENT_ID, 0), 4);
        EXPECT_EQ(scePadSetMainMode(0, 0, 1, SCE_PAD_MODE_LOCK), c.setMode);
        EXPECT_EQ(scePadInfoMode(0, 0, SCE_PAD_INFO_EXTENDED_ID, 0), c.extendedId);
        // Index -1 asks for the number of entries rather than for one of them. The combination
        // queries below use -1 the same way.
        EXPECT_EQ(scePadInfoAct(0, 0, -1, 0), c.actuators);
        EXPECT_EQ(scePadInfoPressMode(0, 0), c.pressMode);
        EXPECT_EQ(scePadInfoComb(0, 0, -1, 0), c.combinations);
        EXPECT_EQ(scePadInfoComb(0, 0, 0, -1), c.combinations ? 2 : 0);
    }
}

TEST_F(HostPad, RequestsStayBusyForTheConfiguredFramesAndCanFail) {
    SetPortModel(0, Model::DualShock2);
    EXPECT_EQ(scePadGetState(0, 0), SCE_PAD_STATE_FINDCTP1);
    // With two busy frames the first state call still finds the command running and the second
    // completes it. The new mode takes effect on completion, not when the request is accepted.
    SetBusyFrames(0, 2);
    ASSERT_EQ(scePadSetMainMode(0, 0, 1, SCE_PAD_MODE_LOCK), 1);
    EXPECT_EQ(scePadGetReqState(0, 0), SCE_PAD_REQ_BUSY);
    EXPECT_EQ(scePadGetState(0, 0), SCE_PAD_STATE_EXECCMD);
    EXPECT_FALSE(PortAnalogue(0));
    EXPECT_EQ(scePadGetState(0, 0), SCE_PAD_STATE_STABLE);
    EXPECT_EQ(scePadGetReqState(0, 0), SCE_PAD_REQ_COMPLETE);
    EXPECT_TRUE(PortAnalogue(0));
    EXPECT_TRUE(PortLocked(0));

    SetBusyFrames(0, 0);
    // A refused request returns 0 and is never started. A failed one, as below, is accepted with 1
    // and then ends in the failed state without changing the mode.
    RefuseRequests(0, 1);
    EXPECT_EQ(scePadEnterPressMode(0, 0), 0);
    FailRequests(0, 1);
    EXPECT_EQ(scePadEnterPressMode(0, 0), 1);
    EXPECT_EQ(scePadGetReqState(0, 0), SCE_PAD_REQ_FAILED);
    EXPECT_FALSE(PortPressureMode(0));
    // The injected failure was good for one request. With no busy frames this one takes effect at
    // once, without a state call in between.
    EXPECT_EQ(scePadEnterPressMode(0, 0), 1);
    EXPECT_TRUE(PortPressureMode(0));
}

TEST_F(HostPad, PortsRefuseBadBuffersAndInjectedFaults) {
    // The extra byte keeps 256 bytes behind other + 1, so that call can be refused for its
    // alignment alone.
    alignas(64) static unsigned char other[256 + 1];
    EXPECT_EQ(scePadPortOpen(0, 0, other), 0) << "already open";
    EXPECT_EQ(scePadPortOpen(1, 0, other + 1), 0) << "not 64-byte aligned";
    EXPECT_EQ(scePadPortOpen(1, 1, other), 0) << "one slot per port";
    EXPECT_EQ(scePadPortOpen(2, 0, other), 0);
    FailPortOpen(1, true);
    EXPECT_EQ(scePadPortOpen(1, 0, other), 0);
    FailPortOpen(1, false);
    // Succeeds with the same buffer, which shows that none of the refused calls left port 1 open
    // or claimed the buffer.
    EXPECT_EQ(scePadPortOpen(1, 0, other), 1);

    unsigned char raw[32];
    EXPECT_EQ(scePadGetState(0, 0), SCE_PAD_STATE_DISCONNECTED) << "no source: no pad";
    EXPECT_EQ(scePadRead(0, 0, raw), 0);
    SetPortModel(0, Model::Digital);
    // A newly plugged pad spends one frame being found before it is stable.
    EXPECT_EQ(scePadGetState(0, 0), SCE_PAD_STATE_FINDCTP1);
    EXPECT_EQ(scePadGetState(0, 0), SCE_PAD_STATE_STABLE);
    // One read fails and the next works again, as the count asks.
    FailReads(0, 1);
    EXPECT_EQ(scePadRead(0, 0, raw), 0);
    EXPECT_NE(scePadRead(0, 0, raw), 0);
}

TEST_F(HostPad, ScriptEventsApplyAtTheirPadFrame) {
    ScriptError e;
    // A time with a plus sign counts from the event before it, so +2 is frame 2 and the +1 after
    // it frame 3. A tap lasts a single frame, which is why start is 255 in frame 3 and 0 in frame
    // 4. A stick value of -128 gives the raw byte 0, with 128 as the centre.
    ASSERT_TRUE(LoadScriptText("# a test\n"
                               "0   1 plug dualshock2\n"
                               "+2  1 hold cross=100 lx=-128   # comment\n"
                               "+1  1 tap start\n"
                               "5   1 release cross\n"
                               "6   1 pull\n",
                               e))
        << e.line << ": " << e.message;
    struct Expect {
        Model model;
        uint8_t cross, start, lx;
    } frames[] = {
        {Model::DualShock2, 0, 0, 128},  {Model::DualShock2, 0, 0, 128},   {Model::DualShock2, 100, 0, 0},
        {Model::DualShock2, 100, 255, 0}, {Model::DualShock2, 100, 0, 0}, {Model::DualShock2, 0, 0, 0},
        {Model::None, 0, 0, 0},
    };
    for (size_t f = 0; f < std::size(frames); ++f) {
        // One state call per turn keeps f equal to the pad frame, counting from 0.
        scePadGetState(0, 0);
        SCOPED_TRACE(f);
        EXPECT_EQ(PortModel(0), frames[f].model);
        EXPECT_EQ(PortInput(0).pressure[kCross], frames[f].cross);
        EXPECT_EQ(PortInput(0).pressure[kStart], frames[f].start);
        // The stick stays at 0 after frame 5, because that event releases cross alone. The pull
        // does not clear it either.
        EXPECT_EQ(PortInput(0).lx, frames[f].lx);
    }
}

TEST_F(HostPad, BadScriptLinesAreReportedWithTheirLineAndInstallNothing) {
    struct Case {
        const char* text;
        int line;
        const char* words;
    } cases[] = {
        {"0 1 plug dualshock3", 1, "plug takes one model"},
        {"0 3 pull", 1, "bad port"},
        {"\n\nx 1 pull", 3, "bad time"},
        {"5 1 pull\n4 1 pull", 2, "backwards"},
        {"0 1 hold cross=0", 1, "pressures run from 1 to 255"},
        {"0 1 hold lx", 1, "needs a value"},
        {"0 1 hold lx=128", 1, "stick values"},
        {"0 1 hold jump", 1, "unknown button"},
        {"0 1 release cross=3", 1, "names only"},
        {"0 1 wiggle", 1, "unknown action"},
        {"0 1", 1, "expected TIME PORT ACTION"},
        {"0 1 mode sideways", 1, "analogue or digital"},
    };
    for (const Case& c : cases) {
        ScriptError e;
        // A valid first line goes in front of each bad one. It moves the reported line by one and
        // shows that a script with an error in it does not even plug in the pad from its good
        // line.
        EXPECT_FALSE(LoadScriptText(std::string("0 1 plug digital\n") + c.text, e)) << c.text;
        EXPECT_EQ(e.line, c.line + 1) << c.text;
        EXPECT_NE(e.message.find(c.words), std::string::npos) << e.message;
    }
    scePadGetState(0, 0);
    EXPECT_EQ(PortModel(0), Model::None) << "a refused script installs nothing";
    ScriptError e;
    EXPECT_FALSE(LoadScriptFile("/nonexistent/pad.txt", e));
    EXPECT_EQ(e.line, 0);
}

TEST_F(HostPad, ModeButtonIsIgnoredWhileLocked) {
    SetPortModel(0, Model::DualShock2);
    scePadSetMainMode(0, 0, 1, SCE_PAD_MODE_LOCK);
    // Stands for a press of the pad's mode button. While the mode is locked it changes nothing.
    SetPortAnalogue(0, false);
    EXPECT_TRUE(PortAnalogue(0));
    // Analogue mode is requested again, now unlocked, so that the change to digital below can come
    // from the button alone.
    scePadSetMainMode(0, 0, 1, SCE_PAD_MODE_UNLOCK);
    SetPortAnalogue(0, false);
    EXPECT_FALSE(PortAnalogue(0));
}

} // namespace
