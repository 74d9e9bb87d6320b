/*
 * Turns a picture's bits into intra macroblocks of YCbCr samples, gathers them into planes, and
 * converts single macroblocks to RGBA. DecodePicture drives the path: for each macroblock it calls
 * Next, then Lookahead to learn whether another follows, then copies the samples out. Next reads
 * the macroblock header and runs Block six times, which resolves codes through prefix tables built
 * on first use and leaves coefficients for the inverse transform. DC predictors and the quantiser
 * code carry over between macroblocks, so Begin must precede each picture and macroblocks must be
 * decoded in stream order. A failure stores a message in the decoder and ends the picture.
 */
#include "PicDecode.h"

#include "PicCode.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace hw::ipu {
namespace {

// AC codes looked up by their next 16 bits.
enum Kind : uint8_t { kInvalid, kRunLevel, kEndOfBlock, kEscape };
struct AcEntry {
    uint8_t kind, length, run, level;
};

struct AcLookup {
    AcEntry e[1 << 16];
    explicit AcLookup(const pic::AcTable& t) {
        // Zero is kInvalid, so a 16-bit pattern that no code claims is rejected in Block.
        std::memset(e, 0, sizeof e);
        // Writes the entry at every index that starts with the code, whatever bits follow. The
        // escape, bits 1 of length 6, leaves 10 free bits and so fills 1024 to 2047.
        auto put = [&](pic::Code c, AcEntry v) {
            const int free = 16 - c.length;
            const uint32_t first = uint32_t(c.bits) << free;
            for (uint32_t i = 0; i < (1u << free); ++i) e[first + i] = v;
        };
        for (int i = 0; i < t.count; ++i)
            put(t.entries[i].code, {kRunLevel, t.entries[i].code.length, t.entries[i].run, t.entries[i].level});
        put(t.endOfBlock, {kEndOfBlock, t.endOfBlock.length, 0, 0});
        put(pic::kAcEscape, {kEscape, pic::kAcEscape.length, 0, 0});
    }
};

// Both tables are built on the first call whichever flag is set. Each takes 256 KB, which is why
// they live on the heap and are kept for the whole run.
const AcLookup& Lookup(uint8_t flags) {
    static const std::unique_ptr<AcLookup> t0 = std::make_unique<AcLookup>(pic::kAcTable0);
    static const std::unique_ptr<AcLookup> t1 = std::make_unique<AcLookup>(pic::kAcTable1);
    return (flags & pic::kFlagIntraVlc) ? *t1 : *t0;
}

// DC sizes looked up by their next 10 bits (the longest code, chroma sizes 10 and 11).
struct DcLookup {
    uint8_t size[1 << 10], length[1 << 10];
    explicit DcLookup(const std::array<pic::Code, 12>& codes) {
        std::memset(length, 0, sizeof length);
        std::memset(size, 0, sizeof size);
        for (size_t s = 0; s < codes.size(); ++s) {
            const int free = 10 - codes[s].length;
            const uint32_t first = uint32_t(codes[s].bits) << free;
            for (uint32_t i = 0; i < (1u << free); ++i) {
                size[first + i] = uint8_t(s);
                length[first + i] = codes[s].length;
            }
        }
    }
};

// Component 0 is luma; 1 and 2, Cb and Cr, share one table but keep separate predictors in the
// decoder.
const DcLookup& DcOf(int component) {
    static const DcLookup luma(pic::kDcLumaSize), chroma(pic::kDcChromaSize);
    return component == 0 ? luma : chroma;
}

} // namespace

// Near the end of the span the window is built a byte at a time, zeros past the end.
uint32_t BitReader::PeekNearEnd(int n) const {
    // Peek also sends a length of 0 here, since its own shift by 64 would be undefined.
    if (n == 0) return 0;
    uint64_t window = 0;
    // Five bytes always suffice: at most 7 bits already consumed in the first byte plus 32 wanted
    // make 39 of the 40.
    const size_t byte = m_pos >> 3, bytes = m_bits >> 3;
    if (byte + 5 <= bytes) {
        const uint8_t* p = m_data + byte;
        window = uint64_t(p[0]) << 32 | uint64_t(p[1]) << 24 | uint64_t(p[2]) << 16 | uint64_t(p[3]) << 8 | p[4];
    } else {
        for (size_t i = 0; i < 5; ++i) window = (window << 8) | (byte + i < bytes ? m_data[byte + i] : 0);
    }
    // Puts the next unread bit at bit 39; consumed bits move above it and the mask drops them.
    window <<= (m_pos & 7);
    return uint32_t((window >> (40 - n)) & ((uint64_t(1) << n) - 1));
}

void IntraDecoder::Begin(uint8_t flags, int quantiserCode) {
    m_flags = flags;
    m_quantiserCode = quantiserCode;
    // The reset value grows with the precision, from 128 to 1024, so that after the scaling in
    // Block it is a DC coefficient of 1024 at each precision, which is mid-grey.
    const int reset = 1 << (7 + (flags & pic::kFlagDcPrecision));
    std::fill(std::begin(m_dcPredictor), std::end(m_dcPredictor), reset);
    m_error = "";
}

// One block: DC differential, AC run/levels to the end of block, inverse scan and quantisation.
bool IntraDecoder::Block(BitReader& bits, int component, int16_t coef[64]) {
    const bool mpeg1 = (m_flags & pic::kFlagMpeg1) != 0;
    const DcLookup& dc = DcOf(component);
    const uint32_t dcPeek = bits.Peek(10);
    const int size = dc.size[dcPeek];
    uint32_t diffBits = 0;
    if (!bits.Skip(dc.length[dcPeek]) || !bits.Read(size, diffBits)) return Fail("DC code past the end of the input");
    int diff = 0;
    // A leading 0 bit marks a negative difference. With size 3, bits 101 give 5, while 010 give 2
    // - 7 = -5.
    if (size > 0) diff = diffBits >= (1u << (size - 1)) ? int(diffBits) : int(diffBits) - ((1 << size) - 1);
    int& predictor = m_dcPredictor[component];
    predictor += diff;

    const uint8_t* scan = (m_flags & pic::kFlagAltScan) ? pic::kAltScan.data() : pic::kZigZag.data();
    const int scale = pic::QuantiserScale(m_quantiserCode, m_flags);
    // Without samples only the codes are read and checked: no coefficient is worked out.
    const bool samples = m_bSamples;
    int sum = 0;
    if (samples) {
        std::memset(coef, 0, 64 * sizeof(int16_t));
        // DC bypasses the matrix and the quantiser scale; only the precision matters. At precision
        // 2 the factor is 2, so a predictor of 512 becomes 1024.
        const int dcValue = std::clamp(predictor * (8 >> (m_flags & pic::kFlagDcPrecision)), -2048, 2047);
        coef[0] = int16_t(dcValue);
        sum = dcValue;
    }
    const AcLookup& ac = Lookup(m_flags);
    for (int i = 0;;) {
        const AcEntry& e = ac.e[bits.Peek(16)];
        if (e.kind == kInvalid) return Fail("invalid AC code");
        // Peek pads with zeros past the end, so a code can match on bits that do not exist; its
        // length has to be checked against what is left.
        if (e.length > bits.Left()) return Fail("AC code past the end of the input");
        bits.Skip(e.length);
        if (e.kind == kEndOfBlock) break;
        int run = e.run, level = 0;
        uint32_t v = 0;
        if (e.kind == kEscape) {
            if (!bits.Read(6, v)) return Fail("escape past the end of the input");
            run = int(v);
            if (mpeg1) {
                if (!bits.Read(8, v)) return Fail("escape past the end of the input");
                // MPEG-1 levels take one signed byte, except that 0 and 0x80 announce a second
                // byte for larger magnitudes: 0x00 0xC8 is 200 and 0x80 0x38 is 56 - 256 = -200.
                if (v == 0 || v == 0x80) {
                    uint32_t more = 0;
                    if (!bits.Read(8, more)) return Fail("escape past the end of the input");
                    level = v == 0 ? int(more) : int(more) - 256;
                } else {
                    level = int(int8_t(uint8_t(v)));
                }
            } else {
                if (!bits.Read(12, v)) return Fail("escape past the end of the input");
                // The level is 12-bit two's complement: 0xFFB is 4091 - 4096 = -5.
                level = int(v) - ((v & 0x800) ? 4096 : 0);
                if (level == 0 || level == -2048) return Fail("forbidden escape level");
            }
            // Only the two-byte MPEG-1 form with both bytes 0 still reaches this with level 0.
            if (level == 0) return Fail("forbidden escape level");
        } else {
            if (!bits.Read(1, v)) return Fail("AC sign past the end of the input");
            level = v ? -int(e.level) : int(e.level);
        }
        // Position 0 is the DC, so a first run of 2 lands on scan position 3. The limit must be
        // tested before the scan table is indexed, and also when no samples are made.
        i += run + 1;
        if (i > 63) return Fail("AC coefficients run past the block");
        if (!samples) continue;
        const int pos = scan[i];
        // The matrix is in natural order, hence pos and not i. Division truncates towards zero:
        // level 3, weight 19 and scale 2 give 228 / 32 = 7, or 228 / 16 = 14 for MPEG-1.
        int value = (2 * level * int(pic::kIntraMatrix[size_t(pos)]) * scale) / (mpeg1 ? 16 : 32);
        // MPEG-1 forces non-zero values odd by stepping towards zero: 14 becomes 13 and -14
        // becomes -13.
        if (mpeg1 && value != 0 && (value & 1) == 0) value -= value > 0 ? 1 : -1;
        value = std::clamp(value, -2048, 2047);
        coef[pos] = int16_t(value);
        sum += value;
    }
    // MPEG-2 mismatch control: an even sum toggles the last coefficient's lowest bit.
    if (samples && !mpeg1 && (sum & 1) == 0) coef[63] = int16_t(coef[63] ^ 1);
    return true;
}

// After a false return the reader stands somewhere inside the macroblock and out may be partly
// written, so decoding cannot resume from there.
bool IntraDecoder::Next(BitReader& bits, YuvMacroblock& out) {
    while (bits.Left() >= pic::kStuffing.length && bits.Peek(pic::kStuffing.length) == pic::kStuffing.bits)
        bits.Skip(pic::kStuffing.length);
    uint32_t v = 0;
    if (!bits.Read(1, v)) return Fail("macroblock past the end of the input");
    if (v != 1) return Fail("macroblock address increment other than 1");
    if (!bits.Read(1, v)) return Fail("macroblock type past the end of the input");
    bool quant = false;
    // A type of 1 is plain intra; 01 is intra with its own quantiser code, which follows dct_type.
    if (v == 0) {
        if (!bits.Read(1, v)) return Fail("macroblock type past the end of the input");
        if (v != 1) return Fail("macroblock type not intra");
        quant = true;
    }
    uint32_t fieldDct = 0;
    if ((m_flags & pic::kFlagDctType) && !bits.Read(1, fieldDct)) return Fail("dct_type past the end of the input");
    if (quant) {
        if (!bits.Read(5, v)) return Fail("quantiser code past the end of the input");
        if (v == 0) return Fail("quantiser code 0");
        // Stays in force for later macroblocks until one brings another code.
        m_quantiserCode = int(v);
    }
    int16_t coef[64];
    int pixels[64];
    for (int b = 0; b < 6; ++b) {
        const int component = b < 4 ? 0 : b - 3;
        if (!Block(bits, component, coef)) return false;
        // Block leaves coef unset when samples are off, so the transform must not run; out is left
        // untouched.
        if (!m_bSamples) continue;
        pic::InverseDct(coef, pixels);
        if (b < 4) {
            const int x0 = (b & 1) * 8;
            for (int r = 0; r < 8; ++r) {
                // A field DCT codes even lines in the upper blocks and odd lines in the lower.
                const int line = fieldDct ? (b >> 1) + 2 * r : (b >> 1) * 8 + r;
                for (int c = 0; c < 8; ++c) out.y[line * 16 + x0 + c] = uint8_t(std::clamp(pixels[r * 8 + c], 0, 255));
            }
        } else {
            uint8_t* plane = b == 4 ? out.cb : out.cr;
            for (int i = 0; i < 64; ++i) plane[i] = uint8_t(std::clamp(pixels[i], 0, 255));
        }
    }
    return true;
}

IntraDecoder::After IntraDecoder::Lookahead(BitReader& bits) {
    while (bits.Left() >= pic::kStuffing.length && bits.Peek(pic::kStuffing.length) == pic::kStuffing.bits)
        bits.Skip(pic::kStuffing.length);
    // The 1 bit is the next macroblock's address increment. It is only peeked, because Next reads
    // it again.
    if (bits.Left() >= 1 && bits.Peek(1) == 1) return After::More;
    // At bit position 13 this is 3 bits; on a byte boundary it is 0, and the empty peek below
    // passes as zero.
    const size_t toByte = (8 - bits.Position() % 8) % 8;
    if (bits.Left() < toByte + 24 || bits.Peek(int(toByte)) != 0) {
        m_error = "picture not closed by a start code";
        return After::Error;
    }
    bits.Skip(toByte);
    if (bits.Peek(24) != 1) {
        m_error = "picture not closed by a start code";
        return After::Error;
    }
    return After::End;
}

void ToRgba(const YuvMacroblock& mb, uint8_t* out) {
    for (int cy = 0; cy < 8; ++cy)
        for (int cx = 0; cx < 8; ++cx) {
            const pic::ChromaTerms c = pic::ChromaOf(mb.cb[cy * 8 + cx], mb.cr[cy * 8 + cx]);
            for (int dy = 0; dy < 2; ++dy)
                for (int dx = 0; dx < 2; ++dx) {
                    const int i = (cy * 2 + dy) * 16 + cx * 2 + dx;
                    const pic::Rgb rgb = pic::LumaToRgb(mb.y[i], c);
                    uint8_t* p = out + i * 4;
                    p[0] = rgb.r;
                    p[1] = rgb.g;
                    p[2] = rgb.b;
                    p[3] = pic::kDecodedAlpha;
                }
        }
}

size_t DecodePicture(const uint8_t* data, size_t size, int mbx, int mby, YuvPicture& out, const char** error) {
    auto fail = [&](const char* what) {
        if (error) *error = what;
        return size_t(0);
    };
    if (size < 1 || mbx < 1 || mby < 1) return fail("empty picture");
    out.width = mbx * 16;
    out.height = mby * 16;
    out.y.assign(size_t(out.width) * size_t(out.height), 0);
    out.cb.assign(size_t(out.width / 2) * size_t(out.height / 2), 0);
    out.cr.assign(out.cb.size(), 0);
    BitReader bits;
    // Bit position 8 steps over the flag byte, which goes to Begin instead.
    bits.Reset(data, size, 8);
    IntraDecoder dec;
    // Quantiser code 1 holds until a macroblock carries its own.
    dec.Begin(data[0], 1);
    YuvMacroblock mb;
    for (int my = 0; my < mby; ++my)
        for (int mx = 0; mx < mbx; ++mx) {
            if (!dec.Next(bits, mb)) return fail(dec.Error());
            const IntraDecoder::After after = dec.Lookahead(bits);
            const bool last = mx == mbx - 1 && my == mby - 1;
            if (after == IntraDecoder::After::Error) return fail(dec.Error());
            // The end must come exactly after the last macroblock; an earlier end or a further
            // macroblock fails the picture.
            if ((after == IntraDecoder::After::End) != last)
                return fail(last ? "picture holds more macroblocks than its size" : "picture ends early");
            for (int r = 0; r < 16; ++r)
                std::memcpy(&out.y[size_t(my * 16 + r) * size_t(out.width) + size_t(mx * 16)], &mb.y[r * 16], 16);
            for (int r = 0; r < 8; ++r) {
                const size_t at = size_t(my * 8 + r) * size_t(out.width / 2) + size_t(mx * 8);
                std::memcpy(&out.cb[at], &mb.cb[r * 8], 8);
                std::memcpy(&out.cr[at], &mb.cr[r * 8], 8);
            }
        }
    return bits.Position() / 8 + 4;
}

} // namespace hw::ipu
