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

#include "GsDisplayRows.h"
#include "GsMemory.h"
#include "GsState.h"
#include "GsThreads.h"
#include "hw/gs.h"

namespace hw::gs {
namespace {

using namespace detail;

// Where each picture pixel of one circuit lies in local memory, for one buffer setting. In the
// frame formats a pixel's address is a row's part plus a column's (the rasteriser's surface
// tables), so a setting keeps one of each per picture row and column, a few kilobytes; a
// format without such tables keeps every pixel's address.
struct AddressTable {
    uint64_t dispfb = ~uint64_t(0);
    bool fieldMode = false;
    uint64_t lastUse = 0;
    uint32_t psm = 0;
    bool split = false;
    std::array<uint32_t, kPictureHeight> row{};
    std::array<uint32_t, kPictureWidth> column{};
    std::vector<uint32_t> address; // kPictureWidth x kPictureHeight byte addresses, unless split
    uint32_t At(int y, int x) const {
        return split ? (row[size_t(y)] + column[size_t(x)]) & (gslayout::kLocalMemoryBytes - 1)
                     : address[size_t(y) * kPictureWidth + size_t(x)];
    }
};

// Two circuits, two buffers each, for each of the two fields.
std::array<AddressTable, 8>& Tables() {
    static std::array<AddressTable, 8> tables;
    return tables;
}

// The least recently used table makes way, never one the rows being composed hold.
const AddressTable& TableFor(uint8_t* mem, uint64_t dispfb, bool fieldMode) {
    static uint64_t uses = 0;
    ++uses;
    for (AddressTable& t : Tables())
        if (t.dispfb == dispfb && t.fieldMode == fieldMode && t.lastUse != 0) {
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
    const Surface surface = MakeSurface(mem, t.psm, fbp, fbw);
    t.split = surface.xo != nullptr;
    const auto sourceRow = [&](int y) { return ((fieldMode ? uint32_t(y >> 1) : uint32_t(y)) + dby) & 2047; };
    if (t.split) {
        std::vector<uint32_t>().swap(t.address);
        for (int y = 0; y < kPictureHeight; ++y) t.row[size_t(y)] = surface.Row(sourceRow(y));
        for (int x = 0; x < kPictureWidth; ++x) t.column[size_t(x)] = surface.xo[(uint32_t(x) + dbx) & 2047];
        return t;
    }
    t.address.resize(size_t(kPictureWidth) * kPictureHeight);
    for (int y = 0; y < kPictureHeight; ++y)
        for (int x = 0; x < kPictureWidth; ++x)
            t.address[size_t(y) * kPictureWidth + x] =
                gslayout::PixelAddress(t.psm, (uint32_t(x) + dbx) & 2047, sourceRow(y), fbp, fbw);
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

// Buffers the rows compose several pixels at a time.
bool WordRows(const AddressTable& t) { return t.split && (t.psm == gslayout::PSMCT32 || t.psm == gslayout::PSMCT24); }

// One field's registers as the rows need them: which circuits are on, their sizes and tables.
struct Circuits {
    bool en[2] = {false, false};
    bool mmod = false;
    uint32_t bg = 0, alp = 0;
    int w[2] = {0, 0}, h[2] = {0, 0};
    const AddressTable* t[2] = {nullptr, nullptr};
};

Circuits Prepare(uint8_t* mem, const ScannedField& r) {
    Circuits c;
    c.en[0] = Bits(r.pmode, 0, 1) != 0;
    c.en[1] = Bits(r.pmode, 1, 1) != 0;
    if (!c.en[0] && !c.en[1]) return c;
    const bool fieldMode = FieldMode(r.smode2);
    c.bg = uint32_t(Bits(r.bgcolor, 0, 24));
    c.alp = uint32_t(Bits(r.pmode, 8, 8));
    c.mmod = Bits(r.pmode, 5, 1);
    for (int i = 0; i < 2; ++i) {
        const uint64_t d = r.display[i];
        if (d == 0) {
            c.w[i] = kPictureWidth;
            c.h[i] = kPictureHeight;
        } else {
            c.w[i] = int(Bits(d, 32, 12) + 1) / int(Bits(d, 23, 4) + 1);
            // DH counts the picture's lines, in field mode too: an odd count leaves the odd field
            // its last buffer line short (the game's 511 lines end with the even field's row 510,
            // so its odd field, read one buffer line lower, never shows the row below its copy).
            c.h[i] = int(Bits(d, 44, 11) + 1);
        }
        if (c.en[i]) c.t[i] = &TableFor(mem, r.dispfb[i], fieldMode);
    }
    return c;
}

// Picture row y of the circuits' merge, kPictureWidth pixels.
void ComposeRow(const uint8_t* mem, const Circuits& c, int y, uint32_t* row, bool bgra) {
    if (!c.en[0] && !c.en[1]) {
        std::fill_n(row, kPictureWidth, 0xFF000000u);
        return;
    }
    const int w0 = c.en[0] && y < c.h[0] ? std::min(c.w[0], kPictureWidth) : 0;
    const int w1 = c.en[1] && y < c.h[1] ? std::min(c.w[1], kPictureWidth) : 0;
    // The rows the game shows: one circuit alone, or both over the whole width at a fixed alpha.
    const bool rows = !gComposePixelByPixel;
    if (rows && w0 == 0 && w1 == kPictureWidth && WordRows(*c.t[1])) {
        const AddressTable& b = *c.t[1];
        ShowRow32(mem, b.row[size_t(y)], b.column.data(), row, kPictureWidth, bgra);
        return;
    }
    if (rows && w0 == kPictureWidth && w1 == kPictureWidth && c.mmod && WordRows(*c.t[0]) && WordRows(*c.t[1])) {
        const AddressTable &a = *c.t[0], &b = *c.t[1];
        if (c.alp >= 255) ShowRow32(mem, a.row[size_t(y)], a.column.data(), row, kPictureWidth, bgra);
        else if (c.alp == 0) ShowRow32(mem, b.row[size_t(y)], b.column.data(), row, kPictureWidth, bgra);
        else
            BlendRow32(mem, {a.row[size_t(y)], a.column.data()}, {b.row[size_t(y)], b.column.data()}, c.alp, row,
                       kPictureWidth, bgra);
        return;
    }
    for (int x = 0; x < kPictureWidth; ++x) {
        const bool in1 = x < w1;
        const uint32_t under = in1 ? BufferColour(mem, c.t[1]->psm, c.t[1]->At(y, x)) : c.bg;
        uint32_t colour = under;
        if (x < w0) {
            const uint32_t top = BufferColour(mem, c.t[0]->psm, c.t[0]->At(y, x));
            colour = Blend(top, under, c.mmod ? c.alp : std::min<uint32_t>(255, (top >> 24) * 2));
        } else if (!in1) {
            colour = 0;
        }
        row[x] = bgra ? SwapRedBlue(Opaque(colour)) : Opaque(colour);
    }
}

// Where the player put the picture (the options' screen position), in picture pixels.
struct Offset {
    int x = 0, y = 0;
};
Offset& PictureOffsetNow() {
    static Offset o;
    return o;
}

} // namespace

void FieldScanned(bool odd) {
    if (!gState) return; // no GS in use: nothing on show
    GsState& s = *gState;
    DrawingFieldPassed(s);
    const ScannedField now = Current(s);
    ScannedField& field = s.scanned[odd ? 1 : 0];
    if (field == now) return;
    field = now;
    ++s.displayChanges;
}

void SetPictureOffset(int x, int y) {
    Offset& o = PictureOffsetNow();
    if (o.x == x && o.y == y) return;
    o = {x, y};
    ++State().displayChanges;
}

void PictureOffset(int* x, int* y) {
    if (x) *x = PictureOffsetNow().x;
    if (y) *y = PictureOffsetNow().y;
}

void ComposeDisplayedPicture(uint32_t* out, int pitch, PixelOrder order) {
    JoinDrawing(State());
    const GsState& s = State();
    const bool bgra = order == PixelOrder::Bgra;
    const ScannedField now = Current(s);
    // A field-mode picture is woven from both fields once each has been scanned in field mode;
    // before that (the first field after a change of mode), and in frame mode, whose buffer holds
    // every line, the registers as they stand show it.
    const ScannedField& even = s.scanned[0];
    const ScannedField& odd = s.scanned[1];
    const bool woven = FieldMode(now.smode2) && even.valid && odd.valid && FieldMode(even.smode2) && FieldMode(odd.smode2);
    uint8_t* mem = State().mem.data();
    Circuits fields[2];
    fields[0] = Prepare(mem, woven ? even : now);
    fields[1] = woven ? Prepare(mem, odd) : fields[0];
    // The picture moved by the offset shows black where it uncovers the screen; a buffer row keeps
    // its field, so an odd move shows the other field's rows on each line.
    const Offset o = PictureOffsetNow();
    const int dx = std::clamp(o.x, -kPictureWidth, kPictureWidth);
    const int from = std::max(0, dx), to = std::min(kPictureWidth, kPictureWidth + dx); // columns shown
    std::array<uint32_t, kPictureWidth> moved;
    for (int y = 0; y < kPictureHeight; ++y) {
        uint32_t* row = out + size_t(y) * pitch;
        const int sy = y - o.y;
        if (sy < 0 || sy >= kPictureHeight || from >= to) {
            std::fill_n(row, kPictureWidth, 0xFF000000u);
            continue;
        }
        if (dx == 0) {
            ComposeRow(mem, fields[sy & 1], sy, row, bgra);
            continue;
        }
        ComposeRow(mem, fields[sy & 1], sy, moved.data(), bgra);
        std::fill_n(row, from, 0xFF000000u);
        std::copy(moved.begin() + (from - dx), moved.begin() + (to - dx), row + from);
        std::fill(row + to, row + kPictureWidth, 0xFF000000u);
    }
}

Picture DisplayedPicture() {
    Picture p;
    p.rgba.resize(size_t(p.width) * p.height);
    ComposeDisplayedPicture(p.rgba.data(), p.width);
    return p;
}

} // namespace hw::gs
