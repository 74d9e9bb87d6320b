// The image processing unit: its input bit stream (filled by channel 4), the FDEC and IDEC
// commands, and channel 3 delivering one RGB32 macroblock per start.
#include "hw/ipu.h"

#include "PicCode.h"
#include "PicDecode.h"
#include "hw/gsraster.h"
#include "hw/memory.h"
#include "sce/libipu.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace hw::ipu {
namespace {

// The start bit of a DMA channel's control register. Software sees it clear once the transfer is
// done.
constexpr uint32_t kStart = 0x100;
// A chain longer than this is taken for a loop in the tags: the input is refused.
constexpr int kMaxTags = 4096;

// Channel 4 appends to input, and FDEC and channel 3 consume it through bitPos, which counts bits
// from the start of the vector. Consumed bytes stay until ClearInput. The qwc fields count 16-byte
// units.
struct Unit {
    std::vector<uint8_t> input;
    size_t bitPos = 0;
    uint8_t params = 0; // IPU_CTRL bits 16-23: the picture's flag byte without dct_type
    uint32_t result = 0;
    bool decoding = false, ended = false, failed = false;
    IntraDecoder decoder;
    uint32_t chcr3 = 0, madr3 = 0, qwc3 = 0;
    uint32_t chcr4 = 0, madr4 = 0, qwc4 = 0, tadr4 = 0;
    uint64_t statusReads = 0, writes = 0;
    std::string error;
};

Unit& U() {
    static Unit u;
    return u;
}

// Keeps only the latest message, which remains until Reset; clearing the input does not erase it.
void Error(Unit& u, const std::string& what) {
    u.error = what;
    std::fprintf(stderr, "IPU: %s\n", what.c_str());
}

void ClearInput(Unit& u) {
    u.input.clear();
    u.bitPos = 0;
    u.decoding = u.ended = u.failed = false;
}

// A reader is built afresh for each operation because appending input can move the vector's
// storage. Whoever uses one must store its position back in bitPos.
BitReader Bits(const Unit& u) {
    BitReader r;
    r.Reset(u.input.data(), u.input.size(), u.bitPos);
    return r;
}

// Skips n bits, then shows the next 32 without consuming them. From bit 40, FDEC 8 moves to bit 48
// and returns bits 48 to 79; n = 0 only looks.
void Fdec(Unit& u, int n) {
    BitReader r = Bits(u);
    if (!r.Skip(size_t(n))) {
        Error(u, "FDEC past the end of the input");
        r.Skip(r.Left());
    }
    u.bitPos = r.Position();
    u.result = r.Peek(32);
    // Channel 3 delivers nothing more until another IDEC.
    u.decoding = false;
}

// Channel 4: the chain's data appended to the input.
void RunChannel4(Unit& u) {
    auto append = [&](uint32_t addr, uint32_t qwc) {
        if (qwc == 0) return true;
        if (!hw::IsGuestRange(addr, qwc * 16)) return false;
        const uint8_t* p = static_cast<const uint8_t*>(hw::ToHostRaw(addr));
        u.input.insert(u.input.end(), p, p + size_t(qwc) * 16);
        return true;
    };
    // The whole transfer runs inside the register write, so the channel already reads as stopped
    // afterwards, even when an error cuts it short.
    u.chcr4 &= ~kStart;
    // Bits 2 and 3 select the mode. Anything but chain mode is handled as one block described by
    // the address and count registers.
    if (((u.chcr4 >> 2) & 3) != 1) {
        if (!append(u.madr4 & 0x0FFFFFFF, u.qwc4)) Error(u, "channel 4 data outside main memory");
        u.qwc4 = 0;
        return;
    }
    for (int tags = 0; tags < kMaxTags; ++tags) {
        const uint32_t tadr = u.tadr4 & 0x0FFFFFFF;
        if (!hw::IsGuestRange(tadr, 16)) {
            Error(u, "channel 4 tag outside main memory");
            return;
        }
        uint32_t tag[2];
        std::memcpy(tag, hw::ToHostRaw(tadr), 8);
        // Only the first 8 bytes of the 16-byte tag matter. A first word of 0x10000002 is CNT with
        // two units: at 0x1000 its data is the 32 bytes from 0x1010, and the next tag is at
        // 0x1030.
        const uint32_t qwc = tag[0] & 0xFFFF, id = (tag[0] >> 28) & 7, addr = tag[1] & 0x0FFFFFFF;
        bool ok = true, end = false;
        switch (id) {
        // REFE and END finish the chain and leave the tag address on themselves.
        case 0: ok = append(addr, qwc); end = true; break;               // REFE
        case 1: ok = append(tadr + 16, qwc); u.tadr4 = tadr + 16 + qwc * 16; break; // CNT
        case 2: ok = append(tadr + 16, qwc); u.tadr4 = addr; break;      // NEXT
        case 3: case 4: ok = append(addr, qwc); u.tadr4 = tadr + 16; break; // REF, REFS
        case 7: ok = append(tadr + 16, qwc); end = true; break;          // END
        default: Error(u, "channel 4 tag of an unsupported kind"); return;
        }
        if (!ok) {
            Error(u, "channel 4 data outside main memory");
            return;
        }
        if (end) return;
    }
    Error(u, "channel 4 chain does not end");
}

// Channel 3: the next macroblocks of the picture being decoded, or a stall.
void RunChannel3(Unit& u) {
    // The start bit stays set here, so a status read shows the channel still busy.
    if (!u.decoding || u.ended || u.failed) return; // nothing to give: the channel waits
    // A macroblock is 16 by 16 pixels of 4 bytes: 1,024 bytes, or 64 units.
    if (u.qwc3 == 0 || u.qwc3 % 64 != 0) {
        Error(u, "channel 3 transfer not a whole number of macroblocks");
        u.failed = true;
        return;
    }
    const uint32_t madr = u.madr3 & 0x0FFFFFFF;
    // The full destination is checked up front, so the loop can write each block without testing
    // again.
    if (!hw::IsGuestRange(madr, u.qwc3 * 16)) {
        Error(u, "channel 3 destination outside main memory");
        u.failed = true;
        return;
    }
    BitReader bits = Bits(u);
    YuvMacroblock mb;
    // A movie's pictures are only ever shown: without rasterising, nothing would look at them.
    const bool bPixels = hw::gs::Rasterising();
    // Decoding still runs without samples, since the bit position, the picture's end and stream
    // errors must come out of it either way.
    u.decoder.SetSamples(bPixels);
    for (uint32_t i = 0; i < u.qwc3 / 64; ++i) {
        // Once the picture has ended the decoder is not called again; asking for more counts as a
        // failure.
        if (u.ended || !u.decoder.Next(bits, mb)) {
            u.failed = true;
            Error(u, u.ended ? "macroblock asked for after the picture's end" : u.decoder.Error());
            return;
        }
        // Looking ahead after each block lets the end be known as soon as the last block is
        // delivered, not at the next request.
        const IntraDecoder::After after = u.decoder.Lookahead(bits);
        if (after == IntraDecoder::After::Error) {
            u.failed = true;
            Error(u, u.decoder.Error());
            return;
        }
        u.ended = after == IntraDecoder::After::End;
        if (bPixels) ToRgba(mb, static_cast<uint8_t*>(hw::ToHostRaw(madr + i * 1024)));
        // Stored per block, so a failure leaves the position after the last good one.
        u.bitPos = bits.Position();
    }
    // Leaves the registers as a finished transfer does: address past the data, count zero, start
    // bit clear. A count of 128 delivers two blocks and advances the address by 2,048.
    u.madr3 += u.qwc3 * 16;
    u.qwc3 = 0;
    u.chcr3 &= ~kStart;
}

void WriteCommand(Unit& u, uint32_t value) {
    switch (value >> 28) {
    case 0: ClearInput(u); break;                           // BCLR
    case 4: Fdec(u, int(value & 0x3F)); break;              // FDEC
    case 1: {                                               // IDEC
        // The flags combine what IPU_CTRL last stored with bit 24 of the command, so the control
        // register must be written before IDEC. The input position is untouched: decoding begins
        // where FDEC left off.
        const uint8_t flags = uint8_t(u.params | ((value >> 24) & 1 ? pic::kFlagDctType : 0));
        u.decoder.Begin(flags, int((value >> 16) & 0x1F));
        u.decoding = true;
        u.ended = u.failed = false;
        break;
    }
    default: Error(u, "unsupported command"); break;
    }
}

} // namespace

void Reset() { U() = Unit{}; }

// The unit's own registers span 256 bytes, each DMA channel's 1,024.
bool Owns(uint32_t address) {
    const uint32_t page = address & 0xFFFFFF00u;
    return page == IPU_CMD || (address & 0xFFFFFC00u) == D3_BASE || (address & 0xFFFFFC00u) == D4_BASE;
}

void Write(uint32_t address, uint32_t value) {
    Unit& u = U();
    ++u.writes;
    switch (address) {
    case IPU_CMD: WriteCommand(u, value); return;
    case IPU_CTRL:
        // Bit 30 resets the input and result but keeps params; the rest of the written value is
        // ignored.
        if (value & 0x40000000u) {
            ClearInput(u);
            u.result = 0;
        } else {
            u.params = uint8_t((value >> 16) & 0xFB);
        }
        return;
    case D3_CHCR:
        u.chcr3 = value;
        // Starting a channel does its work at once, so address and count must be written before
        // the control register.
        if (value & kStart) RunChannel3(u);
        return;
    case D3_MADR: u.madr3 = value; return;
    case D3_QWC: u.qwc3 = value & 0xFFFF; return;
    case D4_CHCR:
        u.chcr4 = value;
        if (value & kStart) RunChannel4(u);
        return;
    case D4_MADR: u.madr4 = value; return;
    case D4_QWC: u.qwc4 = value & 0xFFFF; return;
    case D4_TADR: u.tadr4 = value; return;
    default: return;
    }
}

uint32_t Read(uint32_t address) {
    Unit& u = U();
    switch (address) {
    case IPU_CMD: return u.result;
    case IPU_CTRL: return uint32_t(u.params) << 16 | (u.failed ? 1u << 14 : 0); // ECD on a bad stream
    // Only the position within a 128-bit unit is reported: bit 300 reads as 44.
    case IPU_BP: return uint32_t(u.bitPos & 0x7F);
    case D3_CHCR: ++u.statusReads; return u.chcr3;
    case D3_MADR: return u.madr3;
    case D3_QWC: return u.qwc3;
    case D4_CHCR: return u.chcr4;
    case D4_MADR: return u.madr4;
    case D4_QWC: return u.qwc4;
    case D4_TADR: return u.tadr4;
    default: return 0;
    }
}

uint64_t Channel3StatusReads() { return U().statusReads; }
uint64_t RegisterWrites() { return U().writes; }
const std::string& LastError() { return U().error; }
size_t InputBytes() { return U().input.size(); }

} // namespace hw::ipu

void sceIpuInit() { hw::ipu::Reset(); }

// Commands complete within the register write that issues them, so there is never one to wait for.
int sceIpuSync(int, uint16_t) { return 0; }
