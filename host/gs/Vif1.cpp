// VIF1: the codes the renderer and the front end send (NOP, STCYCL, OFFSET, BASE, ITOP, STMOD,
// MARK, FLUSH*, MSCAL/MSCALF/MSCNT, STMASK, STROW, STCOL, MPG, DIRECT/DIRECTHL, UNPACK) with the
// double buffer of VU1 data memory and the interrupt-bit stall.
#include "Vif1.h"

#include "hw/dmac.h"
#include "hw/gs.h"
#include "hw/vu1.h"

#include <array>
#include <cstring>
#include <utility>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace hw::vif1 {
namespace {

struct Vif1 {
    // Registers.
    uint32_t cl = 1, wl = 1;
    uint32_t base = 0, offset = 0, tops = 0, top = 0, itop = 0, itops = 0;
    uint32_t mode = 0, mask = 0, mark = 0, err = 0;
    uint32_t row[4] = {0, 0, 0, 0}, col[4] = {0, 0, 0, 0};
    bool dbf = false;
    // Decoder.
    bool inCode = false;
    uint32_t code = 0;
    uint32_t need = 0; // data words still to take for the current code
    std::vector<uint32_t> data;
    uint32_t mpgAddress = 0;
    uint32_t directWords = 0;
    uint32_t directBuf[4] = {0, 0, 0, 0};
    // Stall.
    bool stalled = false;
    bool interrupt = false;
    uint32_t errors = 0;
};

Vif1& V() {
    static Vif1 v;
    return v;
}

uint32_t Cmd(uint32_t code) { return (code >> 24) & 0x7F; }
uint32_t Num(uint32_t code) { return (code >> 16) & 0xFF; }
uint32_t Imm(uint32_t code) { return code & 0xFFFF; }

void CallMicroprogram(Vif1& v, uint32_t address, bool continued) {
    v.itops = v.itop;
    v.top = v.tops;
    v.dbf = !v.dbf;
    v.tops = v.base + (v.dbf ? v.offset : 0);
    hw::vu1::Start(address, continued, v.top, v.itops);
}

// The bits of one element by the code's low four bits (components and their width; V4-5 is 16).
constexpr uint8_t kElementBits[16] = {32, 16, 8, 16, 64, 32, 16, 16, 96, 48, 24, 16, 128, 64, 32, 16};

uint32_t UnpackWords(uint32_t code) {
    const uint32_t num = Num(code) ? Num(code) : 256;
    return (num * kElementBits[(code >> 24) & 15] + 31) / 32;
}

// One element of a stream of kBits-bit elements (8, 16 or 32), little end first as the host
// stores them, widened to a word (sign-extended unless usn).
template <uint32_t kBits>
inline uint32_t Element(const uint8_t* bytes, size_t i, bool usn) {
    if constexpr (kBits == 32) {
        uint32_t value;
        std::memcpy(&value, bytes + 4 * i, 4);
        return value;
    } else if constexpr (kBits == 16) {
        uint16_t value;
        std::memcpy(&value, bytes + 2 * i, 2);
        return usn ? uint32_t(value) : uint32_t(int32_t(int16_t(value)));
    } else {
        return usn ? uint32_t(bytes[i]) : uint32_t(int32_t(int8_t(bytes[i])));
    }
}

// How many fields of a quadword one element of kComps elements of kBits writes: a scalar fills
// the quadword, V4-5 (kBits 5) is four; a V2 or V3 leaves the rest as they were.
template <uint32_t kComps, uint32_t kBits>
constexpr uint32_t kFieldsWritten = kBits == 5 || kComps == 1 ? 4 : kComps;

// The quadword's fields from element k of the stream: kComps elements of kBits, a scalar filling
// the quadword; kBits 5 is V4-5 (one 16-bit colour, 5 bits a channel and 1 of alpha).
template <uint32_t kComps, uint32_t kBits, bool kUsn>
inline void Fields(const uint8_t* bytes, uint32_t k, uint32_t f[4]) {
    if constexpr (kBits == 5) {
        const uint32_t c = Element<16>(bytes, k, true);
        f[0] = (c & 0x1F) << 3;
        f[1] = ((c >> 5) & 0x1F) << 3;
        f[2] = ((c >> 10) & 0x1F) << 3;
        f[3] = ((c >> 15) & 1) << 7;
    } else {
        for (uint32_t c = 0; c < kComps; ++c) f[c] = Element<kBits>(bytes, size_t(k) * kComps + c, kUsn);
        if constexpr (kComps == 1) f[1] = f[2] = f[3] = f[0];
    }
}

// What an UNPACK needs besides its data: where it lands, how many elements, the write cycle and
// the row. The row is read into locals before the first store and written back after the last:
// read from the VIF's state as it goes, it had to be read again after every store to data
// memory, which might have been the row.
struct UnpackJob {
    hw::vu1::Quadword* mem;
    uint32_t addr, num, cl, wl;
    uint32_t* row;
};

#if defined(__SSE2__)
// Element k of the stream widened in a vector's lanes: its kComps fields (the rest undefined), a
// scalar in all four. Only the element's own bytes are read (the last one may end the data),
// unless kAhead: then the caller knows that the 16 bytes from the element's first are the data's,
// and one load takes them.
template <uint32_t kComps, uint32_t kBits, bool kUsn, bool kAhead = false>
inline __m128i FieldsVector(const uint8_t* bytes, uint32_t k) {
    constexpr size_t kBytes = kComps * kBits / 8;
    const uint8_t* const p = bytes + size_t(k) * kBytes;
    __m128i x;
    if constexpr (kBits == 32 && kComps == 4) {
        x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    } else if constexpr (kAhead) {
        x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i zero = _mm_setzero_si128();
        if constexpr (kBits == 8) x = kUsn ? _mm_unpacklo_epi8(x, zero) : _mm_srai_epi16(_mm_unpacklo_epi8(x, x), 8);
        if constexpr (kBits <= 16) x = kUsn ? _mm_unpacklo_epi16(x, zero) : _mm_srai_epi32(_mm_unpacklo_epi16(x, x), 16);
    } else if constexpr (kBits == 32 && kComps == 3) {
        uint64_t low;
        uint32_t high;
        std::memcpy(&low, p, 8);
        std::memcpy(&high, p + 8, 4);
        x = _mm_set_epi64x(int64_t(high), int64_t(low));
    } else {
        uint64_t raw = 0;
        std::memcpy(&raw, p, kBytes);
        x = _mm_cvtsi64_si128(int64_t(raw));
        const __m128i zero = _mm_setzero_si128();
        // Each step doubles the lanes' width, copying the sign or zeros into the new high half.
        if constexpr (kBits == 8) x = kUsn ? _mm_unpacklo_epi8(x, zero) : _mm_srai_epi16(_mm_unpacklo_epi8(x, x), 8);
        if constexpr (kBits <= 16) x = kUsn ? _mm_unpacklo_epi16(x, zero) : _mm_srai_epi32(_mm_unpacklo_epi16(x, x), 16);
    }
    if constexpr (kComps == 1) x = _mm_shuffle_epi32(x, 0);
    return x;
}

// Writes the first kWritten lanes into a quadword.
template <uint32_t kWritten>
inline void StoreFields(uint32_t* q, __m128i x) {
    if constexpr (kWritten == 4) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(q), x);
    } else {
        _mm_storel_epi64(reinterpret_cast<__m128i*>(q), x);
        if constexpr (kWritten == 3) q[2] = uint32_t(_mm_cvtsi128_si32(_mm_srli_si128(x, 8)));
    }
}

// Four elements of four bytes each (V4-8, V2-16, S-32) from one 16-byte load, each widened in a
// vector's lanes as FieldsVector widens one. The caller makes sure the 16 bytes are the data's.
template <uint32_t kComps, uint32_t kBits, bool kUsn>
inline void FourFieldsVectors(const uint8_t* p, __m128i x[4]) {
    static_assert(kComps * kBits == 32);
    const __m128i in = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i zero = _mm_setzero_si128();
    // Lanes twice as wide, the low or the high half of v: sign-extended unless unsigned.
    auto low16 = [&](__m128i v) { return kUsn ? _mm_unpacklo_epi8(v, zero) : _mm_srai_epi16(_mm_unpacklo_epi8(v, v), 8); };
    auto high16 = [&](__m128i v) { return kUsn ? _mm_unpackhi_epi8(v, zero) : _mm_srai_epi16(_mm_unpackhi_epi8(v, v), 8); };
    auto low32 = [&](__m128i v) { return kUsn ? _mm_unpacklo_epi16(v, zero) : _mm_srai_epi32(_mm_unpacklo_epi16(v, v), 16); };
    auto high32 = [&](__m128i v) { return kUsn ? _mm_unpackhi_epi16(v, zero) : _mm_srai_epi32(_mm_unpackhi_epi16(v, v), 16); };
    if constexpr (kBits == 8) {
        const __m128i first = low16(in), second = high16(in);
        x[0] = low32(first);
        x[1] = high32(first);
        x[2] = low32(second);
        x[3] = high32(second);
    } else if constexpr (kBits == 16) {
        // Two elements a vector; the second moved down to the low lanes.
        const __m128i first = low32(in), second = high32(in);
        x[0] = first;
        x[1] = _mm_unpackhi_epi64(first, first);
        x[2] = second;
        x[3] = _mm_unpackhi_epi64(second, second);
    } else {
        x[0] = _mm_shuffle_epi32(in, 0x00);
        x[1] = _mm_shuffle_epi32(in, 0x55);
        x[2] = _mm_shuffle_epi32(in, 0xAA);
        x[3] = _mm_shuffle_epi32(in, 0xFF);
    }
}

// Two elements of eight bytes each (V4-16, V2-32) from one 16-byte load, each widened in a
// vector's lanes as FieldsVector widens one.
template <uint32_t kComps, uint32_t kBits, bool kUsn>
inline void TwoFieldsVectors(const uint8_t* p, __m128i x[2]) {
    static_assert(kComps * kBits == 64);
    const __m128i in = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    if constexpr (kBits == 16) {
        const __m128i zero = _mm_setzero_si128();
        x[0] = kUsn ? _mm_unpacklo_epi16(in, zero) : _mm_srai_epi32(_mm_unpacklo_epi16(in, in), 16);
        x[1] = kUsn ? _mm_unpackhi_epi16(in, zero) : _mm_srai_epi32(_mm_unpackhi_epi16(in, in), 16);
    } else {
        x[0] = in;
        x[1] = _mm_unpackhi_epi64(in, in);
    }
}

// The usual UNPACK in vectors: whole quadwords skipped between writes (CL >= WL), the row added or
// not (mode 0 or 1), landing without wrapping past the end of data memory. Models' vertices come
// this way, interleaved with a skip: they were most of a frame's work without pixels. False for
// any other, which the element-by-element loop takes.
template <uint32_t kComps, uint32_t kBits, bool kUsn, int kMode>
bool UnpackRun(UnpackJob& job, const uint8_t* bytes) {
    constexpr uint32_t kWritten = kFieldsWritten<kComps, kBits>;
    const uint32_t cl = job.cl, wl = job.wl, num = job.num;
    if (cl < wl || job.addr + (num - 1) / wl * cl + (num - 1) % wl >= hw::vu1::kDataQuadwords) return false;
    const __m128i row = _mm_loadu_si128(reinterpret_cast<const __m128i*>(job.row));
    auto store = [&](hw::vu1::Quadword* q, __m128i x) {
        if constexpr (kMode == 1) x = _mm_add_epi32(x, row);
        StoreFields<kWritten>(q->u, x);
    };
    auto put = [&](hw::vu1::Quadword* q, uint32_t k) { store(q, FieldsVector<kComps, kBits, kUsn>(bytes, k)); };
    hw::vu1::Quadword* q = job.mem + job.addr;
    if (wl == 1) {
        uint32_t k = 0;
        // Elements of four bytes (colours, texture coordinates) four at a time.
        if constexpr (kComps * kBits == 32) {
            for (; k + 4 <= num; k += 4) {
                __m128i x[4];
                FourFieldsVectors<kComps, kBits, kUsn>(bytes + size_t(k) * 4, x);
                for (int j = 0; j < 4; ++j, q += cl) store(q, x[j]);
            }
        }
        // Elements of three words or three halfwords (positions, normals) with one load each
        // while 16 bytes are still the data's.
        if constexpr (kComps == 3 && kBits >= 16) {
            constexpr uint32_t kBytes = kComps * kBits / 8, kTail = (16 + kBytes - 1) / kBytes - 1;
            for (; k + kTail < num; ++k, q += cl) store(q, FieldsVector<kComps, kBits, kUsn, true>(bytes, k));
        }
        if constexpr (kComps * kBits == 64) {
            for (; k + 2 <= num; k += 2) {
                __m128i x[2];
                TwoFieldsVectors<kComps, kBits, kUsn>(bytes + size_t(k) * 8, x);
                for (int j = 0; j < 2; ++j, q += cl) store(q, x[j]);
            }
        }
        for (; k < num; ++k, q += cl) put(q, k);
        return true;
    }
    uint32_t k = 0;
    // Elements of eight bytes (colours and coordinates of 16 bits) two at a time, a cycle of two.
    if constexpr (kComps * kBits == 64) {
        if (wl == 2) {
            for (; k + 2 <= num; k += 2, q += cl) {
                __m128i x[2];
                TwoFieldsVectors<kComps, kBits, kUsn>(bytes + size_t(k) * 8, x);
                for (int j = 0; j < 2; ++j) store(q + j, x[j]);
            }
        }
    }
    for (; k < num; q += cl)
        for (uint32_t j = 0; j < wl && k < num; ++j, ++k) put(q + j, k);
    return true;
}
#endif

// One UNPACK, its format, sign and mode all templates, so that each
// element is a few loads and stores rather than a walk of bit counts and tests: geometry arrives
// this way every frame, and unpacking was a third of a frame drawn without pixels. The write
// cycle is stepped rather than divided out per element: wl quadwords written, then a skip to the
// next cycle of cl (filling writes, cl < wl, go on one by one).
// kMode: 0 adds nothing, 1 adds the row, 2 adds the row and keeps the sum as the row.
template <uint32_t kComps, uint32_t kBits, bool kUsn, int kMode>
void UnpackAs(UnpackJob& job, const uint8_t* bytes) {
    constexpr uint32_t kWritten = kFieldsWritten<kComps, kBits>;
#if defined(__SSE2__)
    if constexpr (kBits != 5 && kMode != 2)
        if (UnpackRun<kComps, kBits, kUsn, kMode>(job, bytes)) return;
#endif
    hw::vu1::Quadword* const mem = job.mem;
    const uint32_t cl = job.cl, wl = job.wl, num = job.num;
    uint32_t row[4] = {job.row[0], job.row[1], job.row[2], job.row[3]};
    uint32_t cycle = job.addr, inCycle = 0;
    for (uint32_t k = 0; k < num; ++k) {
        const uint32_t qw = cycle + inCycle;
        if (++inCycle == wl && cl >= wl) {
            inCycle = 0;
            cycle += cl;
        }
        uint32_t* const q = mem[qw % hw::vu1::kDataQuadwords].u;
        uint32_t f[4];
        Fields<kComps, kBits, kUsn>(bytes, k, f);
        if constexpr (kMode != 0) {
            for (uint32_t c = 0; c < kWritten; ++c) {
                const uint32_t x = f[c] + row[c];
                if constexpr (kMode == 2) row[c] = x;
                q[c] = x;
            }
        } else {
            for (uint32_t c = 0; c < kWritten; ++c) q[c] = f[c];
        }
    }
    if constexpr (kMode == 2) std::memcpy(job.row, row, sizeof row);
}

using UnpackFunction = void (*)(UnpackJob&, const uint8_t*);

// The unpack for a format (the code's low four bits: components and their width), sign (V4-5
// and 32-bit elements have none) and mode, a mode of 3, undefined, adding nothing.
template <uint32_t kFormat, bool kUsn, int kMode>
constexpr UnpackFunction kUnpackFor = [] {
    constexpr uint32_t vn = kFormat >> 2, vl = kFormat & 3;
    constexpr uint32_t kComps = vl == 3 ? 4 : vn + 1, kBits = vl == 3 ? 5 : 32u >> vl;
    constexpr bool kUnsigned = kUsn || kBits == 32 || kBits == 5;
    return &UnpackAs<kComps, kBits, kUnsigned, kMode == 3 ? 0 : kMode>;
}();

// Every format, sign and mode, indexed by format | sign << 4 | mode << 5: one look-up instead of
// a switch on each, for the hundreds of UNPACKs a frame.
template <size_t... kIndex>
constexpr std::array<UnpackFunction, sizeof...(kIndex)> MakeUnpackTable(std::index_sequence<kIndex...>) {
    return {kUnpackFor<kIndex & 15, ((kIndex >> 4) & 1) != 0, int(kIndex >> 5)>...};
}
constexpr auto kUnpackTable = MakeUnpackTable(std::make_index_sequence<128>{});

// The UNPACK of the current code from its data words (gathered, or straight from the stream).
void Unpack(Vif1& v, const uint32_t* data) {
    const uint32_t code = v.code, imm = Imm(code);
    UnpackJob job{hw::vu1::DataMemory(), (imm & 0x3FF) + (((imm >> 15) & 1) ? v.tops : 0),
                  Num(code) ? Num(code) : 256, v.cl ? v.cl : 1, v.wl ? v.wl : 1, v.row};
    const uint32_t index = (Cmd(code) & 15) | ((imm >> 14) & 1) << 4 | (v.mode & 3) << 5;
    kUnpackTable[index](job, reinterpret_cast<const uint8_t*>(data));
}

// Runs a code that takes no data words.
[[gnu::always_inline]] inline void ExecuteWithoutData(Vif1& v, uint32_t cmd, uint32_t imm) {
    switch (cmd) {
    case 0x01: v.cl = imm & 0xFF; v.wl = (imm >> 8) & 0xFF; break;
    case 0x02: v.offset = imm & 0x3FF; v.dbf = false; v.tops = v.base; break;
    case 0x03: v.base = imm & 0x3FF; break;
    case 0x04: v.itop = imm & 0x3FF; break;
    case 0x05: v.mode = imm & 3; break;
    case 0x07: v.mark = imm; break;
    case 0x14: case 0x15: CallMicroprogram(v, imm * 8, false); break;
    case 0x17: CallMicroprogram(v, 0, true); break;
    default: break; // NOP, MSKPATH3, FLUSHE, FLUSH, FLUSHA: all done already
    }
}

// Runs a code whose data (if any) has arrived, in `data`.
void Execute(Vif1& v, const uint32_t* data) {
    uint32_t cmd = Cmd(v.code), imm = Imm(v.code);
    switch (cmd) {
    case 0x20: v.mask = data[0]; break;
    case 0x30: std::memcpy(v.row, data, 16); break;
    case 0x31: std::memcpy(v.col, data, 16); break;
    case 0x4A: case 0x50: case 0x51: break; // streamed as the data came
    default:
        if (cmd >= 0x60) Unpack(v, data);
        else ExecuteWithoutData(v, cmd, imm);
        break;
    }
}

// The codes that take no data words (NOP, STCYCL, OFFSET, BASE, ITOP, STMOD, MSKPATH3, MARK,
// FLUSHE, FLUSH, FLUSHA, MSCAL, MSCALF, MSCNT).
constexpr bool WithoutData(uint32_t cmd) {
    return cmd < 0x20 && ((0x00BB00FFu >> cmd) & 1) != 0;
}

bool StartCode(Vif1& v, uint32_t code) {
    v.code = code;
    v.data.clear();
    uint32_t cmd = Cmd(code);
    switch (cmd) {
    case 0x20: v.need = 1; break;
    case 0x30: case 0x31: v.need = 4; break;
    case 0x4A:
        v.need = (Num(code) ? Num(code) : 256) * 2;
        v.mpgAddress = Imm(code) * 8;
        break;
    case 0x50: case 0x51:
        v.need = (Imm(code) ? Imm(code) : 65536u) * 4;
        v.directWords = 0;
        break;
    default:
        if (cmd >= 0x60) {
            v.need = UnpackWords(code);
            break;
        }
        v.need = 0;
        if (!WithoutData(cmd)) return false;
        break;
    }
    return true;
}

void FinishCode(Vif1& v, const uint32_t* data) {
    Execute(v, data);
    v.inCode = false;
    if (v.code & 0x80000000u) {
        v.stalled = true;
        v.interrupt = true;
    }
}

} // namespace

namespace detail {

size_t Feed(const uint32_t* words, size_t n) {
    Vif1& v = V();
    size_t i = 0;
    while (i < n && !v.stalled) {
        if (!v.inCode) {
            uint32_t code = words[i++];
            // An UNPACK whose data is here whole, with no interrupt bit, goes straight to its
            // elements: models send hundreds of them a frame, and taking each as a code and
            // then as its data cost more than unpacking a short one.
            if (Cmd(code) >= 0x60 && !(code & 0x80000000u)) {
                const uint32_t need = UnpackWords(code);
                if (n - i >= need) {
                    v.code = code;
                    Unpack(v, words + i);
                    i += need;
                    continue;
                }
            }
            // A code without data runs at once: a model's setup (STCYCL, STMOD, MSCAL...) is a
            // handful of these around each UNPACK.
            if (WithoutData(Cmd(code))) {
                v.code = code;
                v.inCode = true;
                FinishCode(v, nullptr);
                continue;
            }
            // So does a STROW, STCOL or DIRECT whose words are all here: a model sets the row
            // before its UNPACKs, and the front end's sprites come as one DIRECT each.
            if (const uint32_t cmd = Cmd(code); cmd == 0x30 || cmd == 0x31 || cmd == 0x50 || cmd == 0x51) {
                const uint32_t need = cmd < 0x50 ? 4 : (Imm(code) ? Imm(code) : 65536u) * 4;
                if (n - i >= need) {
                    v.code = code;
                    v.inCode = true;
                    // DIRECT's words go to the GIF as they come; STROW and STCOL take theirs.
                    if (cmd >= 0x50) hw::gif::Send(2, words + i, need / 4);
                    FinishCode(v, words + i);
                    i += need;
                    continue;
                }
            }
            if (!StartCode(v, code)) {
                ++v.errors;
                continue;
            }
            v.inCode = true;
            if (v.need == 0) FinishCode(v, v.data.data());
            continue;
        }
        uint32_t cmd = Cmd(v.code);
        uint32_t take = uint32_t(std::min<size_t>(n - i, v.need));
        // A code whose data is here whole reads it where it is: gathering every UNPACK's words
        // first copied each frame's geometry once more.
        const uint32_t* data = v.data.data();
        if (cmd == 0x4A) {
            uint8_t* micro = hw::vu1::MicroMemory();
            for (uint32_t k = 0; k < take; ++k) {
                std::memcpy(micro + (v.mpgAddress % hw::vu1::kMicroBytes), &words[i + k], 4);
                v.mpgAddress += 4;
            }
        } else if (cmd == 0x50 || cmd == 0x51) {
            for (uint32_t k = 0; k < take;) {
                // Whole quadwords go on in one run (images arrive this way); a split one is
                // gathered first.
                if (v.directWords == 0 && take - k >= 4) {
                    const uint32_t whole = (take - k) / 4;
                    hw::gif::Send(2, &words[i + k], whole);
                    k += 4 * whole;
                    continue;
                }
                v.directBuf[v.directWords++] = words[i + k++];
                if (v.directWords == 4) {
                    hw::gif::Send(2, v.directBuf, 1);
                    v.directWords = 0;
                }
            }
        } else if (v.data.empty() && take == v.need) {
            data = words + i;
        } else {
            v.data.insert(v.data.end(), words + i, words + i + take);
            data = v.data.data();
        }
        i += take;
        v.need -= take;
        if (v.need == 0) FinishCode(v, data);
    }
    return i;
}

bool TakeInterrupt() {
    Vif1& v = V();
    bool was = v.interrupt;
    v.interrupt = false;
    return was;
}

bool Busy() { return V().inCode; }

void WriteFbrst(uint32_t value) {
    Vif1& v = V();
    if (value & 1) {
        v = Vif1{};
        return;
    }
    if (value & 0x6) v.stalled = true;  // force break, stop
    if (value & 0x8) v.stalled = false; // cancel the stall: VIF1 resumes
}

void WriteErr(uint32_t value) { V().err = value; }
void WriteMark(uint32_t value) { V().mark = value; }

} // namespace detail

uint32_t Stat() {
    const Vif1& v = V();
    uint32_t s = 0;
    if (v.inCode) s |= 3;            // VPS: decoding data
    if (v.dbf) s |= 1u << 7;
    if (v.stalled) s |= 1u << 10;     // VIS
    if (v.stalled && (v.code & 0x80000000u)) s |= 1u << 11; // INT
    return s;
}
uint32_t Tops() { return V().tops; }
uint32_t Itops() { return V().itops; }
uint32_t Row(int i) { return V().row[i & 3]; }
bool Stalled() { return V().stalled; }
uint32_t Errors() { return V().errors; }
void Reset() { V() = Vif1{}; }

} // namespace hw::vif1
