/*
 * Encodes an RGBA image as one intra MPEG picture in two wrappings that share the same macroblock
 * bits. Macroblocks checks the input and converts each 16x16 tile to luma and halved chroma;
 * MacroblockCoder transforms, quantises and codes it. The coder carries state from one macroblock
 * to the next, so a single coder must see the picture in raster order. The bits go to their own
 * writer and are appended after the headers, which must describe the same flags and size.
 */
#include "mpic/PicEncoder.h"

#include "ipu/PicCode.h"
#include "mpic/BitWriter.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <utility>

namespace mpic {
namespace {

void Check(bool ok, const char* what) {
    if (!ok) throw EncodeError(what);
}

// (run, level) -> code, per AC table.
const std::map<std::pair<int, int>, pic::Code>& CodesOf(uint8_t flags) {
    // Built once per table on first use. Levels are looked up by absolute value, as the sign is a
    // separate bit.
    static const auto build = [](const pic::AcTable& t) {
        std::map<std::pair<int, int>, pic::Code> m;
        for (int i = 0; i < t.count; ++i) m[{t.entries[i].run, t.entries[i].level}] = t.entries[i].code;
        return m;
    };
    static const auto t0 = build(pic::kAcTable0), t1 = build(pic::kAcTable1);
    return (flags & pic::kFlagIntraVlc) ? t1 : t0;
}

// Holds what runs on through the picture: the last DC of each component, and whether the first
// macroblock is still to come. Use a new one for each picture.
class MacroblockCoder {
public:
    MacroblockCoder(const PicDesc& d) : m_flags(d.flags), m_quantiser(d.quantiser) {
        // Prediction starts at mid-range: 128 at precision 0, 512 at precision 2. The masked flag
        // bits serve directly as the number.
        std::fill(std::begin(m_pred), std::end(m_pred), 1 << (7 + (d.flags & pic::kFlagDcPrecision)));
    }

    // One macroblock of 16x16 luma and 8x8 chroma samples (doubles, 0..255).
    void Code(BitWriter& w, const double y[256], const double cb[64], const double cr[64]) {
        w.Put(pic::kAddressIncrement1.bits, pic::kAddressIncrement1.length);
        // The quantiser is sent once, in the first macroblock, and stays in force. It is left out
        // when it is 1, the value the slice header of the elementary stream already gives.
        const bool quant = m_first && m_quantiser != 1;
        m_first = false;
        const pic::Code type = quant ? pic::kTypeIntraQuant : pic::kTypeIntra;
        w.Put(type.bits, type.length);
        bool field = false;
        if (m_flags & pic::kFlagDctType) {
            // Field DCT where lines two apart are closer than neighbouring lines (interlaced motion).
            double frameDiff = 0, fieldDiff = 0;
            for (int r = 0; r + 1 < 16; ++r)
                for (int c = 0; c < 16; ++c) frameDiff += std::abs(y[r * 16 + c] - y[(r + 1) * 16 + c]);
            for (int r = 0; r + 2 < 16; ++r)
                for (int c = 0; c < 16; ++c) fieldDiff += std::abs(y[r * 16 + c] - y[(r + 2) * 16 + c]);
            // Equal sums, as in a flat macroblock, keep the frame DCT.
            field = fieldDiff < frameDiff;
            w.PutBit(field ? 1 : 0);
        }
        if (quant) w.Put(uint32_t(m_quantiser), 5);
        double block[64];
        for (int b = 0; b < 4; ++b) {
            const int x0 = (b & 1) * 8;
            for (int r = 0; r < 8; ++r) {
                const int line = field ? (b >> 1) + 2 * r : (b >> 1) * 8 + r;
                for (int c = 0; c < 8; ++c) block[r * 8 + c] = y[line * 16 + x0 + c];
            }
            Block(w, 0, block);
        }
        Block(w, 1, cb);
        Block(w, 2, cr);
    }

private:
    void Block(BitWriter& w, int component, const double samples[64]) {
        double f[64];
        pic::ForwardDct(samples, f);
        const int precision = m_flags & pic::kFlagDcPrecision;
        const bool mpeg1 = (m_flags & pic::kFlagMpeg1) != 0;
        // Precision 0 divides by 8 and clamps to 0..255; precision 2 divides by 2 and clamps to
        // 0..1023.
        const int dc = std::clamp(int(std::lround(f[0] / (8 >> precision))), 0, (1 << (8 + precision)) - 1);
        const int diff = dc - m_pred[component];
        m_pred[component] = dc;
        int size = 0;
        // `size` is the bit length of the difference, and a negative one is sent as diff + 2^size
        // - 1, so its top bit is 0. 5 is sent as 101, -5 as 010, and 0 has no bits after the size
        // code.
        for (int a = std::abs(diff); a; a >>= 1) ++size;
        const pic::Code sc = (component == 0 ? pic::kDcLumaSize : pic::kDcChromaSize)[size_t(size)];
        w.Put(sc.bits, sc.length);
        if (size) w.Put(uint32_t(diff > 0 ? diff : diff + (1 << size) - 1), size);

        const uint8_t* scan = (m_flags & pic::kFlagAltScan) ? pic::kAltScan.data() : pic::kZigZag.data();
        const int scale = pic::QuantiserScale(m_quantiser, m_flags);
        // The largest level an escape can carry in each format.
        const int maxLevel = mpeg1 ? 255 : 2047;
        const auto& codes = CodesOf(m_flags);
        int run = 0;
        for (int i = 1; i < 64; ++i) {
            const int pos = scan[i];
            // MPEG-1 and MPEG-2 scale intra coefficients differently: a matrix entry of 16 with
            // scale 4 gives a step of 8 in MPEG-1 and 4 in MPEG-2.
            const double step = double(pic::kIntraMatrix[size_t(pos)]) * scale / (mpeg1 ? 8.0 : 16.0);
            const int level = std::clamp(int(std::lround(f[pos] / step)), -maxLevel, maxLevel);
            // Zeros are just counted, and those after the last level are covered by the
            // end-of-block code.
            if (level == 0) {
                ++run;
                continue;
            }
            const auto it = codes.find({run, std::abs(level)});
            if (it != codes.end()) {
                w.Put(it->second.bits, it->second.length);
                w.PutBit(level < 0 ? 1 : 0);
            } else {
                // Pairs without a code of their own are written out: a 6-bit run, then the level.
                // MPEG-2 uses 12 bits of two's complement. MPEG-1 uses one byte up to 127 either
                // way and two beyond: 200 is 00 C8, -200 is 80 38.
                w.Put(pic::kAcEscape.bits, pic::kAcEscape.length);
                w.Put(uint32_t(run), 6);
                if (!mpeg1) {
                    w.Put(uint32_t(level) & 0xFFF, 12);
                } else if (level >= -127 && level <= 127) {
                    w.Put(uint32_t(level) & 0xFF, 8);
                } else {
                    w.Put(level > 0 ? 0x00 : 0x80, 8);
                    w.Put(uint32_t(level > 0 ? level : level + 256) & 0xFF, 8);
                }
            }
            run = 0;
        }
        const pic::Code eob = pic::AcTableOf(m_flags).endOfBlock;
        w.Put(eob.bits, eob.length);
    }

    uint8_t m_flags;
    int m_quantiser;
    int m_pred[3];
    bool m_first = true;
};

// The macroblocks of the whole picture, raster order.
BitWriter Macroblocks(const uint8_t* rgba, size_t bytes, int width, int height, const PicDesc& desc) {
    // The range check comes first so that the buffer check multiplies positive sizes. 4095 is also
    // the most the 12-bit size fields of the sequence header can hold.
    Check(width >= 16 && height >= 16 && width <= 4095 && height <= 4095, "picture size outside 16..4095");
    Check(rgba && bytes >= size_t(width) * size_t(height) * 4, "image buffer smaller than its size");
    Check(desc.quantiser >= 1 && desc.quantiser <= 31, "quantiser code outside 1..31");
    Check((desc.flags & 0x08) == 0, "picture flag bit 3 is not used");
    // Partial macroblocks at the right and bottom are dropped: 100x50 codes 96x48. Pixel addresses
    // still step by the full width.
    const int mbx = width / 16, mby = height / 16;
    MacroblockCoder coder(desc);
    BitWriter w;
    double y[256], cb[64], cr[64];
    for (int my = 0; my < mby; ++my)
        for (int mx = 0; mx < mbx; ++mx) {
            double cbSum[64] = {}, crSum[64] = {};
            for (int r = 0; r < 16; ++r)
                for (int c = 0; c < 16; ++c) {
                    const uint8_t* p = rgba + (size_t(my * 16 + r) * size_t(width) + size_t(mx * 16 + c)) * 4;
                    double yy, u, v;
                    pic::RgbToYCbCr(p[0], p[1], p[2], yy, u, v);
                    y[r * 16 + c] = yy;
                    // Each chroma sample sums a 2x2 pixel square; the division by 4 below makes it
                    // the mean.
                    cbSum[(r >> 1) * 8 + (c >> 1)] += u;
                    crSum[(r >> 1) * 8 + (c >> 1)] += v;
                }
            for (int i = 0; i < 64; ++i) {
                cb[i] = cbSum[i] / 4;
                cr[i] = crSum[i] / 4;
            }
            coder.Code(w, y, cb, cr);
        }
    return w;
}

void StartCode(BitWriter& w, uint8_t code) {
    // Start codes must begin on a byte boundary.
    w.AlignZero();
    w.Put(0x000001, 24);
    w.Put(code, 8);
}

} // namespace

std::vector<uint8_t> EncodePicture(const uint8_t* rgba, size_t bytes, int width, int height, const PicDesc& desc) {
    BitWriter mbs = Macroblocks(rgba, bytes, width, height, desc);
    BitWriter w;
    w.Put(desc.flags, 8);
    w.Append(mbs);
    StartCode(w, pic::kClosingCode);
    return w.Bytes();
}

std::vector<uint8_t> EncodeElementaryStream(const uint8_t* rgba, size_t bytes, int width, int height,
                                            const PicDesc& desc) {
    BitWriter mbs = Macroblocks(rgba, bytes, width, height, desc);
    const bool mpeg1 = (desc.flags & pic::kFlagMpeg1) != 0;
    const bool frameDct = (desc.flags & pic::kFlagDctType) == 0;
    // The header must give the coded size, not the image's, or a decoder would expect macroblocks
    // that were not written.
    const int codedWidth = width / 16 * 16, codedHeight = height / 16 * 16;
    BitWriter w;
    StartCode(w, 0xB3); // sequence header
    w.Put(uint32_t(codedWidth), 12);
    w.Put(uint32_t(codedHeight), 12);
    w.Put(1, 4);       // square pixels
    w.Put(3, 4);       // 25 pictures a second
    w.Put(20000, 18);  // bit rate in 400 bit/s
    w.PutBit(1);
    w.Put(112, 10);    // buffer size in 16 kbit
    w.Put(0, 3);       // not constrained, default matrices
    // Leaving out the extensions is what marks the stream as MPEG-1.
    if (!mpeg1) {
        StartCode(w, 0xB5); // sequence extension
        w.Put(1, 4);
        w.Put(0x48, 8);    // main profile, main level
        w.PutBit(0);       // not progressive: frames may use field DCT
        w.Put(1, 2);       // 4:2:0
        w.Put(0, 4);
        w.Put(0, 12);
        w.PutBit(1);
        w.Put(0, 8);
        w.PutBit(1);       // low delay
        w.Put(0, 7);
    }
    StartCode(w, 0xB8); // group of pictures
    w.Put(0, 1 + 5 + 6);
    w.PutBit(1);
    w.Put(0, 6 + 6);
    w.PutBit(1);          // closed
    w.PutBit(0);
    StartCode(w, 0x00); // picture
    w.Put(0, 10);
    w.Put(1, 3);          // intra
    w.Put(0xFFFF, 16);
    w.PutBit(0);
    if (!mpeg1) {
        StartCode(w, 0xB5); // picture coding extension
        w.Put(8, 4);
        w.Put(0xFFFF, 16);
        w.Put(desc.flags & pic::kFlagDcPrecision, 2);
        w.Put(3, 2);          // frame picture
        w.PutBit(1);          // top field first
        // Must be 1 exactly when the coder writes no DCT type bit; otherwise a decoder would lose
        // its place in the first macroblock.
        w.PutBit(frameDct ? 1 : 0);
        w.PutBit(0);
        w.PutBit((desc.flags & pic::kFlagQScaleType) ? 1 : 0);
        w.PutBit((desc.flags & pic::kFlagIntraVlc) ? 1 : 0);
        w.PutBit((desc.flags & pic::kFlagAltScan) ? 1 : 0);
        w.PutBit(0);
        w.PutBit(frameDct ? 1 : 0); // chroma 4:2:0 type follows progressive_frame
        w.PutBit(frameDct ? 1 : 0);
        w.PutBit(0);
    }
    StartCode(w, 0x01); // one slice from the first row, running on over every row
    // Quantiser code 1, which the first macroblock replaces if the picture uses another.
    w.Put(1, 5);
    w.PutBit(0);
    // The slice header ends six bits into a byte, so these bits sit at a different alignment than
    // in EncodePicture.
    w.Append(mbs);
    StartCode(w, 0xB7);
    return w.Bytes();
}

} // namespace mpic
