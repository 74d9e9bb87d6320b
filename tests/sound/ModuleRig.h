// The sound module reached as the game reaches it, through the remote-call layer, on a fresh
// console: banks staged in I/O-processor memory and uploaded, frame packets built word by word,
// virtual time moved on and the mix captured.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "hw/adpcm.h"
#include "hw/clock.h"
#include "hw/sound.h"
#include "sce/sif.h"

namespace kvtest {

struct RigSample {
    std::vector<int16_t> pcm;
    uint16_t freq = 24000;
    bool loop = false;
};

// A sine of hz at rate, amplitude as a fraction of full scale.
inline std::vector<int16_t> Sine(double hz, double seconds, int rate, double amplitude = 0.5) {
    std::vector<int16_t> out(static_cast<size_t>(seconds * rate));
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = static_cast<int16_t>(std::lround(amplitude * 32767 * std::sin(2 * M_PI * hz * double(i) / rate)));
    return out;
}

class ModuleRig {
public:
    ModuleRig() {
        hw::ResetClock();
        hw::sif::Reset();
        hw::sound::SetSink([this](const int16_t* f, size_t n) { mix.insert(mix.end(), f, f + 2 * n); });
        EXPECT_EQ(sceSifBindRpc(&client, hw::sound::kServerId, 0), 0);
        EXPECT_NE(client.serve, nullptr);
    }
    ~ModuleRig() { hw::sif::Reset(); }

    // A waiting call; the answer's first word.
    uint32_t Call(unsigned fno, const void* send, int ssize, int rsize = 4) {
        uint8_t reply[1024] = {};
        EXPECT_EQ(sceSifCallRpc(&client, fno, 0, const_cast<void*>(send), ssize, reply, rsize, nullptr, nullptr), 0);
        uint32_t w;
        std::memcpy(&w, reply, 4);
        return w;
    }

    // The table at 0x100000 and the data at 0x110000 of I/O-processor memory, and the record.
    struct Staged {
        std::vector<uint8_t> table, data;
        uint32_t record[16] = {};
    };
    static Staged Stage(const std::vector<RigSample>& samples) {
        Staged s;
        for (const RigSample& r : samples) {
            std::vector<uint8_t> enc = hw::adpcm::EncodeAll(r.pcm.data(), r.pcm.size());
            uint8_t e[12] = {};
            const uint32_t offs = static_cast<uint32_t>(s.data.size()), size = static_cast<uint32_t>(enc.size());
            std::memcpy(e, &offs, 4);
            std::memcpy(e + 4, &size, 4);
            e[8] = r.loop;
            std::memcpy(e + 10, &r.freq, 2);
            s.table.insert(s.table.end(), e, e + 12);
            s.data.insert(s.data.end(), enc.begin(), enc.end());
        }
        while (s.table.size() % 16) s.table.push_back(0);
        while (s.data.size() % 16) s.data.push_back(0);
        s.record[0] = static_cast<uint32_t>(samples.size());
        s.record[1] = 0x100000;
        s.record[2] = static_cast<uint32_t>(s.table.size());
        s.record[3] = 0x110000;
        s.record[4] = static_cast<uint32_t>(s.data.size());
        return s;
    }
    uint32_t Upload(int bank, const Staged& s) {
        if (!s.table.empty()) std::memcpy(hw::sif::IopMemory(0x100000, s.table.size()), s.table.data(), s.table.size());
        if (!s.data.empty()) std::memcpy(hw::sif::IopMemory(0x110000, s.data.size()), s.data.data(), s.data.size());
        return Call(hw::sound::kRpcUpload + bank, s.record, 64);
    }
    uint32_t Upload(int bank, const std::vector<RigSample>& samples) { return Upload(bank, Stage(samples)); }

    // A frame packet of these commands (each its word and arguments).
    static std::vector<uint32_t> Packet(const std::vector<std::vector<uint32_t>>& commands) {
        std::vector<uint32_t> p{0, static_cast<uint32_t>(commands.size())};
        for (const auto& c : commands) p.insert(p.end(), c.begin(), c.end());
        p[0] = static_cast<uint32_t>(4 * p.size());
        return p;
    }
    uint32_t Send(const std::vector<uint32_t>& packet) {
        return Call(hw::sound::kRpcFrame, packet.data(), static_cast<int>(4 * packet.size()));
    }
    uint32_t Frame(const std::vector<std::vector<uint32_t>>& commands) { return Send(Packet(commands)); }

    // Moves virtual time on and mixes up to it; the frames made since the last Take.
    void Advance(uint64_t ns) {
        bool due = false;
        hw::ScheduleEvent(ns, [&] { due = true; });
        while (!due) hw::Idle();
        hw::sound::MixUntilNow();
    }
    std::vector<int16_t> Take(uint64_t ns) {
        mix.clear();
        Advance(ns);
        return mix;
    }

    sceSifClientData client = {};
    std::vector<int16_t> mix; // interleaved left/right
};

// Sums and zero crossings of one channel (0 left, 1 right) of an interleaved mix.
struct Channel {
    double energy = 0;
    int crossings = 0;
    int peak = 0;
};
inline Channel Measure(const std::vector<int16_t>& mix, int side) {
    Channel c;
    for (size_t i = side; i < mix.size(); i += 2) {
        c.energy += double(mix[i]) * mix[i];
        c.peak = std::max(c.peak, std::abs(int(mix[i])));
        if (i >= 2 && (mix[i] < 0) != (mix[i - 2] < 0)) ++c.crossings;
    }
    return c;
}

} // namespace kvtest
