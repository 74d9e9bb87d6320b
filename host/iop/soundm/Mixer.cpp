// The mixer: every sounding voice decodes its sample as it goes, steps through it at its rate
// times its pitch (16.16 fixed point, linear interpolation between two decoded samples), and adds
// itself to the left and right sums at its level and its buses' volumes; all integer arithmetic,
// so the mix is the same on every run and every machine.
#include <algorithm>

#include "SoundModule.h"
#include "hw/clock.h"

namespace hw::sound::detail {
namespace {

constexpr size_t kChunk = 480; // 10 ms
constexpr uint64_t kNsPerSecond = 1000000000ull;
// Pitch words above 64 times the sample's rate are played at 64 times.
constexpr uint32_t kHighestPitch = 64 * 4096;

int16_t Next(Voice& v) {
    uint8_t nibble = static_cast<uint8_t>((v.data[v.decoded / 2] >> (v.decoded & 1 ? 4 : 0)) & 15);
    ++v.decoded;
    return adpcm::Decode(v.state, nibble);
}

// Back to sample 0 with the decoder's starting state.
void Rewind(Voice& v) {
    v.state = adpcm::State{};
    v.decoded = 0;
    v.index = 0;
    v.current = Next(v);
    v.next = v.count > 1 ? Next(v) : v.current;
}

// Moves current/next up to the integer part of the position; a one-shot that runs off its end
// stops, a loop goes round.
void Advance(Voice& v) {
    uint64_t target = v.position >> 16;
    while (v.index < target) {
        if (v.index + 1 >= v.count) {
            if (!v.loop) {
                v.sounding = false;
                return;
            }
            v.position -= uint64_t{v.count} << 16;
            target -= v.count;
            Rewind(v);
            continue;
        }
        ++v.index;
        v.current = v.next;
        v.next = v.index + 1 < v.count ? Next(v) : v.current;
    }
}

int Signed(int level) { return level < 0x4000 ? level : level - 0x8000; }

// The reverb's delay in frames for each mode (rooms to pipes); unknown modes take the room's.
size_t ReverbDelay(int mode) {
    switch (mode) {
    case 2: return 2880;
    case 3: return 3840;
    case 4: return 4800;
    case 5: return 7200;
    case 6: return 12000;
    case 9: return 960;
    default: return 1920;
    }
}

void MixChunk(int16_t* out, size_t n) {
    Module& m = M();
    int32_t left[kChunk] = {}, right[kChunk] = {}, send[kChunk] = {};
    bool anySend = false;
    for (Voice& v : m.voices) {
        if (v.id == -1 || !v.sounding || v.paused || m.held) continue;
        int scale = 4096;
        for (int b = 0; b < 4; ++b)
            if (v.flags & BusBit(b)) scale = scale * m.bus[b] >> 12;
        const int gl = Signed(v.levelLeft) * scale >> 12;
        const int gr = Signed(v.levelRight) * scale >> 12;
        const bool toReverb = (v.flags & kFlagReverb) != 0;
        const int gs = (std::abs(gl) + std::abs(gr)) >> 1;
        anySend |= toReverb;
        const uint64_t step = uint64_t{v.freq} * std::min(v.pitch, kHighestPitch) * 65536 / (4096ull * kRate);
        for (size_t i = 0; i < n && v.sounding; ++i) {
            const int frac = static_cast<int>(v.position & 0xFFFF);
            const int s = v.current + static_cast<int>(int64_t{v.next - v.current} * frac >> 16);
            left[i] += s * gl >> 14;
            right[i] += s * gr >> 14;
            if (toReverb) send[i] += s * gs >> 14;
            v.position += step;
            Advance(v);
        }
    }
    ReverbLine& r = m.reverb;
    if (r.on || anySend) {
        if (r.delay.empty()) r.delay.assign(kRate, 0);
        const size_t d = ReverbDelay(r.mode);
        for (size_t i = 0; i < n; ++i) {
            const int32_t wet = r.delay[(r.at + r.delay.size() - d) % r.delay.size()];
            r.delay[r.at] = (r.on ? send[i] : 0) + wet / 2;
            r.at = (r.at + 1) % r.delay.size();
            if (!r.on) continue;
            const int32_t heard = static_cast<int32_t>(int64_t{wet} * r.depth >> 15);
            left[i] += heard;
            right[i] += heard;
        }
    }
    for (size_t i = 0; i < n && !m.stream.empty(); ++i) {
        left[i] += m.stream.front();
        m.stream.pop_front();
        right[i] += m.stream.front();
        m.stream.pop_front();
    }
    for (size_t i = 0; i < n; ++i) {
        out[2 * i] = static_cast<int16_t>(std::clamp(left[i], -32768, 32767));
        out[2 * i + 1] = static_cast<int16_t>(std::clamp(right[i], -32768, 32767));
    }
}

uint64_t FramesAt(uint64_t ns) { return ns / kNsPerSecond * kRate + ns % kNsPerSecond * kRate / kNsPerSecond; }

} // namespace

void StartVoice(Voice& v, const SampleBank& bank, int bankIndex, int sample) {
    v.bank = bankIndex;
    v.sample = sample;
    v.sounding = false;
    const uint32_t adjust = v.adjust;
    v.adjust = 0;
    // An empty slot, a sample the bank does not have, whose data has not all come or which has
    // no rate to step at: silence.
    if (!bank.loaded || sample < 0 || sample >= static_cast<int>(bank.samples.size())) return;
    const Sample& s = bank.samples[sample];
    if (s.size == 0 || s.freq == 0 || uint64_t{s.offs} + s.size > bank.data.size()) return;
    v.data = bank.data.data() + s.offs;
    v.count = 2 * s.size;
    v.loop = s.loop;
    v.freq = s.freq;
    v.sounding = true;
    Rewind(v);
    v.position = uint64_t{v.loop ? adjust % v.count : adjust} << 16;
    Advance(v);
}

void SilenceBank(int bank) {
    for (Voice& v : M().voices)
        if (v.bank == bank) {
            v.sounding = false;
            v.data = nullptr;
        }
}

void ResetVoices() {
    for (Voice& v : M().voices) v = Voice{};
}

} // namespace hw::sound::detail

namespace hw::sound {

using detail::M;

void SetSink(Sink sink) { M().sink = std::move(sink); }

void MixUntilNow() {
    detail::Module& m = M();
    const uint64_t now = hw::NowNs();
    if (now < m.originNs) {
        // The clock was set back (a test's fresh console): a fresh time line.
        m.originNs = now;
        m.mixed = 0;
        return;
    }
    const uint64_t target = detail::FramesAt(now - m.originNs);
    int16_t buffer[2 * detail::kChunk];
    while (m.mixed < target) {
        const size_t n = static_cast<size_t>(std::min<uint64_t>(detail::kChunk, target - m.mixed));
        detail::MixChunk(buffer, n);
        if (m.sink) m.sink(buffer, n);
        m.mixed += n;
    }
}

uint64_t FramesMixed() { return M().mixed; }

size_t QueueStream(const int16_t* frames, size_t count) {
    std::deque<int16_t>& q = M().stream;
    const size_t room = kStreamFrames - q.size() / 2;
    const size_t n = frames ? std::min(count, room) : 0;
    q.insert(q.end(), frames, frames + 2 * n);
    return n;
}

size_t StreamQueued() { return M().stream.size() / 2; }

void ClearStream() { M().stream.clear(); }

} // namespace hw::sound
