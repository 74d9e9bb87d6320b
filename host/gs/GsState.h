// The GS stand-in's state, shared by its register, drawing, transfer and display files.
#pragma once

#include "GsMemory.h"
#include "ZeroedPages.h"
#include "hw/gs.h"

#include <array>
#include <cstdint>
#include <vector>

namespace hw::gs::detail {

inline uint64_t Bits(uint64_t v, int lo, int n) { return (v >> lo) & ((uint64_t(1) << n) - 1); }

struct Vertex {
    int32_t x = 0, y = 0; // 1/16 pixel, window relative (offset already subtracted)
    uint32_t z = 0;
    uint32_t rgba = 0;
    uint8_t fog = 0;
    float s = 0, t = 0, q = 1;
    uint32_t u = 0, v = 0; // 1/16 texel
};

// Where a host-to-local transfer writes its next pixel: its buffer and rectangle, the place in
// it, and the bytes of a pixel split between two pieces of image data.
struct TransferCursor {
    int dir = -1; // -1 none, 0 host->local active
    uint32_t x = 0, y = 0;
    AnySurface target;
    uint32_t w = 0, h = 0, dx = 0, dy = 0;
    std::vector<uint8_t> pending;
};

struct Context {
    uint64_t tex0 = 0, tex1 = 0, tex2 = 0, clamp = 0, miptbp1 = 0, miptbp2 = 0;
    uint64_t xyoffset = 0, scissor = 0, alpha = 0, test = 0, fba = 0, frame = 0, zbuf = 0;
};

// Decoded texture level for sampling.
struct TexLevel {
    uint32_t tbp, tbw, w, h;
};

// A number no other drawing state or CLUT has had: primitives decode their registers again only
// when it changes, and the drawing threads copy the CLUT again.
uint64_t NewDrawVersion();

// Bytes after local memory that eight-lane texel reads may touch (a 32-bit read at the last byte)
// but never use.
constexpr uint32_t kLocalMemoryPadding = 64;

// The display circuits' registers as one field was scanned with them; valid once a field of that
// parity has been scanned.
struct ScannedField {
    bool valid = false;
    uint64_t pmode = 0, smode2 = 0, dispfb[2] = {0, 0}, display[2] = {0, 0}, bgcolor = 0;
    bool operator==(const ScannedField&) const = default;
};

struct GsState {
    std::vector<uint8_t, ZeroedPagesAllocator<uint8_t>> mem; // local memory, then the padding
    uint64_t drawVersion = NewDrawVersion();
    std::array<uint64_t, 256> regs{};
    Context ctx[2];
    uint64_t prim = 0, prmode = 0;
    bool prmodecont = true;
    uint32_t rgba = 0x80000000u;
    float q = 1.0f;
    float s = 0, t = 0;
    uint32_t u = 0, v = 0;
    uint8_t fog = 0;
    uint64_t texa = 0, fogcol = 0, colclamp = 1, pabe = 0, dthe = 0, scanmsk = 0;
    // CLUT buffer: 512 halfword entries; a 32-bit entry i keeps its low half at i, its high half
    // at i + 256 (so 16- and 32-bit CLUTs share the same space as on the console).
    std::array<uint16_t, 512> clut{};
    uint64_t clutVersion = NewDrawVersion(); // changes whenever clut does
    uint32_t cbp0 = 0, cbp1 = 0;

    Vertex queue[3];
    int queued = 0;
    int fanFirst = 0;

    // Transfers.
    uint64_t bitbltbuf = 0, trxpos = 0, trxreg = 0;
    TransferCursor trx;
    bool trxQueued = false; // the active host->local transfer goes to the drawing threads' queue
    std::vector<uint8_t> readback;
    size_t readbackPos = 0;

    // Privileged.
    uint64_t pmode = 0, smode2 = 0, dispfb[2] = {0, 0}, display[2] = {0, 0}, bgcolor = 0;
    // The display registers each field (even, odd) was last scanned with (GsDisplay.cpp).
    ScannedField scanned[2];
    uint64_t imr = 0, busdir = 0;
    bool finish = false, signal = false;
    uint64_t pixelsWritten = 0;
    // What the displayed picture is made of changes only with these (GsDisplay.cpp).
    uint64_t transfersStarted = 0, displayChanges = 0;
};

// The one state, made on its first use; State() is called for every register write, so it is
// inlined to a pointer read once the state exists.
GsState& MakeState();
inline GsState* gState = nullptr;
inline GsState& State() { return gState ? *gState : MakeState(); }

// Drawing (GsDraw.cpp).
void DrawKick(GsState& s);  // the queue is full for the current primitive: draw it
void LoadClut(GsState& s, uint64_t tex0);

// Transfers (Gs.cpp): a piece of host-to-local image data in pixels of `bits`, written at the
// cursor (write), or only moving it on.
void WriteImageBytes(TransferCursor& c, uint32_t bits, const uint8_t* data, size_t bytes, bool write);

} // namespace hw::gs::detail
