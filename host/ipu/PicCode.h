// The picture code shared by the image processing unit's intra decoder and the picture encoder
// (tools/lib/mpic): the layout of a picture's flag byte, scans, the default intra quantiser
// matrix, quantiser scales, the variable-length codes of macroblock types, DC sizes and AC
// run/level pairs, the colour conversion and the 8x8 transforms. Both sides read these tables, so
// a picture the encoder writes decodes with exactly the constants it was made with.
#pragma once

#include <array>
#include <cstdint>

namespace pic {

// A picture's first byte: the unit's decoding parameters.
constexpr uint8_t kFlagMpeg1 = 0x80;       // MPEG-1 escapes and inverse quantisation
constexpr uint8_t kFlagQScaleType = 0x40;  // non-linear quantiser scale
constexpr uint8_t kFlagIntraVlc = 0x20;    // AC codes of the second table
constexpr uint8_t kFlagAltScan = 0x10;     // alternate scan instead of zig-zag
constexpr uint8_t kFlagDctType = 0x04;     // each macroblock carries dct_type (field DCT)
constexpr uint8_t kFlagDcPrecision = 0x03; // intra DC precision 8 + n bits

// The closing word after every picture: a start code 00 00 01 xx.
constexpr uint8_t kClosingCode = 0xB0;

// Scan order position -> natural (row-major) position in the 8x8 block.
extern const std::array<uint8_t, 64> kZigZag;
extern const std::array<uint8_t, 64> kAltScan;
// The default intra quantiser matrix in natural order (the unit loads it at reset).
extern const std::array<uint8_t, 64> kIntraMatrix;
// quantiser_scale_code 1..31 -> scale, non-linear (index 0 unused).
extern const std::array<uint8_t, 32> kNonLinearScale;

// Quantiser scale of a code under a picture's flags.
inline int QuantiserScale(int code, uint8_t flags) {
    if (flags & kFlagMpeg1) return code;
    return (flags & kFlagQScaleType) ? kNonLinearScale[code & 31] : 2 * code;
}

// A variable-length code: its bits (MSB first, right-aligned) and length.
struct Code {
    uint16_t bits;
    uint8_t length;
};

// DC size codes, sizes 0..11.
extern const std::array<Code, 12> kDcLumaSize;
extern const std::array<Code, 12> kDcChromaSize;

// One AC run/level code (level > 0; a sign bit follows the code).
struct RunLevel {
    Code code;
    uint8_t run;
    uint8_t level;
};
struct AcTable {
    const RunLevel* entries;
    int count;
    Code endOfBlock;
};
extern const AcTable kAcTable0; // intra_vlc_format 0
extern const AcTable kAcTable1; // intra_vlc_format 1
constexpr Code kAcEscape{0x01, 6};
inline const AcTable& AcTableOf(uint8_t flags) { return (flags & kFlagIntraVlc) ? kAcTable1 : kAcTable0; }

// Macroblock address increment of 1, the stuffing code, and the intra macroblock types.
constexpr Code kAddressIncrement1{0x1, 1};
constexpr Code kStuffing{0x00F, 11};
constexpr Code kTypeIntra{0x1, 1};
constexpr Code kTypeIntraQuant{0x1, 2};

// Colour conversion: ITU-R BT.601 studio range, chroma sited with the top-left luma sample of
// each 2x2 group. Decoded pictures carry alpha 0x80 (the display draws them without blending).
constexpr uint8_t kDecodedAlpha = 0x80;
struct Rgb {
    uint8_t r, g, b;
};
// R = 1.164(Y-16) + 1.596(Cr-128), G = 1.164(Y-16) - 0.813(Cr-128) - 0.391(Cb-128),
// B = 1.164(Y-16) + 2.018(Cb-128), in fixed point with 16 fractional bits, rounded: the chroma
// terms of one sample pair, then each luma sample through them.
struct ChromaTerms {
    int r, g, b;
};
inline ChromaTerms ChromaOf(int cb, int cr) {
    const int d = cb - 128, e = cr - 128;
    return ChromaTerms{104595 * e, -53281 * e - 25625 * d, 132252 * d};
}
inline uint8_t Clamp16(int v) { return uint8_t(v < 0 ? 0 : v > (255 << 16) ? 255 : v >> 16); }
inline Rgb LumaToRgb(int y, const ChromaTerms& c) {
    const int yy = 76284 * (y - 16) + 32768;
    return Rgb{Clamp16(yy + c.r), Clamp16(yy + c.g), Clamp16(yy + c.b)};
}
inline Rgb YCbCrToRgb(int y, int cb, int cr) { return LumaToRgb(y, ChromaOf(cb, cr)); }
void RgbToYCbCr(int r, int g, int b, double& y, double& cb, double& cr);

// 8x8 transforms in double precision (the inverse one meets the IEEE 1180 accuracy bounds).
void ForwardDct(const double in[64], double out[64]);
void InverseDct(const int16_t in[64], int out[64]);

} // namespace pic
