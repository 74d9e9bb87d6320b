// The sound module's state, shared by its server (Module.cpp), its packet interpreter
// (Packet.cpp) and its mixer (Mixer.cpp).
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "hw/adpcm.h"
#include "hw/sound.h"

namespace hw::sound::detail {

struct Sample {
    uint32_t offs = 0; // within the bank's sample data
    uint32_t size = 0; // bytes
    bool loop = false;
    uint16_t freq = 0;
};

struct SampleBank {
    bool loaded = false;
    bool awaitingSecondPart = false; // the first part was a whole 409,600 bytes
    std::vector<Sample> samples;
    std::vector<uint8_t> data;
};

struct Voice {
    int id = -1; // -1: free
    int priority = 0;
    uint32_t flags = 0;
    int levelLeft = 0x3FFF, levelRight = 0x3FFF;
    uint32_t pitch = 4096;
    uint32_t adjust = 0; // samples skipped at the next start
    bool paused = false;
    // What sounds: a sample of a bank, from its data. Cleared when the bank goes away.
    bool sounding = false;
    int bank = -1, sample = -1;
    const uint8_t* data = nullptr;
    uint32_t count = 0; // samples in it
    bool loop = false;
    uint32_t freq = 0;
    uint64_t position = 0; // 16.16 samples
    // The voice plays its sample as an endless run: silence before the start, the sample, then the
    // sample again for a loop or silence for a one-shot. `window` holds samples `index` - 1 to
    // `index` + 2 of that run, the four the mixer weighs; the decoder stands after sample
    // `decoded` - 1 of the data and goes round to 0 when it feeds a loop's next turn.
    adpcm::State state;
    uint32_t decoded = 0;
    uint32_t index = 0;
    std::array<int16_t, 4> window = {};
};

struct ReverbLine {
    int mode = 0, depth = 0;
    bool on = false;
    std::vector<int32_t> delay; // one second of mono send
    size_t at = 0;
};

// Interleaved frames still to be mixed in, oldest first, in a ring that holds the queue's whole
// bound: the mixer takes them a chunk at a time instead of one value at a time.
struct StreamRing {
    std::vector<int16_t> samples = std::vector<int16_t>(2 * kStreamFrames);
    size_t head = 0;   // the oldest frame
    size_t frames = 0; // frames queued
    void clear() { head = frames = 0; }
};

struct Module {
    std::array<SampleBank, kBanks> banks;
    std::array<Voice, kVoices> voices;
    std::array<int, 4> bus = {4096, 4096, 4096, 4096};
    ReverbLine reverb;
    bool held = false; // every voice held by CMD_SND_PUSH
    StreamRing stream;
    // The time line: frames mixed, and the virtual time of frame 0.
    uint64_t mixed = 0;
    uint64_t originNs = 0;
    Sink sink;
    bool recording = false;
    std::vector<Logged> log;
    int refusedPackets = 0, refusedUploads = 0;
    int version = kVersion;
};

Module& M();

// Mixer.cpp
void StartVoice(Voice& v, const SampleBank& bank, int bank_, int sample);
void SilenceBank(int bank);
void ResetVoices();
// Packet.cpp: false (nothing carried out) for a malformed packet.
bool RunFramePacket(const uint8_t* packet, int size);
// Says on stderr what was refused (the first few times in a run: a broken stream would flood it).
void Complain(const char* what);

} // namespace hw::sound::detail
