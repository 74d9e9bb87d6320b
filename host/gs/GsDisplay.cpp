// The display circuits' picture: the two read circuits' buffers merged as PMODE says, in the
// 640 x 512 picture of screenshots and the window. A PC screen is progressive, so an interlaced
// picture in field mode is shown whole: the even rows as the last even field was scanned, the odd
// rows as the last odd one was, each from the buffer and registers that field was scanned with
// (the game draws each field half a line apart, and a field alone loses every other line of
// text). Reading a buffer pixel by pixel through the memory layout cost more than drawing the
// frame, so each circuit's pixel addresses are kept in a table for its buffer's settings, and a
// picture is composed only when something it is made of may have changed.
#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "GsMemory.h"
#include "GsState.h"
#include "GsThreads.h"
#include "hw/gs.h"

namespace hw::gs {
namespace {

using namespace detail;

// Where each picture pixel of one circuit lies in local memory, for one buffer setting.
struct AddressTable {
    uint64_t dispfb = ~uint64_t(0);
    bool fieldMode = false;
    uint64_t lastUse = 0;
    uint32_t psm = 0;
    std::vector<uint32_t> address; // kPictureWidth x kPictureHeight byte addresses
};

// Two circuits, two buffers each, for each of the two fields.
std::array<AddressTable, 8>& Tables() {
    static std::array<AddressTable, 8> tables;
    return tables;
}

// The least recently used table makes way, never one the rows being composed hold.
const AddressTable& TableFor(uint64_t dispfb, bool fieldMode) {
    static uint64_t uses = 0;
    ++uses;
    for (AddressTable& t : Tables())
        if (t.dispfb == dispfb && t.fieldMode == fieldMode && !t.address.empty()) {
            t.lastUse = uses;
            return t;
        }
    AddressTable& t = *std::min_element(Tables().begin(), Tables().end(),
                                        [](const AddressTable& a, const AddressTable& b) { return a.lastUse < b.lastUse; });
    t.dispfb = dispfb;
    t.fieldMode = fieldMode;
    t.lastUse = uses;
    const uint32_t fbp = uint32_t(Bits(dispfb, 0, 9)) * 32, fbw = uint32_t(Bits(dispfb, 9, 6));
    const uint32_t dbx = uint32_t(Bits(dispfb, 32, 11)), dby = uint32_t(Bits(dispfb, 43, 11));
    t.psm = uint32_t(Bits(dispfb, 15, 5));
    t.address.resize(size_t(kPictureWidth) * kPictureHeight);
    for (int y = 0; y < kPictureHeight; ++y) {
        const uint32_t sy = fieldMode ? uint32_t(y >> 1) : uint32_t(y);
        for (int x = 0; x < kPictureWidth; ++x)
            t.address[size_t(y) * kPictureWidth + x] =
                gslayout::PixelAddress(t.psm, (uint32_t(x) + dbx) & 2047, (sy + dby) & 2047, fbp, fbw);
    }
    return t;
}

// A buffer pixel as 32-bit colour with its alpha, as the circuit reads it.
inline uint32_t BufferColour(const uint8_t* mem, uint32_t psm, uint32_t address) {
    const uint32_t v = ReadPixelAt(mem, psm, address);
    if (psm == gslayout::PSMCT16 || psm == gslayout::PSMCT16S) return Expand16(v);
    if (psm == gslayout::PSMCT24) return v | 0x80000000u;
    return v;
}

// x / 255 for x up to 255 x 255, without a division.
inline uint32_t Div255(uint32_t x) { return (x * 0x8081u) >> 23; }

// The merge of the two circuits' colours with alpha a, channel by channel.
inline uint32_t Blend(uint32_t top, uint32_t under, uint32_t a) {
    if (a == 255) return top;
    if (a == 0) return under;
    uint32_t colour = 0;
    for (int sh = 0; sh < 24; sh += 8) {
        const uint32_t ct = (top >> sh) & 255, cu = (under >> sh) & 255;
        colour |= Div255(ct * a + cu * (255 - a)) << sh;
    }
    return colour;
}

inline uint32_t Opaque(uint32_t colour) { return (colour & 0xFFFFFF) | 0xFF000000u; }

} // namespace

uint64_t DisplaySourceVersion() {
    const GsState& s = State();
    return s.pixelsWritten + s.transfersStarted + s.displayChanges;
}

namespace {

ScannedField Current(const GsState& s) {
    return {true, s.pmode, s.smode2, {s.dispfb[0], s.dispfb[1]}, {s.display[0], s.display[1]}, s.bgcolor};
}

bool FieldMode(uint64_t smode2) { return Bits(smode2, 0, 1) && Bits(smode2, 1, 1); }

// Picture rows first, first + step, ... as the display circuits show them with registers r.
void ComposeRows(const GsState& s, const ScannedField& r, uint32_t* out, int pitch, int first, int step) {
    const bool en[2] = {Bits(r.pmode, 0, 1) != 0, Bits(r.pmode, 1, 1) != 0};
    if (!en[0] && !en[1]) {
        for (int y = first; y < kPictureHeight; y += step) std::fill_n(out + size_t(y) * pitch, kPictureWidth, 0xFF000000u);
        return;
    }
    const bool fieldMode = FieldMode(r.smode2);
    const uint32_t bg = uint32_t(Bits(r.bgcolor, 0, 24));
    const uint32_t alp = uint32_t(Bits(r.pmode, 8, 8));
    const bool mmod = Bits(r.pmode, 5, 1);
    int w[2], h[2];
    for (int c = 0; c < 2; ++c) {
        const uint64_t d = r.display[c];
        if (d == 0) {
            w[c] = kPictureWidth;
            h[c] = kPictureHeight;
            continue;
        }
        w[c] = int(Bits(d, 32, 12) + 1) / int(Bits(d, 23, 4) + 1);
        h[c] = int(Bits(d, 44, 11) + 1);
        // A field-mode buffer line covers two picture lines, even when DH counts an odd number.
        if (fieldMode) h[c] = (h[c] + 1) & ~1;
    }
    const AddressTable* t[2] = {en[0] ? &TableFor(r.dispfb[0], fieldMode) : nullptr,
                                en[1] ? &TableFor(r.dispfb[1], fieldMode) : nullptr};
    const uint8_t* mem = s.mem.data();
    for (int y = first; y < kPictureHeight; y += step) {
        uint32_t* row = out + size_t(y) * pitch;
        const size_t at = size_t(y) * kPictureWidth;
        const int w0 = en[0] && y < h[0] ? std::min(w[0], kPictureWidth) : 0;
        const int w1 = en[1] && y < h[1] ? std::min(w[1], kPictureWidth) : 0;
        // The rows the game shows: one circuit alone, or both over the whole width at a fixed alpha.
        if (w0 == 0 && w1 == kPictureWidth) {
            const AddressTable& b = *t[1];
            for (int x = 0; x < kPictureWidth; ++x) row[x] = Opaque(BufferColour(mem, b.psm, b.address[at + x]));
            continue;
        }
        if (w0 == kPictureWidth && w1 == kPictureWidth && mmod) {
            const AddressTable &a = *t[0], &b = *t[1];
            for (int x = 0; x < kPictureWidth; ++x)
                row[x] = Opaque(Blend(BufferColour(mem, a.psm, a.address[at + x]), BufferColour(mem, b.psm, b.address[at + x]), alp));
            continue;
        }
        for (int x = 0; x < kPictureWidth; ++x) {
            const bool in1 = x < w1;
            const uint32_t under = in1 ? BufferColour(mem, t[1]->psm, t[1]->address[at + x]) : bg;
            uint32_t colour = under;
            if (x < w0) {
                const uint32_t top = BufferColour(mem, t[0]->psm, t[0]->address[at + x]);
                colour = Blend(top, under, mmod ? alp : std::min<uint32_t>(255, (top >> 24) * 2));
            } else if (!in1) {
                colour = 0;
            }
            row[x] = Opaque(colour);
        }
    }
}

} // namespace

void FieldScanned(bool odd) {
    if (!gState) return; // no GS in use: nothing on show
    GsState& s = *gState;
    const ScannedField now = Current(s);
    ScannedField& field = s.scanned[odd ? 1 : 0];
    if (field == now) return;
    field = now;
    ++s.displayChanges;
}

void ComposeDisplayedPicture(uint32_t* out, int pitch) {
    JoinDrawing(State());
    const GsState& s = State();
    const ScannedField now = Current(s);
    // A field-mode picture is woven from both fields once each has been scanned in field mode;
    // before that (the first field after a change of mode), and in frame mode, whose buffer holds
    // every line, the registers as they stand show it.
    const ScannedField& even = s.scanned[0];
    const ScannedField& odd = s.scanned[1];
    if (FieldMode(now.smode2) && even.valid && odd.valid && FieldMode(even.smode2) && FieldMode(odd.smode2)) {
        ComposeRows(s, even, out, pitch, 0, 2);
        ComposeRows(s, odd, out, pitch, 1, 2);
        return;
    }
    ComposeRows(s, now, out, pitch, 0, 1);
}

Picture DisplayedPicture() {
    Picture p;
    p.rgba.resize(size_t(p.width) * p.height);
    ComposeDisplayedPicture(p.rgba.data(), p.width);
    return p;
}

} // namespace hw::gs
