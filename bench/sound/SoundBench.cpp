// The sound's costs on the host: the module mixing 48 looping voices a 50 Hz frame at a time (its
// real-time factor: seconds of sound made per second of wall time), the driver's frame update with
// 48 positional channels that move every frame, the sound objects' update over 200 objects, and
// queueing commands into the frame packet.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "Sound/ee/Sound.h"
#include "SoundObj/SoundObj.h"
#include "System/Heap/Heap.h"
#include "hw/adpcm.h"
#include "hw/clock.h"
#include "hw/sound.h"
#include "sce/sif.h"

namespace {

constexpr uint64_t kFrameNs = 20000000;

void AdvanceFrame() {
    bool due = false;
    hw::ScheduleEvent(kFrameNs, [&] { due = true; });
    while (!due) hw::Idle();
}

// A fresh console whose sound module holds bank 0: a looping 1 kHz tone of a second at 24 kHz.
void FreshModule(sceSifClientData& client) {
    hw::ResetClock();
    hw::sif::Reset();
    sceSifBindRpc(&client, hw::sound::kServerId, 0);
    std::vector<int16_t> pcm(24000);
    for (size_t i = 0; i < pcm.size(); ++i) pcm[i] = static_cast<int16_t>(12000 * std::sin(2 * M_PI * 1000 * double(i) / 24000));
    const std::vector<uint8_t> data = hw::adpcm::EncodeAll(pcm.data(), pcm.size());
    uint8_t entry[16] = {};
    const uint32_t size = static_cast<uint32_t>(data.size()), freq = 24000;
    std::memcpy(entry + 4, &size, 4);
    entry[8] = 1;
    std::memcpy(entry + 10, &freq, 2);
    std::memcpy(hw::sif::IopMemory(0x100000, 16), entry, 16);
    std::memcpy(hw::sif::IopMemory(0x110000, data.size()), data.data(), data.size());
    uint32_t record[16] = {1, 0x100000, 16, 0x110000, size};
    uint32_t reply[16];
    sceSifCallRpc(&client, hw::sound::kRpcUpload, 0, record, 64, reply, 4, nullptr, nullptr);
}

void BM_Mix48VoicesPerFrame(benchmark::State& state) {
    sceSifClientData client = {};
    FreshModule(client);
    std::vector<uint32_t> packet{0, 0};
    for (uint32_t id = 1; id <= 48; ++id) {
        for (uint32_t w : {uint32_t(hw::sound::kReg), id, 1u, uint32_t(hw::sound::kVolStereo), id, 4000u, 3000u,
                           uint32_t(hw::sound::kPitch), id, 4096u + 37 * id, uint32_t(hw::sound::kPlay), id, 0u, 0u})
            packet.push_back(w);
        packet[1] += 4;
    }
    packet[0] = static_cast<uint32_t>(4 * packet.size());
    uint32_t reply[16];
    sceSifCallRpc(&client, hw::sound::kRpcFrame, 0, packet.data(), int(packet[0]), reply, 4, nullptr, nullptr);
    hw::sound::SetSink([](const int16_t* f, size_t n) { benchmark::DoNotOptimize(f[2 * n - 1]); });
    for (auto _ : state) {
        AdvanceFrame();
        hw::sound::MixUntilNow();
    }
    // Seconds of sound per second of wall time.
    state.counters["realtime_x"] = benchmark::Counter(0.02 * double(state.iterations()), benchmark::Counter::kIsRate);
    hw::sound::SetSink(nullptr);
    hw::sif::Reset();
}
BENCHMARK(BM_Mix48VoicesPerFrame)->Unit(benchmark::kMicrosecond);

// The driver up on a fresh console without a disc (no block files are opened).
Sound& Driver() {
    static Sound* s = [] {
        HeapInit();
        hw::ResetClock();
        hw::sif::Reset();
        auto* d = new Sound;
        d->init();
        return d;
    }();
    return *s;
}

void BM_SoundUpdate48MovingChannels(benchmark::State& state) {
    Sound& snd = Driver();
    static MAv3 listener(0.0f, 0.0f, 0.0f), listenerVel(0.0f, 0.0f, 0.0f);
    static std::vector<MAv3> pos(48, MAv3(0.0f, 0.0f, 0.0f)), vel(48, MAv3(0.0f, 0.0f, 0.0f));
    snd.camera_set_pos(&listener);
    snd.camera_set_vel(&listenerVel);
    for (int i = 0; i < 48; ++i) {
        const int id = snd.channel_reg(Sound::new_id(), 1);
        snd.channel_set_flags(id, static_cast<SoundFlag>(SF_POSITIONAL | SF_STEREO | SF_BUS2), SFO_RESET_ALL_SET);
        snd.channel_set_pos(id, &pos[i]);
        snd.channel_set_vel(id, &vel[i]);
        snd.channel_set_vol(id, 0.8f);
    }
    float t = 0.0f;
    for (auto _ : state) {
        t += 0.02f;
        for (int i = 0; i < 48; ++i) {
            const float a = t + 0.13f * float(i), r = 5.0f + float(i);
            pos[i] = MAv3(r * std::sin(a), 0.0f, r * std::cos(a));
            vel[i] = MAv3(r * std::cos(a), 0.0f, -r * std::sin(a));
        }
        snd.update();
        while (hw::sif::PendingCalls() > 0) hw::Idle();
    }
    for (Sound::ChannelData& c : Sound::cnl)
        if (c.id != -1) snd.channel_stop(c.id);
    snd.update();
    while (hw::sif::PendingCalls() > 0) hw::Idle();
    snd.camera_set_pos(nullptr);
    snd.camera_set_vel(nullptr);
}
BENCHMARK(BM_SoundUpdate48MovingChannels)->Unit(benchmark::kMicrosecond);

void BM_ListUpdate200Objects(benchmark::State& state) {
    Sound& snd = Driver();
    // The driver is up already: the objects share it without opening block files.
    SoundObjBase::sound = &snd;
    static SoundHack* hold = new SoundHack; // never ends the driver
    (void)hold;
    for (auto& s : Sound::smp[0]) s.time = -1;
    std::vector<SoundObj*> objects;
    for (int i = 0; i < 200; ++i) objects.push_back(new SoundObj(0, i % 24, i & 1, 1.0f, 0.5f));
    for (auto _ : state) {
        SoundObjBase::list_update();
        snd.update();
        while (hw::sif::PendingCalls() > 0) hw::Idle();
    }
    for (SoundObj* o : objects) delete o;
    snd.update();
    while (hw::sif::PendingCalls() > 0) hw::Idle();
}
BENCHMARK(BM_ListUpdate200Objects)->Unit(benchmark::kMicrosecond);

void BM_QueueCmd(benchmark::State& state) {
    Driver();
    int id = 0;
    for (auto _ : state) Sound::cmd_packet.queue_cmd(CMD_CNL_VOLS, ++id, 100, 200);
    Sound::cmd_packet.update();
    while (hw::sif::PendingCalls() > 0) hw::Idle();
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_QueueCmd);

} // namespace
BENCHMARK_MAIN();
