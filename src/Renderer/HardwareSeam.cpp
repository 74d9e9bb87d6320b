// TEMPORARY: see HardwareSeam.h.
#include "Renderer/HardwareSeam.h"

#include <cstring>
#include <cstdio>
#include <deque>
#include <map>

#include "hw/clock.h"
#include "hw/memory.h"
#include "sce/kernel.h"
#include "vu/Microcode.h"

namespace rhw {
namespace {

// asr and asp form the return stack for call and ret tags, so calls can nest two deep.
struct Channel {
    uint32_t chcr = 0, madr = 0, qwc = 0, tadr = 0;
    uint32_t asr[2] = {0, 0};
    int asp = 0;
    bool ended = false; // chain mode: the stopping tag has been transferred
};

// Parsing state kept between quadwords, so a packet can be spread over several transfers. There is
// one per path, indexed 1 to 3.
struct Gif {
    bool inTag = false;
    uint32_t nloop = 0, nreg = 0, index = 0, flg = 0;
    uint64_t regs = 0;
};

// ch is indexed by DMA channel number, so only 1 and 2 are used.
struct State {
    std::map<uint32_t, uint64_t> regs;
    Channel ch[3];
    uint32_t dstat = 0;
    // Not limited in size: a whole tag's data is queued at once, and only the count reported in
    // VIF1_STAT is capped.
    std::deque<uint32_t> fifo; // VIF1 input words
    bool stalled = false;
    bool hang = false;
    uint32_t cl = 1, wl = 1, mode = 0, row[4] = {0, 0, 0, 0};
    uint32_t base = 0, offset = 0, tops = 0, itop = 0;
    uint32_t vu[1024 * 4] = {};
    Gif gif[4];
    uint64_t gsRegs[256] = {};
    std::vector<GsWrite> log;
    std::vector<uint32_t> vifLog;
    uint64_t imageQw = 0;
    bool finish = false;
    int source = 0;
    // Set while Step runs, so that a nested call returns at once.
    bool busy = false;
};

// Never freed, so the state stays usable while other static objects are destroyed at exit.
State& S() {
    static State* s = new State;
    return *s;
}

bool Step();

// Called on register writes, so Step is registered on first use and again after Reset has set
// source to 0.
void Ensure() {
    if (S().source == 0) S().source = hw::AddWorkSource(Step);
}

// All three paths end here. Nothing is drawn, so FINISH is raised as soon as its register is
// written.
void GsWriteReg(uint8_t reg, uint64_t value, int path) {
    State& s = S();
    s.gsRegs[reg] = value;
    s.log.push_back({reg, value, path});
    if (reg == 0x61) s.finish = true;
}

uint32_t Word(const uint8_t* q, int i) {
    uint32_t w;
    std::memcpy(&w, q + 4 * i, 4);
    return w;
}

uint64_t Dword(const uint8_t* q, int i) {
    uint64_t w;
    std::memcpy(&w, q + 8 * i, 8);
    return w;
}

// Turns the PACKED layout, which spreads fields over 128 bits, into the 64-bit register value.
void GifPacked(uint32_t desc, const uint8_t* q, int path) {
    switch (desc) {
    case 0x0: GsWriteReg(0x00, Word(q, 0) & 0x7FF, path); break;
    case 0x1:
        GsWriteReg(0x01, (Word(q, 0) & 0xFF) | (Word(q, 1) & 0xFF) << 8 | (Word(q, 2) & 0xFF) << 16 |
                             (uint64_t)(Word(q, 3) & 0xFF) << 24,
                   path);
        break;
    case 0x2: GsWriteReg(0x02, Dword(q, 0), path); break;
    case 0x3: GsWriteReg(0x03, (Word(q, 0) & 0x3FFF) | (Word(q, 1) & 0x3FFF) << 16, path); break;
    case 0x4:
    case 0x5: {
        // The ADC bit selects XYZF3 or XYZ3, which add a vertex without drawing.
        bool adc = (Word(q, 3) >> 15) & 1;
        uint8_t reg = desc == 0x4 ? (adc ? 0x0C : 0x04) : (adc ? 0x0D : 0x05);
        uint64_t z = desc == 0x4 ? (Word(q, 2) >> 4) & 0xFFFFFF : Word(q, 2);
        uint64_t v = (Word(q, 0) & 0xFFFF) | (Word(q, 1) & 0xFFFF) << 16 | z << 32;
        if (desc == 0x4) v |= (uint64_t)((Word(q, 3) >> 4) & 0xFF) << 56;
        GsWriteReg(reg, v, path);
        break;
    }
    // A+D: the register number comes from the data's upper half, so one descriptor can reach any
    // register.
    case 0xE: GsWriteReg(static_cast<uint8_t>(Word(q, 2) & 0xFF), Dword(q, 0), path); break;
    case 0xF: break;
    default: GsWriteReg(static_cast<uint8_t>(desc), Dword(q, 0), path); break;
    }
}

// One quadword into the GIF on a path.
void GifFeed(const uint8_t* q, int path) {
    // Outside a tag the quadword is read as a new tag; otherwise it is that tag's data. Length
    // comes from NLOOP alone, and EOP isn't looked at.
    Gif& g = S().gif[path];
    if (!g.inTag) {
        uint64_t lo = Dword(q, 0);
        g.nloop = lo & 0x7FFF;
        g.flg = (lo >> 58) & 3;
        g.nreg = (lo >> 60) & 0xF;
        if (g.nreg == 0) g.nreg = 16;
        g.regs = Dword(q, 1);
        g.index = 0;
        // The PRE bit makes the tag itself write PRIM.
        if ((lo >> 46) & 1) GsWriteReg(0x00, (lo >> 47) & 0x7FF, path);
        // A tag with NLOOP 0 has no data, so the next quadword is a tag again.
        g.inTag = g.nloop != 0;
        return;
    }
    if (g.flg == 0) {
        GifPacked((g.regs >> (4 * g.index)) & 0xF, q, path);
        // NLOOP counts full rounds of the descriptors: NLOOP 2 with NREG 3 takes six quadwords.
        if (++g.index == g.nreg) { g.index = 0; --g.nloop; }
    } else if (g.flg == 1) {
        for (int half = 0; half < 2 && g.nloop; ++half) {
            uint32_t desc = (g.regs >> (4 * g.index)) & 0xF;
            if (desc < 0xE) GsWriteReg(static_cast<uint8_t>(desc), Dword(q, half), path);
            if (++g.index == g.nreg) { g.index = 0; --g.nloop; if (half == 0 && (g.nreg & 1)) break; }
        }
    } else {
        // Image data is counted, not stored.
        ++S().imageQw;
        --g.nloop;
    }
    if (g.nloop == 0) g.inTag = false;
}

// Size of the data in words, rounded up as codes start on word boundaries: five V3-8 vectors are
// 120 bits, so 4 words.
uint32_t UnpackWords(uint32_t cmd, uint32_t num) {
    uint32_t vn = (cmd >> 2) & 3, vl = cmd & 3;
    uint32_t bits = vl == 3 ? 16 : (32u >> vl) * (vn + 1);
    return (num * bits + 31) / 32;
}

void Unpack(uint32_t code, const uint32_t* data) {
    State& s = S();
    uint32_t cmd = (code >> 24) & 0x7F, num = (code >> 16) & 0xFF, imm = code & 0xFFFF;
    if (num == 0) num = 256;
    uint32_t vn = (cmd >> 2) & 3, vl = cmd & 3;
    bool usn = (imm >> 14) & 1;
    // Bit 15 of the immediate makes the address relative to TOPS, the buffer now being filled.
    uint32_t addr = (imm & 0x3FF) + ((imm >> 15) & 1 ? s.tops : 0);
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(data);
    // Guards the division by wl below.
    uint32_t cl = s.cl ? s.cl : 1, wl = s.wl ? s.wl : 1;
    for (uint32_t i = 0; i < num; ++i) {
        // Writes wl quadwords out of every cl: with cl 4 and wl 1 they land at 0, 4, 8. Addresses
        // wrap at 1024.
        uint32_t dest = (addr + (i / wl) * cl + (i % wl)) & 1023;
        uint32_t f[4] = {0, 0, 0, 0};
        // One 16-bit 5:5:5:1 colour becomes four components: 31 turns into 248, and the top bit
        // into 128.
        if (vl == 3) {
            uint16_t v;
            std::memcpy(&v, bytes + 2 * i, 2);
            f[0] = (v & 0x1F) << 3; f[1] = ((v >> 5) & 0x1F) << 3; f[2] = ((v >> 10) & 0x1F) << 3; f[3] = (v >> 15) << 7;
        } else {
            for (uint32_t c = 0; c <= vn; ++c) {
                uint32_t e = i * (vn + 1) + c;
                if (vl == 0) std::memcpy(&f[c], bytes + 4 * e, 4);
                else if (vl == 1) {
                    uint16_t v;
                    std::memcpy(&v, bytes + 2 * e, 2);
                    f[c] = usn ? v : static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(v)));
                } else {
                    uint8_t v = bytes[e];
                    f[c] = usn ? v : static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(v)));
                }
            }
        }
        for (int c = 0; c < 4; ++c) {
            // In mode 0, components the format lacks keep their old value. In mode 1 they are
            // written too, and receive the row value alone.
            if (vl != 3 && static_cast<uint32_t>(c) > vn && s.mode == 0) continue;
            s.vu[dest * 4 + c] = f[c] + (s.mode == 1 ? s.row[c] : 0);
        }
    }
}

// Flips between the two halves of the double buffer: base 16 and offset 496 give 16, 512, 16.
void SwapTops() {
    State& s = S();
    s.tops = s.tops == s.base ? s.base + s.offset : s.base;
}

// Runs VIF1 codes until the FIFO is empty, a code lacks its data, or an interrupt stalls.
void VifRun() {
    State& s = S();
    while (!s.stalled && !s.fifo.empty()) {
        uint32_t code = s.fifo.front();
        uint32_t cmd = (code >> 24) & 0x7F, num = (code >> 16) & 0xFF, imm = code & 0xFFFF;
        uint32_t need = 0;
        if (cmd == 0x30 || cmd == 0x31) need = 4;
        else if (cmd == 0x4A) need = (num ? num : 256) * 2;
        else if (cmd == 0x50 || cmd == 0x51) need = (imm ? imm : 65536) * 4;
        else if (cmd >= 0x60) need = UnpackWords(cmd, num ? num : 256);
        // Nothing has been removed yet, so an incomplete code stays whole in the FIFO. Step queues
        // no more until the FIFO is empty, so a code and its data must arrive in the same tag or
        // transfer.
        if (s.fifo.size() < need + 1) return;
        s.fifo.pop_front();
        // Copied because the handlers need contiguous memory, which a deque doesn't give.
        std::vector<uint32_t> data(s.fifo.begin(), s.fifo.begin() + need);
        s.fifo.erase(s.fifo.begin(), s.fifo.begin() + need);
        s.vifLog.push_back(code);
        switch (cmd) {
        case 0x01: s.cl = imm & 0xFF; s.wl = (imm >> 8) & 0xFF; break;
        // OFFSET also returns TOPS to the base, so double buffering starts from a known half.
        case 0x02: s.offset = imm & 0x3FF; s.tops = s.base; break;
        case 0x03: s.base = imm & 0x3FF; break;
        case 0x04: s.itop = imm & 0x3FF; break;
        case 0x05: s.mode = imm & 3; break;
        case 0x14:
        case 0x15:
            // The program gets the buffer just filled; swapping afterwards sends the next UNPACKs
            // to the other one. The immediate counts 8-byte instructions.
            vuCall(imm * 8, s.itop, s.tops);
            SwapTops();
            break;
        case 0x17:
            vuCall(kVuContinue, s.itop, s.tops);
            SwapTops();
            break;
        case 0x30: std::memcpy(s.row, data.data(), 16); break;
        case 0x50:
        case 0x51:
            for (uint32_t q = 0; q < need / 4; ++q) GifFeed(reinterpret_cast<const uint8_t*>(&data[4 * q]), 2);
            break;
        // Codes with no case, MPG among them, have their words consumed and are logged, but do
        // nothing else.
        default:
            if (cmd >= 0x60) Unpack(code, data.data());
            break;
        }
        if (code & 0x80000000u) {
            // Set before the interrupt is raised, because the handler lifts the stall through
            // VIF1_FBRST; the other order would undo that.
            s.stalled = true;
            hw::kernel::RaiseInterrupt(INTC_VIF1);
        }
    }
}

void PushQw(const uint8_t* q, bool codes) {
    State& s = S();
    for (int i = codes ? 0 : 0; i < 4; ++i) s.fifo.push_back(Word(q, i));
}

void Stop(int n) {
    State& s = S();
    s.ch[n].chcr &= ~0x100u;
    s.dstat |= 1u << n;
}

// One tag of a chain-mode transfer. Returns false when the chain has stopped.
bool ChainTag(int n) {
    State& s = S();
    Channel& c = s.ch[n];
    const uint8_t* tag = hw::ToHost<uint8_t>(c.tadr & 0x7FFFFFF0u);
    if (!tag) { Stop(n); return false; }
    uint64_t lo = Dword(tag, 0);
    uint32_t qwc = lo & 0xFFFF, id = (lo >> 28) & 7, addr = (lo >> 32) & 0x7FFFFFF0u;
    // With tag transfer on, the tag's upper two words enter the FIFO as VIF codes ahead of its
    // data.
    if (n == 1 && (c.chcr & 0x40)) { s.fifo.push_back(Word(tag, 2)); s.fifo.push_back(Word(tag, 3)); }
    // refe (0) and ref (3) point at their data; for the others it follows the tag.
    uint32_t dataAddr = (id == 0 || id == 3) ? addr : c.tadr + 16;
    const uint8_t* data = hw::ToHost<uint8_t>(dataAddr);
    for (uint32_t q = 0; q < qwc && data; ++q) {
        if (n == 1) PushQw(data + 16 * q, false);
        else GifFeed(data + 16 * q, 3);
    }
    uint32_t after = dataAddr + 16 * qwc;
    switch (id) {
    // Only marked as ended: channel 1 has to stay busy until VIF1 has used up the data, and Step
    // stops it then.
    case 0: c.tadr += 16; c.ended = true; break;
    case 1: c.tadr = after; break;
    case 2: c.tadr = addr; break;
    case 3: c.tadr += 16; break;
    case 5:
        if (c.asp < 2) c.asr[c.asp++] = after;
        c.tadr = addr;
        break;
    case 6:
        // A ret with no call outstanding ends the chain.
        if (c.asp > 0) c.tadr = c.asr[--c.asp];
        else { c.tadr = after; c.ended = true; }
        break;
    case 7: c.ended = true; break;
    default: c.ended = true; break; // an unknown tag stops the channel
    }
    return true;
}

bool Step() {
    State& s = S();
    // A handler or microprogram started from VifRun may run the work sources again; going on here
    // would disturb the FIFO in mid-code.
    if (s.busy) return false;
    s.busy = true;
    bool progress = false;
    Channel& c = s.ch[1];
    for (;;) {
        size_t before = s.fifo.size();
        VifRun();
        if (s.fifo.size() != before) progress = true;
        // More is fetched only when the FIFO is empty, so everything queued earlier has run before
        // the next tag is read.
        if (s.stalled || !s.fifo.empty()) break;
        if (!(c.chcr & 0x100) || s.hang) break;
        // Reached only with the FIFO drained, so CHCR shows busy until the last code has run.
        if (c.ended) { Stop(1); progress = true; break; }
        if ((c.chcr & 0xC) == 0) { // normal mode
            const uint8_t* data = hw::ToHost<uint8_t>(c.madr);
            // Only transfers from memory move data; the other direction just completes and leaves
            // memory untouched.
            if (c.chcr & 1)
                for (uint32_t q = 0; q < c.qwc && data; ++q) PushQw(data + 16 * q, false);
            c.madr += 16 * c.qwc;
            c.qwc = 0;
            c.ended = true;
        } else {
            ChainTag(1);
        }
        progress = true;
    }
    s.busy = false;
    return progress;
}

// Runs the whole transfer inside the CHCR write that starts it, so the first poll already finds
// the channel stopped.
void RunChannel2() {
    State& s = S();
    Channel& c = s.ch[2];
    if ((c.chcr & 0xC) == 0) {
        const uint8_t* data = hw::ToHost<uint8_t>(c.madr);
        for (uint32_t q = 0; q < c.qwc && data; ++q) GifFeed(data + 16 * q, 3);
        c.madr += 16 * c.qwc;
        c.qwc = 0;
    } else {
        // The count bounds a chain that links back to itself.
        for (int guard = 0; guard < 1 << 22 && !c.ended; ++guard)
            if (!ChainTag(2)) break;
    }
    Stop(2);
}

} // namespace

void Write32(uint32_t reg, uint32_t value) { Write64(reg, value); }
uint32_t Read32(uint32_t reg) { return static_cast<uint32_t>(Read64(reg)); }

void Write64(uint32_t reg, uint64_t value) {
    Ensure();
    State& s = S();
    int n = reg >= 0x1000A000 && reg < 0x1000B000 ? 2 : reg >= 0x10009000 && reg < 0x1000A000 ? 1 : 0;
    if (n) {
        Channel& c = s.ch[n];
        switch (reg & 0xFFF) {
        case 0x00:
            // Starting channel 1 only records the request; Step carries it out later.
            c.chcr = static_cast<uint32_t>(value);
            if (c.chcr & 0x100) {
                c.ended = false;
                c.asp = 0;
                if (n == 2) RunChannel2();
            }
            return;
        case 0x10: c.madr = static_cast<uint32_t>(value); return;
        case 0x20: c.qwc = static_cast<uint32_t>(value) & 0xFFFF; return;
        case 0x30: c.tadr = static_cast<uint32_t>(value); return;
        default: return;
        }
    }
    switch (reg) {
    // Writing a 1 clears that channel's bit.
    case D_STAT: s.dstat &= ~static_cast<uint32_t>(value); return;
    case VIF1_FBRST:
        if (value & 1) { s.fifo.clear(); s.stalled = false; s.mode = 0; s.cl = s.wl = 1; }
        // Lifts the stall only; the remaining codes run at the next VifRun.
        if (value & 8) s.stalled = false;
        return;
    case GIF_CTRL:
        if (value & 1) for (Gif& g : s.gif) g = Gif{};
        return;
    case GS_CSR:
        if (value & 2) s.finish = false;
        return;
    default: s.regs[reg] = value; return;
    }
}

uint64_t Read64(uint32_t reg) {
    State& s = S();
    switch (reg) {
    case D1_CHCR: return s.ch[1].chcr;
    case D1_TADR: return s.ch[1].tadr;
    case D1_QWC: return s.ch[1].qwc;
    case D1_MADR: return s.ch[1].madr;
    case D2_CHCR: return s.ch[2].chcr;
    case D2_TADR: return s.ch[2].tadr;
    case D2_QWC: return s.ch[2].qwc;
    case D2_MADR: return s.ch[2].madr;
    case D_STAT: return s.dstat;
    case VIF1_STAT: {
        // Words are rounded up to quadwords, so 5 words report 2, and the count stops at 16.
        uint32_t fq = static_cast<uint32_t>(s.fifo.size() + 3) / 4;
        return (fq > 16 ? 16u : fq) << 24 | (s.fifo.empty() ? 0u : 1u) | (s.stalled ? 0x800u : 0u);
    }
    case GS_CSR: return (s.finish ? 2u : 0u) | (hw::FieldBit() ? 0x2000u : 0u);
    default: {
        // A register never written reads as 0.
        auto it = s.regs.find(reg);
        return it == s.regs.end() ? 0 : it->second;
    }
    }
}

void ResetVu1() { std::memset(S().vu, 0, sizeof S().vu); }

const std::vector<GsWrite>& GsLog() { return S().log; }
void ClearGsLog() { S().log.clear(); }
uint64_t GsRegister(uint8_t reg) { return S().gsRegs[reg]; }
uint64_t ImageQuadwords() { return S().imageQw; }
uint32_t* VuMemory() { return S().vu; }

// Path 1 has its own parsing state, so a kick in the middle of path 2 or 3 data leaves those tags
// intact.
void GifKick(const void* packet, uint32_t qwords) {
    const uint8_t* q = static_cast<const uint8_t*>(packet);
    for (uint32_t i = 0; i < qwords; ++i) GifFeed(q + 16 * i, 1);
}

const std::vector<uint32_t>& VifCodeLog() { return S().vifLog; }
void ClearVifCodeLog() { S().vifLog.clear(); }
// While set, channel 1 fetches nothing and never completes, though codes already in the FIFO still
// run.
void SetChannel1Hang(bool hang) { S().hang = hang; }

void Reset() {
    // Cleared in place, so pointers from VuMemory and references from GsLog stay valid.
    State& s = S();
    s.regs.clear();
    for (Channel& c : s.ch) c = Channel{};
    s.dstat = 0;
    s.fifo.clear();
    s.stalled = s.hang = s.finish = false;
    s.cl = s.wl = 1;
    s.mode = s.base = s.offset = s.tops = s.itop = 0;
    std::memset(s.row, 0, sizeof s.row);
    std::memset(s.vu, 0, sizeof s.vu);
    for (Gif& g : s.gif) g = Gif{};
    std::memset(s.gsRegs, 0, sizeof s.gsRegs);
    s.log.clear();
    s.vifLog.clear();
    s.imageQw = 0;
    if (s.source) hw::RemoveWorkSource(s.source); // the clock's own reset may have dropped it already
    s.source = 0; // added again on the next register write
    s.busy = false;
}

} // namespace rhw
