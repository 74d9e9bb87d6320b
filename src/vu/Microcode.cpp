#include "vu/Microcode.h"

#include <cstring>

#include "hw/gs.h"
#include "hw/gsraster.h"
#include "hw/memory.h"
#include "hw/trace.h"
#include "vu/VuContract.h"
#include "vu/VuDraw.h"

namespace {

constexpr uint32_t kRunRoutines = 0x338, kDummy = 0x408;

uint32_t* Qw(uint32_t q) { return vu::Qw(q)->u; }

void kick(uint32_t q, uint32_t qwords) {
    // A kick never wraps past the end of data memory.
    if ((q & 1023) + qwords > hw::vu1::kDataQuadwords) qwords = hw::vu1::kDataQuadwords - (q & 1023);
    hw::gif::Send(1, Qw(q), qwords);
}

uint32_t gs_uPendingBlocks = 0;

// MSCNT of a batch's routine packet: the geometry is not there yet; the next MSCNT (at the end
// of the batch's geometry) runs the drawing routines.
void vuDummy(const hw::vu1::Call&) { hw::vu1::SetContinueAddress(kRunRoutines); }

using DrawingRoutine = void (*)(uint32_t block, uint32_t top);

DrawingRoutine drawingRoutine(uint32_t routine) {
    switch (routine) {
    case 6: return vuRoutine6;
    case 8: return vuRoutine8;
    case 10: return vuRoutine10;
    case 12: return vuRoutine12;
    case 14: return vuRoutine14;
    case 24: return vuRoutine24;
    case 18: return vuRoutine18;
    case 20: return vuRoutine20;
    default: return nullptr;
    }
}

// The MSCNT at the end of each geometry batch: every drawing block of the instance area draws
// the batch at TOP, in the order the blocks were laid out.
void vuRunRoutines(const hw::vu1::Call& call) {
    // Their strips only draw: without drawing (kestrava --no-draw) the batch is passed over.
    if (!hw::gs::Rasterising()) return hw::vu1::SetContinueAddress(kRunRoutines);
    uint32_t block = vu::kInstanceData;
    vu::SetMorph(-1.0f);
    vu::SetPalette(0);
    for (uint32_t i = 0; i < call.itop && block < vu::kInstanceData + vu::kMaxInstanceQwords; ++i) {
        const uint32_t* header = Qw(block);
        uint32_t size = header[3];
        if (size == 0) break;
        // Preprocess 2 morphs the positions the next drawing block reads.
        if ((header[0] & vu::kVuRoutineMask) == 2) vu::SetMorph(vu::QwF(block + 1)[0]);
        // Preprocess 4 poses the vertices of the next drawing block by its joint matrices.
        if ((header[0] & vu::kVuRoutineMask) == 4) vu::SetPalette(block);
        // A context switch or restore takes effect here, between the drawing blocks around it:
        // the preprocessor saw every block of the batch before any was drawn.
        if ((header[0] & vu::kVuRoutineMask) == 22) vuRoutine22(block);
        if (DrawingRoutine draw = drawingRoutine(header[0] & vu::kVuRoutineMask)) draw(block, call.top);
        block += size;
    }
    hw::vu1::SetContinueAddress(kRunRoutines);
}

} // namespace

uint32_t vuPendingDrawingBlocks() { return gs_uPendingBlocks; }

void vuGlobalPreprocessor(const hw::vu1::Call&) {
    // The frame's data is already in place at 0-47: its lights are kept for the context
    // restores, and the restore packet sets the drawing state.
    std::memcpy(Qw(vu::kFrameLights), Qw(vu::kAmbient), 2 * 16);
    kick(vu::kRestoreData, 16);
}

void vuRoutine0(uint32_t block) {
    uint32_t size = Qw(block)[3];
    if (size > 3) kick(block + 3, size - 3);
}

void vuRoutine22(uint32_t block) {
    const uint32_t* header = Qw(block);
    uint32_t dest = header[1], size = header[3];
    uint32_t n = Qw(block + 1)[0];
    if (n + 2 > size || dest + n > vu::kRestoreData) {
        hw::trace::Record("vu: bad context block");
        return;
    }
    std::memmove(Qw(dest), Qw(block + 2), 16 * n);
    // The tint's ambient comes in 0-128 units; the routines light with 0-1.
    if (dest == vu::kTintDestination && n >= 1)
        for (float& f : vu::Qw(vu::kAmbient)->f) f /= vu::kTintAmbientUnit;
    if (size > n + 2) kick(block + 2 + n, size - n - 2);
    // A restore of the camera record also puts back the frame's lights, which a tint changed,
    // and the frame's drawing state.
    if (dest == 0 && n == vu::kContextRestorerQwords) {
        std::memcpy(Qw(vu::kAmbient), Qw(vu::kFrameLights), 2 * 16);
        kick(vu::kRestoreData, 16);
    }
}

namespace {

// Whether a batch's blocks include a drawing block: its geometry then ends in an MSCNT that runs
// vuRunRoutines, which applies the context blocks in order with the drawing.
bool batchDraws(uint32_t itop) {
    uint32_t block = vu::kInstanceData;
    for (uint32_t i = 0; i < itop && block < vu::kInstanceData + vu::kMaxInstanceQwords; ++i) {
        const uint32_t* header = Qw(block);
        if (header[3] == 0) break;
        if (drawingRoutine(header[0] & vu::kVuRoutineMask)) return true;
        block += header[3];
    }
    return false;
}

} // namespace

void vuTransformPreprocessor(const hw::vu1::Call& call) {
    // A batch that only sets state (dummies, with or without a context) is applied here, as
    // there is no drawing for it to wait for.
    const bool draws = batchDraws(call.itop);
    uint32_t block = vu::kInstanceData;
    for (uint32_t i = 0; i < call.itop && block < vu::kInstanceData + vu::kMaxInstanceQwords; ++i) {
        const uint32_t* header = Qw(block);
        uint32_t routine = header[0] & vu::kVuRoutineMask, size = header[3];
        if (size == 0) break;
        switch (routine) {
        case 0: vuRoutine0(block); break;
        case 22:
            if (!draws) vuRoutine22(block);
            break;
        case 2:
        case 4: break; // preprocess data, read by the drawing routines
        default:
            // Drawn at the end of each geometry batch; a routine not written yet is counted.
            if (!drawingRoutine(routine)) ++gs_uPendingBlocks;
            break;
        }
        block += size;
    }
    hw::vu1::SetContinueAddress(kDummy);
}

void vuRegisterRoutines() {
    hw::vu1::RegisterRoutine(vu::kGlobalPreprocessor, vuGlobalPreprocessor);
    hw::vu1::RegisterRoutine(vu::kTransformPreprocessor, vuTransformPreprocessor);
    hw::vu1::RegisterRoutine(kRunRoutines, vuRunRoutines);
    hw::vu1::RegisterRoutine(kDummy, vuDummy);
}

const void* vuCodeImage() {
    static uint8_t* image = nullptr;
    static uint32_t* check = nullptr;
    if (image && check && *check == (kVuCodeImageQwords | 1u << 28)) return image;
    image = static_cast<uint8_t*>(hw::StaticAlloc(16 * (kVuCodeImageQwords + 2), 16, "VU1 code"));
    uint32_t* w = reinterpret_cast<uint32_t*>(image);
    check = w;
    w[0] = kVuCodeImageQwords | 1u << 28; // CNT
    uint32_t* p = w + 4;
    uint32_t dwordsLeft = vu::kCodeBytes / 8, address = 0;
    while (dwordsLeft) {
        uint32_t n = dwordsLeft > 256 ? 256 : dwordsLeft;
        *p++ = 0;                                                      // NOP: keeps the code 64-bit aligned
        *p++ = 0x4A000000u | (n == 256 ? 0 : n) << 16 | (address / 8); // MPG
        // The code itself: the routines are C++, so the words are zero.
        p += 2 * n;
        address += 8 * n;
        dwordsLeft -= n;
    }
    uint32_t* ret = w + 4 * (kVuCodeImageQwords + 1);
    ret[0] = 6u << 28; // RET
    return image;
}
