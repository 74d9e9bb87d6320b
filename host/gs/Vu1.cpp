// Vector unit 1: data memory, the routine table by code address, and XGKICK to GIF path 1.
#include "hw/gs.h"
#include "hw/vu1.h"

#include <cstring>
#include <utility>
#include <vector>

namespace hw::vu1 {
namespace {

// Both memories get their full size here and are not resized in this file, so the pointers from
// DataMemory and MicroMemory stay good.
struct Vu1 {
    std::vector<Quadword> data = std::vector<Quadword>(kDataQuadwords);
    std::vector<uint8_t> micro = std::vector<uint8_t>(kMicroBytes);
    // A handful of routines, called for every model: a short list searched in order beats a tree.
    std::vector<std::pair<uint32_t, Routine>> routines;
    uint32_t continueAddress = 0;
    bool haveContinue = false;
    uint32_t calls = 0, unknown = 0;
};

Vu1& V() {
    static Vu1 v;
    return v;
}

// The result points into the vector, so adding or erasing a routine can invalidate it.
std::pair<uint32_t, Routine>* Find(Vu1& v, uint32_t address) {
    for (auto& r : v.routines)
        if (r.first == address) return &r;
    return nullptr;
}

} // namespace

Quadword* DataMemory() { return V().data.data(); }
uint8_t* MicroMemory() { return V().micro.data(); }

// A null routine removes the entry, or does nothing if the address has none; a second registration
// replaces the first, which keeps addresses unique.
void RegisterRoutine(uint32_t address, Routine routine) {
    Vu1& v = V();
    std::pair<uint32_t, Routine>* r = Find(v, address);
    if (routine && r) r->second = routine;
    else if (routine) v.routines.emplace_back(address, routine);
    else if (r) v.routines.erase(v.routines.begin() + (r - v.routines.data()));
}

void SetContinueAddress(uint32_t address) {
    V().continueAddress = address;
    V().haveContinue = true;
}

void Start(uint32_t address, bool continued, uint32_t top, uint32_t itop) {
    Vu1& v = V();
    if (continued) {
        if (!v.haveContinue) {
            ++v.unknown;
            return;
        }
        address = v.continueAddress;
    }
    const std::pair<uint32_t, Routine>* it = Find(v, address);
    if (!it) {
        ++v.unknown;
        return;
    }
    ++v.calls;
    // Stored before the routine runs, so a SetContinueAddress made inside it wins. Otherwise the
    // next continued start calls the same routine again.
    v.continueAddress = address;
    v.haveContinue = true;
    it->second(Call{address, continued, top, itop});
}

void XgKick(uint32_t qwAddress) {
    Vu1& v = V();
    uint32_t a = qwAddress % kDataQuadwords;
    // A packet can never be longer than the memory; the bound stops a packet without EOP.
    for (uint32_t guard = 0; guard < kDataQuadwords;) {
        const Quadword& tag = v.data[a];
        uint64_t lo;
        std::memcpy(&lo, &tag, 8);
        uint32_t nloop = uint32_t(lo & 0x7FFF);
        bool eop = (lo >> 15) & 1;
        uint32_t flg = uint32_t((lo >> 58) & 3);
        uint32_t nreg = uint32_t((lo >> 60) & 0xF);
        if (nreg == 0) nreg = 16;
        // Quadwords after the tag: with nloop 3 and nreg 5, flg 0 gives 15, flg 1 packs two
        // registers in each and rounds up to 8, and the others give 3.
        uint32_t n = flg == 0 ? nloop * nreg : flg == 1 ? (nloop * nreg + 1) / 2 : nloop;
        uint32_t total = std::min<uint32_t>(1 + n, kDataQuadwords);
        // Sent one at a time because a packet may run past the end of data memory and go on from
        // quadword 0.
        for (uint32_t k = 0; k < total; ++k) hw::gif::Send(1, &v.data[(a + k) % kDataQuadwords], 1);
        a = (a + total) % kDataQuadwords;
        // The tag itself counts, so even an nloop of 0 moves the loop forward.
        guard += total;
        if (eop) break;
    }
}

uint32_t UnknownCalls() { return V().unknown; }
uint32_t Calls() { return V().calls; }

// Registered routines and micro memory survive a reset; data memory is cleared in place.
void Reset() {
    Vu1& v = V();
    std::memset(v.data.data(), 0, v.data.size() * sizeof(Quadword));
    v.continueAddress = 0;
    v.haveContinue = false;
    v.calls = v.unknown = 0;
}

} // namespace hw::vu1
