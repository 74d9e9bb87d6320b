// The DMA controller: channels 0, 1 and 2 in normal and source-chain mode. Transfers run in the
// hardware step (one work source), channel by channel in the order they were started; channel 1
// feeds VIF1 word by word and holds its place when VIF1 stalls. The VIF1 interrupt is raised at
// the very end of a step, so a handler that waits (and steps the hardware again) finds every
// channel in a consistent state.
#include "Vif1.h"

#include "hw/clock.h"
#include "hw/dmac.h"
#include "hw/gs.h"
#include "hw/ipu.h"
#include "hw/memory.h"
#include "hw/registers.h"
#include "hw/vu0.h"
#include "sce/kernel.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

namespace hw::dmac {
namespace {

enum class Phase { Tag, Codes, Data };

constexpr int kTagsPerStep = 1 << 16;

struct Channel {
    uint32_t chcr = 0, madr = 0, qwc = 0, tadr = 0, asr[2] = {0, 0}, sadr = 0;
    Phase phase = Phase::Tag;
    uint32_t codes[2] = {0, 0};
    uint32_t codePos = 0;
    uint32_t wordPos = 0; // words of the current data block already taken
    bool endAfter = false;
    uint64_t startSeq = 0;
    std::string error;
};

struct Dmac {
    Channel ch[3];
    uint32_t ctrl = 0, stat = 0, pcr = 0, sqwc = 0, rbsr = 0, rbor = 0;
    uint32_t gifCtrl = 0, gifMode = 0;
    uint64_t seq = 0;
    bool hang1 = false;
    int workId = 0;
    // Channel 1's data block as words for VIF1 when it does not lie on a word boundary: it only
    // grows, so a block is copied into it without allocating or zero-filling a buffer each time.
    std::vector<uint32_t> words;
};

Dmac& D() {
    static Dmac d;
    return d;
}

bool Running(const Channel& c) { return (c.chcr & CHCR_STR) != 0; }

void Stop(Dmac& d, int n) {
    d.ch[n].chcr &= ~CHCR_STR;
    d.stat |= 1u << n;
}

void Fail(Dmac& d, int n, const char* what, uint32_t addr) {
    char buf[128];
    std::snprintf(buf, sizeof buf, "DMA channel %d: %s (0x%08X)", n, what, addr);
    d.ch[n].error = buf;
    std::fprintf(stderr, "%s\n", buf);
    Stop(d, n);
}

// Reads the tag at TADR and sets up its data block. False when the channel stopped on an error.
bool ReadTag(Dmac& d, int n) {
    Channel& c = d.ch[n];
    if (!hw::IsGuestRange(c.tadr, 16)) {
        Fail(d, n, "tag outside main memory", c.tadr);
        return false;
    }
    uint32_t tag[4];
    std::memcpy(tag, hw::ToHostRaw(c.tadr), 16);
    uint32_t qwc = tag[0] & 0xFFFF, id = (tag[0] >> 28) & 7, addr = tag[1] & 0x7FFFFFFF;
    c.codes[0] = tag[2];
    c.codes[1] = tag[3];
    c.qwc = qwc;
    c.endAfter = false;
    uint32_t after = c.tadr + 16 + qwc * 16;
    switch (id) {
    case 0: c.madr = addr; c.tadr += 16; c.endAfter = true; break;           // REFE
    case 1: c.madr = c.tadr + 16; c.tadr = after; break;                      // CNT
    case 2: c.madr = c.tadr + 16; c.tadr = addr; break;                       // NEXT
    case 3: case 4: c.madr = addr; c.tadr += 16; break;                       // REF, REFS
    case 5: {                                                                 // CALL
        uint32_t asp = (c.chcr >> 4) & 3;
        if (asp >= 2) {
            Fail(d, n, "call stack overflow", c.tadr);
            return false;
        }
        c.asr[asp] = after;
        c.chcr = (c.chcr & ~0x30u) | ((asp + 1) << 4);
        c.madr = c.tadr + 16;
        c.tadr = addr;
        break;
    }
    case 6: {                                                                 // RET
        uint32_t asp = (c.chcr >> 4) & 3;
        c.madr = c.tadr + 16;
        if (asp == 0) {
            c.tadr = after;
            c.endAfter = true;
        } else {
            c.tadr = c.asr[asp - 1];
            c.chcr = (c.chcr & ~0x30u) | ((asp - 1) << 4);
        }
        break;
    }
    default: c.madr = c.tadr + 16; c.endAfter = true; break;                 // END: TADR stays on it
    }
    // The upper half of CHCR shows the last tag read.
    c.chcr = (c.chcr & 0xFFFF) | (tag[0] & 0xFFFF0000u);
    c.wordPos = 0;
    c.codePos = 0;
    c.phase = (n == 1 && (c.chcr & CHCR_TTE)) ? Phase::Codes : Phase::Data;
    if (c.qwc > 0 && !hw::IsGuestRange(c.madr, c.qwc * 16)) {
        Fail(d, n, "data outside main memory", c.madr);
        return false;
    }
    return true;
}

// Moves the current data block to the channel's peripheral. False when VIF1 stalled inside it.
bool SendData(Dmac& d, int n) {
    Channel& c = d.ch[n];
    if (c.qwc == 0) return true;
    const uint8_t* src = static_cast<const uint8_t*>(hw::ToHostRaw(c.madr));
    if (n == 2) {
        hw::gif::Send(3, src, c.qwc);
        c.madr += c.qwc * 16;
        c.qwc = 0;
        return true;
    }
    uint32_t total = c.qwc * 4;
    const size_t count = total - c.wordPos;
    // VIF1 reads the block where it lies, as the channel does: nothing that runs while it is fed
    // (its codes, vector-unit routines, GIF paths) writes main memory, and a copy of every block
    // cost as much as decoding it. Main memory is word-aligned; the copy is only a fallback.
    const uint8_t* at = src + c.wordPos * 4;
    const uint32_t* words = reinterpret_cast<const uint32_t*>(at);
    if (reinterpret_cast<uintptr_t>(at) % alignof(uint32_t) != 0) {
        if (d.words.size() < count) d.words.resize(count);
        std::memcpy(d.words.data(), at, count * 4);
        words = d.words.data();
    }
    c.wordPos += uint32_t(hw::vif1::detail::Feed(words, count));
    if (c.wordPos < total) return false;
    c.madr += c.qwc * 16;
    c.qwc = 0;
    return true;
}

// Runs channel n until it ends or stalls; true when it moved.
bool RunChannel(Dmac& d, int n) {
    Channel& c = d.ch[n];
    if (!Running(c)) return false;
    if (n == 1 && d.hang1) return false;
    if (n == 1 && hw::vif1::Stalled()) return false;
    bool moved = false;
    bool chain = ((c.chcr >> 2) & 3) == 1;
    if (!chain) {
        if (n == 1 && !(c.chcr & CHCR_DIR)) {
            // From VIF1: the GS read-back FIFO into memory.
            if (!hw::IsGuestRange(c.madr, c.qwc * 16)) {
                Fail(d, n, "read-back outside main memory", c.madr);
                return true;
            }
            uint8_t* dst = static_cast<uint8_t*>(hw::ToHostRaw(c.madr));
            size_t got = hw::gs::ReadBack(dst, size_t(c.qwc) * 16);
            std::memset(dst + got, 0, size_t(c.qwc) * 16 - got);
            c.madr += c.qwc * 16;
            c.qwc = 0;
            Stop(d, n);
            return true;
        }
        if (c.qwc > 0 && !hw::IsGuestRange(c.madr, c.qwc * 16)) {
            Fail(d, n, "data outside main memory", c.madr);
            return true;
        }
        c.phase = Phase::Data;
        if (!SendData(d, n)) return true;
        Stop(d, n);
        return true;
    }
    // A chain that loops on itself would never end; after this many tags the step yields, so
    // virtual time moves on (and a watchdog can stop the channel) as on the console.
    for (int tags = 0;; ++tags) {
        if (tags >= kTagsPerStep) return false;
        if (c.phase == Phase::Tag) {
            if (!ReadTag(d, n)) return true;
            moved = true;
        }
        if (c.phase == Phase::Codes) {
            c.codePos += uint32_t(hw::vif1::detail::Feed(c.codes + c.codePos, 2 - c.codePos));
            moved = true;
            if (c.codePos < 2) return moved;
            c.phase = Phase::Data;
        }
        if (!SendData(d, n)) return true;
        moved = true;
        c.phase = Phase::Tag;
        if (c.endAfter) {
            Stop(d, n);
            return moved;
        }
        if (n == 1 && hw::vif1::Stalled()) return moved;
    }
}

void Unregister(Dmac& d) {
    if (d.workId) hw::RemoveWorkSource(d.workId);
    d.workId = 0;
}

bool Step() {
    Dmac& d = D();
    bool progressed = false;
    // Channels in the order they were started.
    int order[3] = {0, 1, 2};
    for (int i = 0; i < 3; ++i)
        for (int j = i + 1; j < 3; ++j)
            if (d.ch[order[j]].startSeq < d.ch[order[i]].startSeq) std::swap(order[i], order[j]);
    for (int n : order)
        if (RunChannel(d, n)) progressed = true;
    bool anyRunning = Running(d.ch[1]) || Running(d.ch[2]);
    bool interrupt = hw::vif1::detail::TakeInterrupt();
    if (!anyRunning && !interrupt) Unregister(d);
    if (interrupt) {
        hw::kernel::RaiseInterrupt(INTC_VIF1);
        progressed = true;
    }
    return progressed;
}

void Start(Dmac& d, int n) {
    Channel& c = d.ch[n];
    c.startSeq = ++d.seq;
    c.error.clear();
    c.phase = Phase::Tag;
    c.wordPos = 0;
    bool chain = ((c.chcr >> 2) & 3) == 1;
    if (n == 0) {
        // VIF0 carries only the vector-unit-0 upload, which its own stand-in takes whole.
        if (chain) hw::vu0::StartVif0Chain(c.tadr);
        Stop(d, 0);
        return;
    }
    if (chain && c.qwc > 0) {
        // A chain started with QWC left sends that block first, then reads tags.
        c.phase = Phase::Data;
        c.endAfter = false;
    }
    if (!d.workId) d.workId = hw::AddWorkSource(&Step);
}

int ChannelOf(uint32_t address) {
    switch (address & 0xFFFFF000u) {
    case D0_BASE: return 0;
    case D1_BASE: return 1;
    case D2_BASE: return 2;
    default: return -1;
    }
}

} // namespace

void SetChannel1Hang(bool hang) { D().hang1 = hang; }
bool ChannelRunning(int channel) { return channel >= 0 && channel < 3 && Running(D().ch[channel]); }
const std::string& ChannelError(int channel) { return D().ch[channel < 0 || channel > 2 ? 0 : channel].error; }

void Reset() {
    Dmac& d = D();
    // The clock's reset drops work sources on its own; forget ours without touching theirs.
    d = Dmac{};
    hw::vif1::Reset();
    hw::ipu::Reset(); // channels 3 and 4 stop with the rest, and the unit with them
    hw::gif::ResetPaths();
}

namespace detail {

void Write(uint32_t address, uint32_t value) {
    Dmac& d = D();
    int n = ChannelOf(address);
    if (n >= 0) {
        Channel& c = d.ch[n];
        switch (address & 0xFF) {
        case D_CHCR: {
            bool was = Running(c);
            c.chcr = value;
            if (!(value & CHCR_STR)) {
                c.phase = Phase::Tag;
                break;
            }
            if (!was) Start(d, n);
            break;
        }
        case D_MADR: c.madr = value; break;
        case D_QWC: c.qwc = value & 0xFFFF; break;
        case D_TADR: c.tadr = value; break;
        case D_ASR0: c.asr[0] = value; break;
        case D_ASR1: c.asr[1] = value; break;
        case D_SADR: c.sadr = value; break;
        default: break;
        }
        return;
    }
    switch (address) {
    case D_CTRL: d.ctrl = value; break;
    case D_STAT: d.stat = (d.stat ^ (value & 0xFFFF0000u)) & ~(value & 0xFFFFu); break;
    case D_PCR: d.pcr = value; break;
    case D_SQWC: d.sqwc = value; break;
    case D_RBSR: d.rbsr = value; break;
    case D_RBOR: d.rbor = value; break;
    case GIF_CTRL:
        d.gifCtrl = value & ~1u;
        if (value & 1) hw::gif::ResetPaths();
        break;
    case GIF_MODE: d.gifMode = value; break;
    default: break;
    }
}

uint32_t Read(uint32_t address) {
    const Dmac& d = D();
    int n = ChannelOf(address);
    if (n >= 0) {
        const Channel& c = d.ch[n];
        switch (address & 0xFF) {
        case D_CHCR: return c.chcr;
        case D_MADR: return c.madr;
        case D_QWC: return c.qwc;
        case D_TADR: return c.tadr;
        case D_ASR0: return c.asr[0];
        case D_ASR1: return c.asr[1];
        case D_SADR: return c.sadr;
        default: return 0;
        }
    }
    switch (address) {
    case D_CTRL: return d.ctrl;
    case D_STAT: return d.stat;
    case D_PCR: return d.pcr;
    case D_SQWC: return d.sqwc;
    case D_RBSR: return d.rbsr;
    case D_RBOR: return d.rbor;
    case GIF_CTRL: return d.gifCtrl;
    case GIF_MODE: return d.gifMode;
    case GIF_STAT: return 0;
    default: return 0;
    }
}

} // namespace detail
} // namespace hw::dmac
