#include "rle/RleWriter.h"

#include <cstring>

namespace kvrle {

std::vector<uint8_t> EncodePlane(const uint8_t* data, size_t n, size_t stride) {
    std::vector<uint8_t> out;
    auto at = [&](size_t i) { return data[i * stride]; };
    size_t i = 0;
    while (i < n) {
        size_t run = 1;
        while (i + run < n && run < 128 && at(i + run) == at(i)) ++run;
        if (run >= 3) {
            out.push_back(static_cast<uint8_t>(127 + run));
            out.push_back(at(i));
            i += run;
            continue;
        }
        size_t start = i, count = 0;
        while (i < n && count < 128) {
            size_t r = 1;
            while (i + r < n && r < 3 && at(i + r) == at(i)) ++r;
            if (r >= 3) break;
            ++i;
            ++count;
        }
        out.push_back(static_cast<uint8_t>(count - 1));
        for (size_t k = 0; k < count; ++k) out.push_back(at(start + k));
    }
    return out;
}

std::vector<uint8_t> EncodeRGBA(const uint8_t* data, size_t bytes, bool shareBoundaryBytes) {
    std::vector<uint8_t> out(16);
    for (int k = 0; k < 4; ++k) {
        size_t n = bytes > static_cast<size_t>(k) ? (bytes - k + 3) / 4 : 0;
        // A plane with no bytes reads none: no offset into data, which may be null when empty.
        std::vector<uint8_t> plane = EncodePlane(n ? data + k : data, n, 4);
        // The previous plane's last byte (always the data byte of its last packet) doubles as this
        // plane's first: the packet is completed from this plane's bytes.
        if (shareBoundaryBytes && k > 0 && !plane.empty() && out.back() == plane.front()) {
            uint32_t previous;
            std::memcpy(&previous, out.data() + 4 * (k - 1), 4);
            if (out.size() - previous >= 2) out.pop_back();
        }
        uint32_t offset = static_cast<uint32_t>(out.size());
        std::memcpy(out.data() + 4 * k, &offset, 4);
        out.insert(out.end(), plane.begin(), plane.end());
    }
    return out;
}

std::vector<uint8_t> WithPlaneOffset(std::vector<uint8_t> coded, int plane, uint32_t offset) {
    if (coded.size() >= 16 && plane >= 0 && plane < 4) std::memcpy(coded.data() + 4 * plane, &offset, 4);
    return coded;
}

std::vector<uint8_t> WithOverlongLastPacket(std::vector<uint8_t> coded) {
    coded.push_back(0x7F); // 128 literal bytes announced, none present
    coded.push_back(0x00);
    return coded;
}

} // namespace kvrle
