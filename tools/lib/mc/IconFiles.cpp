/*
 * Builds both icon files by writing at fixed offsets into zero-filled buffers, so bytes that are
 * not set stay zero. Multi-byte numbers go in low byte first; the title's character codes go in
 * high byte first.
 */
#include "mc/IconFiles.h"

#include <algorithm>
#include <cstring>

namespace kvmc {

namespace {
void PutU32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int k = 0; k < 4; ++k) b[at + k] = static_cast<uint8_t>(v >> (8 * k));
}
void PutFloat(std::vector<uint8_t>& b, size_t at, float f) {
    uint32_t v;
    std::memcpy(&v, &f, 4);
    PutU32(b, at, v);
}
} // namespace

std::vector<uint8_t> MakeIcon(const std::string& label, size_t size) {
    // Rounds up to a multiple of 16, with 16 as the least: 0 gives 16, 500 gives 512.
    size = (std::max<size_t>(size, 16) + 15) & ~size_t(15);
    std::vector<uint8_t> b(size);
    std::string head = "KVICON " + label;
    // A header longer than the buffer is cut, and the filler loop then has nothing to do.
    std::memcpy(b.data(), head.data(), std::min(head.size(), size));
    for (size_t i = head.size(); i < size; ++i) b[i] = static_cast<uint8_t>(i * 7 + 3);
    return b;
}

std::vector<uint8_t> MakeIconSys(const std::string& title, const std::string& iconName) {
    std::vector<uint8_t> b(964);
    std::memcpy(b.data(), "PS2D", 4);
    b[6] = 20;
    PutU32(b, 12, 121);
    const int bg[4][4] = {{100, 100, 100, 0}, {0, 0, 0, 0}, {100, 100, 100, 0}, {0, 0, 0, 0}};
    for (int i = 0; i < 16; ++i) PutU32(b, 16 + 4 * i, static_cast<uint32_t>(bg[i / 4][i % 4]));
    const float dir[12] = {0.5f, 0.5f, 0.5f, 0, 0, -0.4f, -0.1f, 0, -0.5f, -0.5f, 0.5f, 0};
    for (int i = 0; i < 12; ++i) PutFloat(b, 80 + 4 * i, dir[i]);
    for (int i = 0; i < 12; ++i) PutFloat(b, 128 + 4 * i, i % 4 == 3 ? 0.0f : 0.2f);
    for (int i = 0; i < 4; ++i) PutFloat(b, 176 + 4 * i, i == 3 ? 0.0f : 0.7f);
    // Each character becomes a two-byte full-width Shift-JIS code: 'K' is 0x8260 + 10 = 0x826A.
    // The limit of 32 characters keeps the title within bytes 192..255.
    for (size_t i = 0; i < title.size() && i < 32; ++i) {
        char c = title[i];
        unsigned code = c >= '0' && c <= '9'   ? 0x824Fu + (c - '0')
                        : c >= 'A' && c <= 'Z' ? 0x8260u + (c - 'A')
                        : c >= 'a' && c <= 'z' ? 0x8281u + (c - 'a')
                                               : 0x8140u;
        b[192 + 2 * i] = static_cast<uint8_t>(code >> 8);
        b[192 + 2 * i + 1] = static_cast<uint8_t>(code);
    }
    // The fields are 64 bytes apart; copying at most 63 leaves a NUL in each.
    for (size_t field : {260u, 324u, 388u}) std::memcpy(b.data() + field, iconName.data(), std::min<size_t>(iconName.size(), 63));
    return b;
}

} // namespace kvmc
