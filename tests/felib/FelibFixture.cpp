#include "FelibFixture.h"

namespace fetest {

std::vector<GsWrite> ReadChain(const std::vector<uint8_t>& packet) {
    std::vector<GsWrite> out;
    size_t at = 0;
    auto q = [&](size_t off, int half) {
        uint64_t v;
        std::memcpy(&v, packet.data() + off + 8 * half, 8);
        return v;
    };
    while (at + 16 <= packet.size()) {
        uint64_t tag = q(at, 0);
        unsigned qwc = tag & 0xFFFF, id = (tag >> 28) & 7;
        uint32_t addr = static_cast<uint32_t>(tag >> 32) & 0x7FFFFFFF;
        at += 16;
        if (id == 7) break;
        if (id == 3) {
            out.push_back({0x100, addr, qwc});
            continue;
        }
        size_t end = at + qwc * 16ull;
        while (at + 16 <= end && end <= packet.size()) {
            uint64_t gif = q(at, 0);
            unsigned nloop = gif & 0x7FFF, flg = (gif >> 58) & 3;
            at += 16;
            if (flg == 2) {
                at += nloop * 16ull; // image data in line (REF transfers follow as their own tag)
                continue;
            }
            for (unsigned i = 0; i < nloop && at + 16 <= end; ++i, at += 16)
                out.push_back({static_cast<unsigned>(q(at, 1) & 0xFF), q(at, 0)});
        }
        at = end;
    }
    return out;
}

} // namespace fetest
