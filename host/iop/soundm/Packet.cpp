// The frame packet: {bytes used, command count, commands}. A packet is checked whole before any
// of it is carried out, so a malformed one changes nothing: bytes used outside 8 .. 8,192 or
// beyond what was sent, a command whose size is under 4, not a multiple of 4 or runs past the
// bytes used, a known command with the wrong size, or a count that disagrees with the commands.
// Unknown command numbers are skipped by their size.
#include <algorithm>
#include <cstring>

#include "SoundModule.h"
#include "hw/clock.h"

namespace hw::sound::detail {
namespace {

constexpr int kHalfBytes = 8192;

uint32_t WordAt(const uint8_t* p) {
    uint32_t w;
    std::memcpy(&w, p, 4);
    return w;
}

// The size of each known command number (0x00 .. 0x10), as its word carries it.
constexpr uint8_t kSizes[] = {4, 12, 8, 16, 8, 12, 8, 8, 12, 12, 12, 16, 12, 12, 4, 4, 16};

bool WellFormed(const uint8_t* p, int size, uint32_t& used) {
    if (!p || size < 8) return false;
    used = WordAt(p);
    if (used < 8 || used > kHalfBytes || used > static_cast<uint32_t>(size)) return false;
    uint32_t at = 8, commands = 0;
    while (at < used) {
        if (used - at < 4) return false;
        uint32_t word = WordAt(p + at);
        uint32_t bytes = word & 0xFF, number = word >> 8;
        if (bytes < 4 || (bytes & 3) || bytes > used - at) return false;
        if (number < std::size(kSizes) && bytes != kSizes[number]) return false;
        at += bytes;
        ++commands;
    }
    return commands == WordAt(p + 4);
}

Voice* Find(int id) {
    if (id == -1) return nullptr;
    for (Voice& v : M().voices)
        if (v.id == id) return &v;
    return nullptr;
}

int Level(int32_t word) { return std::clamp(word, 0, 0x7FFF); }

void Register(int id, int priority) {
    if (id == -1) return;
    Voice* v = Find(id);
    if (!v) {
        for (Voice& free : M().voices)
            if (free.id == -1) {
                v = &free;
                break;
            }
    }
    if (!v) return; // all 48 voices are taken: the driver keeps the same count
    *v = Voice{};
    v->id = id;
    v->priority = priority;
}

void Carry(uint32_t word, const int32_t* a) {
    Module& m = M();
    Voice* v = nullptr;
    switch (word) {
    case kReg: Register(a[0], a[1]); return;
    case kBusVol:
        if (a[0] >= 0 && a[0] < 4) m.bus[a[0]] = std::clamp(a[1], 0, 4096);
        return;
    case kReverbSet: m.reverb.on = a[0] != 0; return;
    case kReverbMode:
        m.reverb.mode = a[0];
        m.reverb.depth = std::clamp(a[1], 0, 0x7FFF);
        if (a[2]) std::fill(m.reverb.delay.begin(), m.reverb.delay.end(), 0);
        return;
    case kPush: m.held = true; return;
    case kPop: m.held = false; return;
    default: break;
    }
    if (!(v = Find(a[0]))) return;
    switch (word) {
    case kUnreg: *v = Voice{}; break;
    case kPlay: {
        v->sounding = false;
        if (a[1] >= 0 && a[1] < kBanks) StartVoice(*v, m.banks[a[1]], a[1], a[2]);
        break;
    }
    case kStop: v->sounding = false; break;
    case kPitch: v->pitch = static_cast<uint32_t>(std::max(a[1], 0)); break;
    case kPause: v->paused = true; break;
    case kResume: v->paused = false; break;
    case kFlags: v->flags = static_cast<uint32_t>(a[1]); break;
    case kAdjust: v->adjust = static_cast<uint32_t>(a[1]); break;
    case kVolMono: v->levelLeft = v->levelRight = Level(a[1]); break;
    case kVolStereo:
        v->levelLeft = Level(a[1]);
        v->levelRight = Level(a[2]);
        break;
    default: break;
    }
}

} // namespace

bool RunFramePacket(const uint8_t* p, int size) {
    Module& m = M();
    uint32_t used = 0;
    if (!WellFormed(p, size, used)) {
        ++m.refusedPackets;
        Complain("a malformed frame packet was refused");
        return false;
    }
    for (uint32_t at = 8; at < used;) {
        uint32_t word = WordAt(p + at);
        uint32_t bytes = word & 0xFF;
        int32_t args[6] = {};
        uint32_t n = std::min<uint32_t>(bytes / 4 - 1, 6);
        std::memcpy(args, p + at + 4, 4 * n);
        if ((word >> 8) < std::size(kSizes)) Carry(word, args);
        if (m.recording) m.log.push_back({hw::NowNs() , word, std::vector<int32_t>(args, args + n)});
        at += bytes;
    }
    return true;
}

} // namespace hw::sound::detail
