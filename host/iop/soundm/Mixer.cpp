// The mixer: every sounding voice decodes its sample as it goes, steps through it at its rate
// times its pitch (16.16 fixed point, linear interpolation between two decoded samples), and adds
// itself to the left and right sums at its level and its buses' volumes; all integer arithmetic,
// so the mix is the same on every run and every machine.
//
// A chunk is made voice by voice in two passes: the voice's interpolated samples (stepping and
// decoding, one sample after the other), then their sum into the sides at its gains, several
// samples at a time. Integer sums do not depend on their order, so the mix is the same as adding
// each voice's sample to the sides as it is made.
#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "SoundModule.h"
#include "hw/clock.h"

namespace hw::sound::detail {
namespace {

constexpr size_t kChunk = 480; // 10 ms
constexpr int kHeadroomShift = 2; // the mix at a quarter of full scale: 12 dB of headroom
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

// The most decoded samples a chunk is made from in one piece (RenderSpan): a voice stepping
// faster than four samples a frame goes sample by sample instead.
constexpr size_t kSpan = 4 * kChunk + 2;

// RenderSpan's case: n samples that end before the pair of the sample's last two decoded samples,
// so that neither its end nor the turn of a loop comes into them. Every decoded sample they
// interpolate between is decoded first, in one run; then each sample is read between two of them,
// with no test of where the voice stands.
bool RenderSpan(Voice& v, uint64_t step, int32_t* out, size_t n) {
    const uint64_t end = v.position + step * n;
    const uint64_t last = end >> 16; // the pair the voice stands on after the n samples
    if (last + 2 > v.count || last + 2 - v.index > kSpan) return false;
    int32_t pcm[kSpan];
    const size_t span = static_cast<size_t>(last + 2 - v.index);
    pcm[0] = v.current;
    pcm[1] = v.next;
    uint32_t decoded = v.decoded;
    adpcm::State state = v.state;
    const uint8_t* const data = v.data;
    // A byte at a time where the run allows: its low nibble, then its high one.
    size_t j = 2;
    if (j < span && (decoded & 1)) pcm[j++] = adpcm::Decode(state, static_cast<uint8_t>(data[decoded++ / 2] >> 4));
    for (; j + 1 < span; j += 2, decoded += 2) {
        const uint8_t byte = data[decoded / 2];
        pcm[j] = adpcm::Decode(state, byte);
        pcm[j + 1] = adpcm::Decode(state, static_cast<uint8_t>(byte >> 4));
    }
    if (j < span) pcm[j] = adpcm::Decode(state, data[decoded++ / 2]);
    v.state = state;
    const uint64_t base = uint64_t{v.index} << 16;
    uint64_t position = v.position;
    for (size_t i = 0; i < n; ++i, position += step) {
        const size_t at = static_cast<size_t>((position - base) >> 16);
        const int current = pcm[at];
        out[i] = current + static_cast<int>(int64_t{pcm[at + 1] - current} * static_cast<int>(position & 0xFFFF) >> 16);
    }
    v.position = end;
    v.index = static_cast<uint32_t>(last);
    v.decoded = decoded;
    v.current = pcm[span - 2];
    v.next = pcm[span - 1];
    return true;
}

// The voice's next n samples, stepped at `step` and interpolated, into out; fewer when a one-shot
// runs off its end (the count made is returned). Each sample lies between two decoded samples, so
// it fits 16 bits. Stepping on inside the sample is done here, with the voice's decoder in locals;
// its last sample (the end of a one-shot, the turn of a loop) is left to Advance.
size_t Render(Voice& v, uint64_t step, int32_t* out, size_t n) {
    if (RenderSpan(v, step, out, n)) return n;
    uint64_t position = v.position;
    uint32_t index = v.index, decoded = v.decoded;
    int current = v.current, next = v.next;
    adpcm::State state = v.state;
    const uint8_t* const data = v.data;
    const uint32_t count = v.count;
    auto store = [&] {
        v.position = position;
        v.index = index;
        v.decoded = decoded;
        v.current = current;
        v.next = next;
        v.state = state;
    };
    auto load = [&] {
        position = v.position;
        index = v.index;
        decoded = v.decoded;
        current = v.current;
        next = v.next;
        state = v.state;
    };
    for (size_t i = 0; i < n; ++i) {
        out[i] = current + static_cast<int>(int64_t{next - current} * static_cast<int>(position & 0xFFFF) >> 16);
        position += step;
        while ((position >> 16) > index) {
            if (index + 2 >= count) {
                store();
                Advance(v);
                if (!v.sounding) return i + 1;
                load();
                break;
            }
            ++index;
            current = next;
            next = adpcm::Decode(state, static_cast<uint8_t>(data[decoded / 2] >> (decoded & 1 ? 4 : 0)));
            ++decoded;
        }
    }
    store();
    return n;
}

// sum[i] += s[i] * gain >> 14 for every sample: s fits 16 bits and so does the gain (a level of
// at most 0x4000 scaled by bus volumes of at most 4096), so each product is one 16-bit multiply-add.
void AddScaled(int32_t* sum, const int32_t* s, int gain, size_t n) {
    size_t i = 0;
#if defined(__SSE2__)
    // Each 32-bit lane of g holds the gain in its low half and 0 in its high half, so the
    // multiply-add of a sample (sign-extended to 32 bits) is its low half times the gain.
    const __m128i g = _mm_set1_epi32(gain & 0xFFFF);
    for (; i + 4 <= n; i += 4) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
        __m128i* const at = reinterpret_cast<__m128i*>(sum + i);
        _mm_storeu_si128(at, _mm_add_epi32(_mm_loadu_si128(at), _mm_srai_epi32(_mm_madd_epi16(x, g), 14)));
    }
#endif
    for (; i < n; ++i) sum[i] += s[i] * gain >> 14;
}

// AddScaled into both sides at once, each sample read once.
void AddToSides(int32_t* left, int32_t* right, const int32_t* s, int gainLeft, int gainRight, size_t n) {
    size_t i = 0;
#if defined(__SSE2__)
    const __m128i gl = _mm_set1_epi32(gainLeft & 0xFFFF), gr = _mm_set1_epi32(gainRight & 0xFFFF);
    for (; i + 4 <= n; i += 4) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
        __m128i* const l = reinterpret_cast<__m128i*>(left + i);
        __m128i* const r = reinterpret_cast<__m128i*>(right + i);
        _mm_storeu_si128(l, _mm_add_epi32(_mm_loadu_si128(l), _mm_srai_epi32(_mm_madd_epi16(x, gl), 14)));
        _mm_storeu_si128(r, _mm_add_epi32(_mm_loadu_si128(r), _mm_srai_epi32(_mm_madd_epi16(x, gr), 14)));
    }
#endif
    for (; i < n; ++i) {
        left[i] += s[i] * gainLeft >> 14;
        right[i] += s[i] * gainRight >> 14;
    }
}

// The whole sum (voices, their echo and the stream) brought down to the mix's level: a voice at full
// level on full buses is a quarter of full scale, so that the busiest moments of play (blasts and a
// crash over engines, skids, the crowd, their echo and the music) stay inside 16 bits. The stream
// comes down with the voices, so the music keeps its place among them.
void Headroom(int32_t* side, size_t n) {
    for (size_t i = 0; i < n; ++i) side[i] >>= kHeadroomShift;
}

// The sides clamped to 16 bits and interleaved.
void Interleave(int16_t* out, const int32_t* left, const int32_t* right, size_t n) {
    size_t i = 0;
#if defined(__SSE2__)
    // Packing with signed saturation is the clamp.
    for (; i + 4 <= n; i += 4) {
        const __m128i l = _mm_loadu_si128(reinterpret_cast<const __m128i*>(left + i));
        const __m128i r = _mm_loadu_si128(reinterpret_cast<const __m128i*>(right + i));
        const __m128i frames = _mm_packs_epi32(_mm_unpacklo_epi32(l, r), _mm_unpackhi_epi32(l, r));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * i), frames);
    }
#endif
    for (; i < n; ++i) {
        out[2 * i] = static_cast<int16_t>(std::clamp(left[i], -32768, 32767));
        out[2 * i + 1] = static_cast<int16_t>(std::clamp(right[i], -32768, 32767));
    }
}

// Adds up to n queued stream frames to the sides, oldest first, and takes them off the queue.
void AddStream(StreamRing& q, int32_t* left, int32_t* right, size_t n) {
    size_t done = 0;
    n = std::min(n, q.frames);
    while (done < n) {
        // The ring holds the queue in at most two runs.
        const size_t run = std::min(n - done, kStreamFrames - q.head);
        const int16_t* frames = q.samples.data() + 2 * q.head;
        for (size_t i = 0; i < run; ++i) {
            left[done + i] += frames[2 * i];
            right[done + i] += frames[2 * i + 1];
        }
        done += run;
        q.head = (q.head + run) % kStreamFrames;
        q.frames -= run;
    }
}

// A run of the reverb line: the wet samples read at `wet`, halved and added to the send (or to
// nothing while the reverb is off) at `line`, and heard at the depth on both sides. A line
// sample is at most twice a send, a send at most 48 voices at full scale: well inside 2^30, so
// that wet * depth >> 15 is (wet >> 15) * depth + ((wet & 0x7FFF) * depth >> 15), two products
// of 16 bits.
void Echo(const int32_t* wet, int32_t* line, const int32_t* send, int depth, int32_t* left, int32_t* right, size_t n) {
    size_t i = 0;
#if defined(__SSE2__)
    const __m128i g = _mm_set1_epi32(depth & 0xFFFF), low = _mm_set1_epi32(0x7FFF);
    for (; i + 4 <= n; i += 4) {
        const __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(wet + i));
        // Halved toward zero, as integer division does.
        const __m128i half = _mm_srai_epi32(_mm_add_epi32(w, _mm_srli_epi32(w, 31)), 1);
        const __m128i s = send ? _mm_loadu_si128(reinterpret_cast<const __m128i*>(send + i)) : _mm_setzero_si128();
        _mm_storeu_si128(reinterpret_cast<__m128i*>(line + i), _mm_add_epi32(s, half));
        if (!send) continue;
        const __m128i heard = _mm_add_epi32(_mm_madd_epi16(_mm_srai_epi32(w, 15), g),
                                            _mm_srli_epi32(_mm_madd_epi16(_mm_and_si128(w, low), g), 15));
        __m128i* const l = reinterpret_cast<__m128i*>(left + i);
        __m128i* const r = reinterpret_cast<__m128i*>(right + i);
        _mm_storeu_si128(l, _mm_add_epi32(_mm_loadu_si128(l), heard));
        _mm_storeu_si128(r, _mm_add_epi32(_mm_loadu_si128(r), heard));
    }
#endif
    for (; i < n; ++i) {
        const int32_t w = wet[i];
        line[i] = (send ? send[i] : 0) + w / 2;
        if (!send) continue;
        const int32_t heard = static_cast<int32_t>(int64_t{w} * depth >> 15);
        left[i] += heard;
        right[i] += heard;
    }
}

void MixChunk(int16_t* out, size_t n) {
    Module& m = M();
    int32_t left[kChunk] = {}, right[kChunk] = {}, send[kChunk] = {}, voice[kChunk];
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
        const size_t made = Render(v, step, voice, n);
        AddToSides(left, right, voice, gl, gr, made);
        if (toReverb) AddScaled(send, voice, gs, made);
    }
    ReverbLine& r = m.reverb;
    if (r.on || anySend) {
        if (r.delay.empty()) r.delay.assign(kRate, 0);
        const size_t size = r.delay.size(), d = ReverbDelay(r.mode);
        size_t from = (r.at + size - d) % size;
        // The shortest delay is longer than a chunk, so what a chunk writes is never what it
        // reads: the line goes in runs that stop only where the reading or the writing end of
        // the line turns round.
        for (size_t i = 0; i < n;) {
            const size_t run = std::min({n - i, size - r.at, size - from});
            Echo(r.delay.data() + from, r.delay.data() + r.at, r.on ? send + i : nullptr, r.on ? r.depth : 0,
                 left + i, right + i, run);
            i += run;
            r.at = (r.at + run) % size;
            from = (from + run) % size;
        }
    }
    AddStream(m.stream, left, right, n);
    Headroom(left, n);
    Headroom(right, n);
    Interleave(out, left, right, n);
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
    detail::StreamRing& q = M().stream;
    const size_t n = frames ? std::min(count, kStreamFrames - q.frames) : 0;
    for (size_t done = 0; done < n;) {
        const size_t tail = (q.head + q.frames) % kStreamFrames;
        const size_t run = std::min(n - done, kStreamFrames - tail);
        std::memcpy(q.samples.data() + 2 * tail, frames + 2 * done, run * 2 * sizeof(int16_t));
        q.frames += run;
        done += run;
    }
    return n;
}

size_t StreamQueued() { return M().stream.frames; }

void ClearStream() { M().stream.clear(); }

} // namespace hw::sound
