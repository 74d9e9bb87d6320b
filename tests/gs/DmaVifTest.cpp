// VIF1 fed by DMA channel 1 with tag transfer: UNPACK formats and write cycles, the double
// buffer, microprogram calls with XGKICK, DIRECT, MPG, the interrupt-bit stall with its handler,
// and the injected hang.
#include "GsTestUtil.h"

#include "hw/registers.h"
#include "sce/kernel.h"

#include <cstring>

using namespace gstest;
namespace gs = hw::gs;

namespace {

// Builds a DMA source chain in guest memory. `used` counts the bytes written so far, and the
// methods append there, so the codes reach VIF1 in the order of the calls. The caller must choose
// `bytes` large enough for the tags, data and padding it appends.
struct Buffer {
    uint8_t* base;
    uint32_t guest;
    size_t used = 0;
    explicit Buffer(uint32_t bytes) {
        base = static_cast<uint8_t*>(hw::StaticAlloc(bytes, 16, "vif test chain"));
        guest = hw::ToGuest(base);
    }
    uint32_t Here() const { return guest + uint32_t(used); }
    void Words(std::initializer_list<uint32_t> w) {
        std::memcpy(base + used, w.begin(), w.size() * 4);
        used += w.size() * 4;
    }
    // Rounds up to the next quadword, so 36 becomes 48 and 48 stays; the skipped bytes are not
    // written. DMA tags must start on a quadword, hence the call before each one.
    void Pad() { used = (used + 15) & ~size_t(15); }
    // A CNT tag carrying two VIF codes, whose data are the words that follow up to the next tag.
    size_t OpenCnt(uint32_t code0, uint32_t code1) {
        Pad();
        size_t at = used;
        Words({1u << 28, 0, code0, code1});
        return at;
    }
    // Fills in the quadword count that OpenCnt left at 0, leaving out the tag's own 16 bytes: a
    // tag at 0 followed by four words gives (32 - 0 - 16) / 16 = 1. Copying two bytes changes the
    // low half of the tag's first word and keeps the tag ID in its top bits.
    void CloseCnt(size_t at) {
        Pad();
        uint32_t qwc = uint32_t((used - at - 16) / 16);
        std::memcpy(base + at, &qwc, 2);
    }
    // An END tag with no data: its two codes still reach VIF1 through tag transfer, then the chain
    // stops.
    void End(uint32_t code0 = 0, uint32_t code1 = 0) {
        Pad();
        Words({7u << 28, 0, code0, code1});
    }
};

constexpr uint32_t STCYCL(uint32_t cl, uint32_t wl) { return 0x01000000u | wl << 8 | cl; }
// In `addr`, 0x4000 asks for zero extension instead of sign extension, and 0x8000 adds TOPS to the
// address.
constexpr uint32_t UNPACK(uint32_t cmd, uint32_t num, uint32_t addr) { return cmd << 24 | num << 16 | addr; }

// 0x145 sets from-memory direction, chain mode, tag transfer and the start bit. CHCR is written
// last because that starts the channel, which must find QWC at 0 and TADR at the first tag.
void Start(const Buffer& b) {
    hw::Write32(hw::D1_QWC, 0);
    hw::Write32(hw::D1_TADR, b.guest);
    hw::Write32(hw::D1_CHCR, 0x145);
}

class DmaVif : public ::testing::Test {
protected:
    void SetUp() override { ResetAndSetUp(); }
};

float F(uint32_t u) {
    float f;
    std::memcpy(&f, &u, 4);
    return f;
}

TEST_F(DmaVif, UnpackFormatsSignsOffsetModeAndSkippingWrites) {
    Buffer b(4096);
    size_t t = b.OpenCnt(STCYCL(1, 1), UNPACK(0x6C, 1, 10)); // V4-32
    b.Words({1, 2, 3, 4});
    b.Words({UNPACK(0x69, 2, 11)});                            // V3-16 signed
    b.Words({0xFFFF0001, 0x00028000, 0x00070006});
    b.Words({UNPACK(0x65, 1, 13 | 0x4000)});                   // V2-16 unsigned
    b.Words({0x8000FFFF});
    b.Words({UNPACK(0x6E, 1, 14)});                            // V4-8 signed
    b.Words({0x80FF7F01});
    b.Words({UNPACK(0x6D, 1, 15 | 0x4000)});                   // V4-16 unsigned
    b.Words({0x00020001, 0xFFFF0003});
    // With the row added as integers, 0x4B000000 + 5 is the bit pattern of 2^23 + 5 = 8388613.0.
    b.Words({0x30000000, 0x4B000000, 0x4B000000, 0x45000000, 0x3F800000}); // STROW
    b.Words({0x05000001, UNPACK(0x68, 1, 16)});                // STMOD offset, V3-32
    b.Words({5, 7, 9});
    // The offset mode must be switched off first, or the row would be added here too. With CL 4
    // and WL 1, one quadword is written and three are skipped, so the data land at 20, 24 and 28.
    b.Words({0x05000000, STCYCL(4, 1), UNPACK(0x6C, 3, 20)});  // skipping writes: every fourth qw
    b.Words({10, 10, 10, 10, 11, 11, 11, 11, 12, 12, 12, 12});
    b.CloseCnt(t);
    b.End();
    Start(b);
    RunHardware();
    ASSERT_FALSE(hw::dmac::ChannelRunning(1));
    const hw::vu1::Quadword* m = hw::vu1::DataMemory();
    auto qw = [&](int a) { return std::vector<uint32_t>(m[a].u, m[a].u + 4); };
    EXPECT_EQ(qw(10), (std::vector<uint32_t>{1, 2, 3, 4}));
    EXPECT_EQ(m[11].i[0], 1); EXPECT_EQ(m[11].i[1], -1); EXPECT_EQ(m[11].i[2], -32768);
    EXPECT_EQ(m[12].i[0], 2); EXPECT_EQ(m[12].i[1], 6); EXPECT_EQ(m[12].i[2], 7);
    EXPECT_EQ(m[13].u[0], 0xFFFFu); EXPECT_EQ(m[13].u[1], 0x8000u);
    EXPECT_EQ(m[14].i[0], 1); EXPECT_EQ(m[14].i[1], 127); EXPECT_EQ(m[14].i[2], -1); EXPECT_EQ(m[14].i[3], -128);
    EXPECT_EQ(qw(15), (std::vector<uint32_t>{1, 2, 3, 0xFFFF}));
    // ROW 2^23 added to small integers gives the floats 2^23 + n; 2048.0's row gives 2048 + n/256.
    EXPECT_EQ(F(m[16].u[0]), 8388613.0f);
    EXPECT_EQ(F(m[16].u[1]), 8388615.0f);
    EXPECT_EQ(m[16].u[2], 0x45000009u);
    EXPECT_EQ(qw(20), (std::vector<uint32_t>{10, 10, 10, 10}));
    EXPECT_EQ(qw(24), (std::vector<uint32_t>{11, 11, 11, 11}));
    EXPECT_EQ(qw(28), (std::vector<uint32_t>{12, 12, 12, 12}));
    EXPECT_EQ(qw(21), (std::vector<uint32_t>{0, 0, 0, 0}));
    EXPECT_EQ(hw::vif1::Errors(), 0u);
    // The mask covers VIF1's FIFO count and its pipeline status; zero means it has drained and is
    // idle.
    EXPECT_EQ(hw::Read32(hw::VIF1_STAT) & 0x1F000003u, 0u);
}

struct Seen {
    std::vector<std::string> events;
};
// Global because routines are registered as plain functions. Tests that read it clear it first, as
// it outlives each test.
Seen g_seen;

void RecordingRoutine(const hw::vu1::Call& call) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%s 0x%X top 0x%X itop %u", call.continued ? "cnt" : "cal", call.address,
                  call.top, call.itop);
    g_seen.events.push_back(buf);
}

// Kicks the GIF packet that the last UNPACK put at TOP.
void KickingRoutine(const hw::vu1::Call& call) { hw::vu1::XgKick(call.top); }

// The call address counts doublewords: 0x54 * 8 = 0x2A0. Each call takes the current TOPS as its
// TOP and then swaps buffers, giving 0x100, 0x100 + 0x180 = 0x280, then 0x100 again. The second
// ITOP shows up from the next call on.
TEST_F(DmaVif, MicroprogramCallsSwapTheDoubleBufferAndLatchItop) {
    g_seen.events.clear();
    hw::vu1::RegisterRoutine(0x2A0, &RecordingRoutine);
    Buffer b(4096);
    size_t t = b.OpenCnt(0x03000100, 0x02000180); // BASE 0x100, OFFSET 0x180
    b.Words({0x04000007, 0x14000054, 0x04000003, 0x17000000, 0x17000000});
    // If MPG took too few or too many words, the call after it would be misread and the
    // unknown-call count below would be off.
    b.Words({0x4A020000, 1, 2, 3, 4});  // MPG of two doublewords, consumed exactly
    b.Words({0x14000000});              // an address with no routine
    b.CloseCnt(t);
    b.End();
    Start(b);
    RunHardware();
    EXPECT_EQ(g_seen.events, (std::vector<std::string>{"cal 0x2A0 top 0x100 itop 7", "cnt 0x2A0 top 0x280 itop 3",
                                                       "cnt 0x2A0 top 0x100 itop 3"}));
    EXPECT_EQ(hw::vu1::UnknownCalls(), 1u);
    EXPECT_EQ(hw::vif1::Errors(), 0u);
    uint32_t micro[4];
    std::memcpy(micro, hw::vu1::MicroMemory(), 16);
    EXPECT_EQ(micro[2], 3u);
}

TEST_F(DmaVif, RoutineKicksAPacketOnPath1AndDirectFeedsPath2) {
    hw::vu1::RegisterRoutine(0x408, &KickingRoutine);
    auto sprite = Packet().Ad(gs::PRIM, 6).Ad(gs::RGBAQ, Rgba(7, 0, 0, 0))
                      .Ad(gs::XYZ2, Xyz(0, 0, 0)).Ad(gs::XYZ2, Xyz(32 * 16, 16 * 16, 0)).Build();
    auto direct = Packet().Ad(gs::PRIM, 6).Ad(gs::RGBAQ, Rgba(9, 0, 0, 0))
                      .Ad(gs::XYZ2, Xyz(100 * 16, 0, 0)).Ad(gs::XYZ2, Xyz(101 * 16, 1 * 16, 0)).Build();
    Buffer b(4096);
    // Packets are held as 64-bit words, two to a quadword, and UNPACK counts V4-32 vectors of one
    // quadword each.
    uint32_t n = uint32_t(sprite.size() / 2);
    size_t t = b.OpenCnt(0x03000100, UNPACK(0x6C, n, 0x8000)); // V4-32 at TOPS
    std::memcpy(b.base + b.used, sprite.data(), sprite.size() * 8);
    b.used += sprite.size() * 8;
    // Call, FLUSH, a NOP and DIRECT. FLUSH holds PATH2 back until the microprogram and its PATH1
    // transfer are done; the NOP fills the quadword, so DIRECT's data start on a quadword boundary
    // as they must.
    b.Words({0x14000000 | (0x408 / 8), 0x11000000, 0, 0x50000000 | uint32_t(direct.size() / 2)});
    std::memcpy(b.base + b.used, direct.data(), direct.size() * 8);
    b.used += direct.size() * 8;
    b.CloseCnt(t);
    b.End();
    Start(b);
    RunHardware();
    auto all = ReadRect(PSMCT32, 0, 8, 0, 0, 512, 64);
    // The first sprite covers 32 x 16 = 512 pixels; the second is a single pixel at x = 100,
    // outside it.
    EXPECT_EQ(std::count(all.begin(), all.end(), 7u), 512);
    EXPECT_EQ(gs::ReadPixel(PSMCT32, 0, 8, 100, 0), 9u);
}

int g_interrupts = 0;
bool g_resume = true;
// The FINISH flag is cleared by writing its bit before the new FINISH is sent, or the wait could
// end on an old one. Writing 8 to FBRST cancels the stall; with `g_resume` false VIF1 stays
// stalled after the handler returns.
int OnVif1(int) {
    ++g_interrupts;
    // What the renderer's handler does: send the next texture split, wait for FINISH, resume.
    hw::Write32(hw::GS_CSR, 2);
    Packet().Ad(gs::FINISH, 0).Send();
    while (!(hw::Read32(hw::GS_CSR) & 2)) hw::Idle();
    if (g_resume) hw::Write32(hw::VIF1_FBRST, 8);
    return 0;
}

TEST_F(DmaVif, InterruptBitStallsUntilTheHandlerResumes) {
    g_interrupts = 0;
    g_seen.events.clear();
    hw::vu1::RegisterRoutine(0x270, &RecordingRoutine);
    AddIntcHandler(INTC_VIF1, &OnVif1, 0);
    EnableIntc(INTC_VIF1);
    Buffer b(4096);
    size_t t = b.OpenCnt(0, 0x93000000); // FLUSHA with the interrupt bit
    // Call, NOP, a second interrupting FLUSHA, call. The first stall comes before either call, so
    // no event may be recorded until it is cancelled.
    b.Words({0x1400004E, 0, 0x93000000, 0x1400004E});
    b.CloseCnt(t);
    b.End();
    g_resume = false;
    Start(b);
    RunHardware();
    EXPECT_EQ(g_interrupts, 1);
    EXPECT_TRUE(hw::vif1::Stalled());
    EXPECT_TRUE(hw::dmac::ChannelRunning(1));
    EXPECT_TRUE(g_seen.events.empty());
    EXPECT_TRUE(hw::Read32(hw::VIF1_STAT) & (1u << 10));
    // The stall is cancelled: VIF1 goes on to the next interrupt, whose handler resumes itself.
    g_resume = true;
    hw::Write32(hw::VIF1_FBRST, 8);
    RunHardware();
    EXPECT_EQ(g_interrupts, 2);
    EXPECT_EQ(g_seen.events.size(), 2u);
    EXPECT_FALSE(hw::dmac::ChannelRunning(1));
    EXPECT_EQ(hw::Read32(hw::VIF1_STAT) & 0x1F000003u, 0u);
}

TEST_F(DmaVif, InjectedHangKeepsChannel1RunningAndResetStopsIt) {
    Buffer b(256);
    size_t t = b.OpenCnt(0, 0);
    b.CloseCnt(t);
    b.End();
    // Must be set before Start, since the chain itself is one that would finish at once.
    hw::dmac::SetChannel1Hang(true);
    Start(b);
    RunHardware();
    EXPECT_TRUE(hw::Read32(hw::D1_CHCR) & 0x100);
    // cancelRendering's reset sequence.
    hw::Write32(hw::D1_CHCR, 0);
    hw::Write32(hw::VIF1_FBRST, 1);
    hw::Write32(hw::GIF_CTRL, 1);
    EXPECT_FALSE(hw::dmac::ChannelRunning(1));
    hw::dmac::SetChannel1Hang(false);
    // Start rewrites TADR, so the same chain runs again from its first tag, showing that the reset
    // left the channel usable.
    Start(b);
    RunHardware();
    EXPECT_FALSE(hw::dmac::ChannelRunning(1));
}

TEST_F(DmaVif, UnknownCodesAreCountedAndSkipped) {
    Buffer b(256);
    // 0x08 is no VIF command. The ITOP behind it must still take effect, which shows that just the
    // one word was skipped.
    size_t t = b.OpenCnt(0x08000000, 0x04000005);
    b.CloseCnt(t);
    b.End(0x14000000, 0);
    Start(b);
    RunHardware();
    EXPECT_EQ(hw::vif1::Errors(), 1u);
    EXPECT_EQ(hw::vif1::Itops(), 5u);
}

} // namespace
