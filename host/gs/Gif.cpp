// The GIF: unpacks GIF packets (tag, then PACKED, REGLIST or IMAGE data) from its three paths
// into GS register writes and image data. Each path keeps its own place in a packet, since a
// packet may arrive in pieces (a DMA tag, then the data it references).
#include "GsState.h"

#include <algorithm>
#include <cstring>

namespace hw::gif {
namespace {

using hw::gs::detail::Bits;

struct Path {
    bool inPacket = false;
    uint32_t nloop = 0;
    uint32_t flg = 0;
    uint32_t nreg = 0;
    uint64_t regs = 0;
    uint32_t reg = 0;       // next register descriptor within a loop
    uint32_t regsLeft = 0;  // REGLIST: register words still to come
};

struct Gif {
    Path path[4];
    float q = 1.0f; // Q latched by a packed ST, sent with the next packed RGBAQ
};

Gif& G() {
    static Gif g;
    return g;
}

void Packed(Gif& g, uint32_t desc, const uint32_t w[4], const uint64_t d[2]) {
    using namespace hw::gs;
    switch (desc) {
    case 0x0: WriteRegister(PRIM, w[0] & 0x7FF); break;
    case 0x1: {
        uint32_t qbits;
        std::memcpy(&qbits, &g.q, 4);
        uint64_t v = (w[0] & 0xFF) | (w[1] & 0xFF) << 8 | (w[2] & 0xFF) << 16 | uint64_t(w[3] & 0xFF) << 24 |
                     uint64_t(qbits) << 32;
        WriteRegister(RGBAQ, v);
        break;
    }
    case 0x2:
        std::memcpy(&g.q, &w[2], 4);
        WriteRegister(ST, uint64_t(w[0]) | uint64_t(w[1]) << 32);
        break;
    case 0x3: WriteRegister(UV, (w[0] & 0x3FFF) | (w[1] & 0x3FFF) << 16); break;
    case 0x4: {
        bool adc = (w[3] >> 15) & 1;
        uint64_t v = (w[0] & 0xFFFF) | (w[1] & 0xFFFF) << 16 | uint64_t((w[2] >> 4) & 0xFFFFFF) << 32 |
                     uint64_t((w[3] >> 4) & 0xFF) << 56;
        WriteRegister(adc ? XYZF3 : XYZF2, v);
        break;
    }
    case 0x5: {
        bool adc = (w[3] >> 15) & 1;
        uint64_t v = (w[0] & 0xFFFF) | (w[1] & 0xFFFF) << 16 | uint64_t(w[2]) << 32;
        WriteRegister(adc ? XYZ3 : XYZ2, v);
        break;
    }
    case 0xA: WriteRegister(FOG, uint64_t((w[3] >> 4) & 0xFF) << 56); break;
    case 0xE: WriteRegister(uint32_t(d[1] & 0xFF), d[0]); break;
    case 0xF: break;
    default: WriteRegister(desc, d[0]); break; // TEX0, CLAMP, XYZF3, XYZ3: the low 64 bits as they are
    }
}

void Reglist(uint32_t desc, uint64_t v) {
    if (desc == 0xE || desc == 0xF) return;
    hw::gs::WriteRegister(desc, v);
}

} // namespace

void Send(int pathIndex, const void* quadwords, size_t count) {
    Gif& g = G();
    Path& p = g.path[pathIndex & 3];
    const uint8_t* bytes = static_cast<const uint8_t*>(quadwords);
    for (size_t i = 0; i < count; ++i, bytes += 16) {
        uint64_t d[2];
        uint32_t w[4];
        std::memcpy(d, bytes, 16);
        std::memcpy(w, bytes, 16);
        if (!p.inPacket) {
            p.nloop = uint32_t(Bits(d[0], 0, 15));
            bool pre = Bits(d[0], 46, 1);
            p.flg = uint32_t(Bits(d[0], 58, 2));
            p.nreg = uint32_t(Bits(d[0], 60, 4));
            if (p.nreg == 0) p.nreg = 16;
            p.regs = d[1];
            p.reg = 0;
            if (pre && p.flg == 0) hw::gs::WriteRegister(hw::gs::PRIM, Bits(d[0], 47, 11));
            if (p.nloop == 0) continue; // a tag with nothing behind it
            p.inPacket = true;
            p.regsLeft = p.nloop * p.nreg;
            continue;
        }
        switch (p.flg) {
        case 0: {
            // A list of A+D writes, a register and its value a quadword, is how most packets come:
            // they go to the GS in one run, up to the packet's end or the buffer's.
            if (p.nreg == 1 && (p.regs & 0xF) == 0xE) {
                const size_t run = std::min<size_t>(p.nloop, count - i);
                for (size_t k = 0; k < run; ++k, bytes += 16) {
                    std::memcpy(d, bytes, 16);
                    hw::gs::WriteRegister(uint32_t(d[1] & 0xFF), d[0]);
                }
                p.nloop -= uint32_t(run);
                if (p.nloop == 0) p.inPacket = false;
                i += run - 1;
                bytes -= 16;
                break;
            }
            Packed(g, uint32_t((p.regs >> (4 * p.reg)) & 0xF), w, d);
            if (++p.reg == p.nreg) {
                p.reg = 0;
                if (--p.nloop == 0) p.inPacket = false;
            }
            break;
        }
        case 1: {
            for (int k = 0; k < 2 && p.regsLeft > 0; ++k) {
                Reglist(uint32_t((p.regs >> (4 * p.reg)) & 0xF), d[k]);
                if (++p.reg == p.nreg) p.reg = 0;
                --p.regsLeft;
            }
            // An odd register count leaves the last quadword's upper half as padding.
            if (p.regsLeft == 0) p.inPacket = false;
            break;
        }
        default: {
            // Image data goes to the GS in one run, up to the packet's end or the buffer's.
            const size_t run = std::min<size_t>(p.nloop, count - i);
            hw::gs::WriteImageData(bytes, 16 * run);
            p.nloop -= uint32_t(run);
            if (p.nloop == 0) p.inPacket = false;
            i += run - 1;
            bytes += 16 * (run - 1);
            break;
        }
        }
    }
}

void ResetPaths() {
    Gif& g = G();
    for (Path& p : g.path) p = Path{};
    g.q = 1.0f;
}

} // namespace hw::gif
