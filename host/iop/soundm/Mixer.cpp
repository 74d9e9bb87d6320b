// The mixer: every sounding voice decodes its sample as it goes, steps through it at its rate
// times its pitch (16.16 fixed point), weighs four decoded samples around its position into each
// sample it plays, and adds itself to the left and right sums at its level and its buses' volumes;
// all integer arithmetic, so the mix is the same on every run and every machine.
//
// The four weights are the cubic B-spline's at the position's fraction: a smooth, all-positive
// kernel. A stepped sample's tones have images about the sample's rate and its multiples, which
// straight lines between two samples leave some 30 dB under a tone at a sixth of the rate (the
// squeals' whistle between 15 and 24 kHz); the B-spline leaves them 30 dB further down (20 dB for
// a tone at a quarter of the rate), for a gentle fall of the top of the sample's band (-1.5 dB at a
// sixth of its rate, -3.6 dB at a quarter).
//
// A chunk is made voice by voice in two passes: the voice's interpolated samples (stepping and
// decoding, one sample after the other), then their sum into the sides at its gains, several
// samples at a time. Integer sums do not depend on their order, so the mix is the same as adding
// each voice's sample to the sides as it is made.
#include <algorithm>
#include <array>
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

// The weights: one row of four for each value of the fraction's top kFractionBits bits, worked
// out at the middle of the fractions it stands for, in units of 2^-15 that add up to 2^15 exactly
// (the largest weight takes what rounding the others leaves), so that a constant stays itself.
// With 1,024 rows the fraction is off by at most 1/2,048 of a sample: jitter some 70 dB under a
// tone at a sixth of the sample's rate.
constexpr int kFractionBits = 10;
constexpr int kWeightBits = 15;
using WeightRow = std::array<int16_t, 4>;

constexpr std::array<WeightRow, 1 << kFractionBits> MakeWeights() {
    std::array<WeightRow, 1 << kFractionBits> rows{};
    // t = T / D; the B-spline's weights of samples -1, 0, 1 and 2 are (1 - t)^3 / 6,
    // (3t^3 - 6t^2 + 4) / 6, (-3t^3 + 3t^2 + 3t + 1) / 6 and t^3 / 6, here over 6 D^3 / 2^15.
    constexpr int64_t D = int64_t{2} << kFractionBits;
    constexpr int64_t kOver = 6 * D * D * D >> kWeightBits;
    for (int64_t i = 0; i < (int64_t{1} << kFractionBits); ++i) {
        const int64_t T = 2 * i + 1, U = D - T;
        const int64_t n[4] = {U * U * U, 3 * T * T * T - 6 * T * T * D + 4 * D * D * D,
                              -3 * T * T * T + 3 * T * T * D + 3 * T * D * D + D * D * D, T * T * T};
        int64_t w[4];
        for (int k = 0; k < 4; ++k) w[k] = (n[k] + kOver / 2) / kOver;
        const int largest = 2 * i < (int64_t{1} << kFractionBits) ? 1 : 2;
        w[largest] = (int64_t{1} << kWeightBits) - (w[0] + w[1] + w[2] + w[3] - w[largest]);
        rows[static_cast<size_t>(i)] = {static_cast<int16_t>(w[0]), static_cast<int16_t>(w[1]),
                                        static_cast<int16_t>(w[2]), static_cast<int16_t>(w[3])};
    }
    return rows;
}
constexpr std::array<WeightRow, 1 << kFractionBits> kWeights = MakeWeights();

// The played sample at `fraction` (16 bits) past s[1], from s[0] .. s[3]. The weights are positive
// and add up to 2^15, so it lies between the least and the greatest of the four: 16 bits.
inline int Interpolate(const int16_t* s, uint32_t fraction) {
    const WeightRow& w = kWeights[fraction >> (16 - kFractionBits)];
    return (s[0] * w[0] + s[1] * w[1] + s[2] * w[2] + s[3] * w[3] + (1 << (kWeightBits - 1))) >> kWeightBits;
}

int16_t Next(Voice& v) {
    uint8_t nibble = static_cast<uint8_t>((v.data[v.decoded / 2] >> (v.decoded & 1 ? 4 : 0)) & 15);
    ++v.decoded;
    return adpcm::Decode(v.state, nibble);
}

// The sample of the voice's run after the window's last: the data's next, the start again for a
// loop (the decoder from its starting state), silence after a one-shot.
int16_t Feed(Voice& v) {
    if (v.decoded == v.count) {
        if (!v.loop) return 0;
        v.state = adpcm::State{};
        v.decoded = 0;
    }
    return Next(v);
}

// Back to sample 0 with the decoder's starting state and silence before it.
void Rewind(Voice& v) {
    v.state = adpcm::State{};
    v.decoded = 0;
    v.index = 0;
    v.window[0] = 0;
    for (size_t k = 1; k < 4; ++k) v.window[k] = Feed(v);
}

// Moves the window up to the integer part of the position; a one-shot that runs off its end
// stops, a loop goes round.
void Advance(Voice& v) {
    while (v.index < (v.position >> 16)) {
        if (!v.loop && v.index + 1 >= v.count) {
            v.sounding = false;
            return;
        }
        v.window = {v.window[1], v.window[2], v.window[3], Feed(v)};
        if (++v.index == v.count) {
            v.index = 0;
            v.position -= uint64_t{v.count} << 16;
        }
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
constexpr size_t kSpan = 4 * kChunk + 4;

// RenderSpan's case: n samples whose windows, and the window after them, lie inside the data, so
// that neither its end nor the turn of a loop comes into them, with the decoder standing right
// after the window (as it always does there). Every decoded sample they weigh is decoded first, in
// one run; then each sample is made from four of them, with no test of where the voice stands.
bool RenderSpan(Voice& v, uint64_t step, int32_t* out, size_t n) {
    const uint64_t end = v.position + step * n;
    const uint64_t last = end >> 16; // where the window stands after the n samples
    if (last + 3 > v.count || last + 4 - v.index > kSpan || v.decoded != v.index + 3) return false;
    int16_t pcm[kSpan];
    const size_t span = static_cast<size_t>(last + 4 - v.index);
    std::copy(v.window.begin(), v.window.end(), pcm);
    uint32_t decoded = v.decoded;
    adpcm::State state = v.state;
    const uint8_t* const data = v.data;
    // A byte at a time where the run allows: its low nibble, then its high one.
    size_t j = 4;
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
    size_t i = 0;
#if defined(__SSE2__)
    // Four samples at a time: each one's window beside its weights, multiplied and added in pairs,
    // and the pairs of each sample added: Interpolate's sums, exactly (each pair stays under 2^30).
    const __m128i half = _mm_set1_epi32(1 << (kWeightBits - 1));
    auto window = [&](uint64_t p) { return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(pcm + ((p - base) >> 16))); };
    auto weights = [](uint64_t p) {
        return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(kWeights[(p & 0xFFFF) >> (16 - kFractionBits)].data()));
    };
    for (; i + 4 <= n; i += 4, position += 4 * step) {
        const uint64_t p1 = position + step, p2 = p1 + step, p3 = p2 + step;
        const __m128 x = _mm_castsi128_ps(_mm_madd_epi16(_mm_unpacklo_epi64(window(position), window(p1)),
                                                         _mm_unpacklo_epi64(weights(position), weights(p1))));
        const __m128 y = _mm_castsi128_ps(
            _mm_madd_epi16(_mm_unpacklo_epi64(window(p2), window(p3)), _mm_unpacklo_epi64(weights(p2), weights(p3))));
        const __m128i first = _mm_castps_si128(_mm_shuffle_ps(x, y, _MM_SHUFFLE(2, 0, 2, 0)));
        const __m128i second = _mm_castps_si128(_mm_shuffle_ps(x, y, _MM_SHUFFLE(3, 1, 3, 1)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i),
                         _mm_srai_epi32(_mm_add_epi32(_mm_add_epi32(first, second), half), kWeightBits));
    }
#endif
    for (; i < n; ++i, position += step)
        out[i] = Interpolate(pcm + ((position - base) >> 16), static_cast<uint32_t>(position & 0xFFFF));
    v.position = end;
    v.index = static_cast<uint32_t>(last);
    v.decoded = decoded;
    std::copy(pcm + span - 4, pcm + span, v.window.begin());
    return true;
}

// The voice's next n samples, stepped at `step` and interpolated, into out; fewer when a one-shot
// runs off its end (the count made is returned). Each sample fits 16 bits (Interpolate). Near the
// end of the data, and for voices stepping too fast for RenderSpan, one sample at a time.
size_t Render(Voice& v, uint64_t step, int32_t* out, size_t n) {
    if (RenderSpan(v, step, out, n)) return n;
    for (size_t i = 0; i < n; ++i) {
        out[i] = Interpolate(v.window.data(), static_cast<uint32_t>(v.position & 0xFFFF));
        v.position += step;
        Advance(v);
        if (!v.sounding) return i + 1;
    }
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
