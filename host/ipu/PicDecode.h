// The macroblock layer of the image processing unit's intra decoding: one picture is a run of
// intra macroblocks (address increment, type, optional dct_type and quantiser code, six blocks)
// with no sequence, picture or slice headers, closed by zero bits to a byte boundary and a start
// code. Decoding never reads past its input: a code that does not fit is an error.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace hw::ipu {

// MSB-first bits of a byte span.
class BitReader {
public:
    void Reset(const uint8_t* data, size_t size, size_t bitPos = 0) {
        m_data = data;
        m_bits = size * 8;
        m_pos = bitPos;
    }
    size_t Position() const { return m_pos; }
    size_t Left() const { return m_pos < m_bits ? m_bits - m_pos : 0; }
    // The next n (<= 32) bits, zeros past the end (callers check Left() before relying on them).
    // Every code of a macroblock is peeked, so the usual case (eight bytes left) is one load here.
    uint32_t Peek(int n) const {
        const size_t byte = m_pos >> 3;
        if (n == 0 || byte + 8 > (m_bits >> 3)) return PeekNearEnd(n);
        uint64_t window;
        std::memcpy(&window, m_data + byte, 8);
        window = __builtin_bswap64(window) << (m_pos & 7);
        return uint32_t(window >> (64 - n));
    }
    bool Skip(size_t n) {
        if (n > Left()) return false;
        m_pos += n;
        return true;
    }
    bool Read(int n, uint32_t& value) {
        if (size_t(n) > Left()) return false;
        value = Peek(n);
        m_pos += size_t(n);
        return true;
    }

private:
    uint32_t PeekNearEnd(int n) const;

    const uint8_t* m_data = nullptr;
    size_t m_bits = 0;
    size_t m_pos = 0;
};

// One decoded macroblock before colour conversion: 16x16 luma, 8x8 of each chroma, row-major.
struct YuvMacroblock {
    uint8_t y[256];
    uint8_t cb[64];
    uint8_t cr[64];
};

class IntraDecoder {
public:
    // A picture begins: flags as in the picture's flag byte (pic::kFlag...), the quantiser code
    // the command gives; the DC predictors reset.
    void Begin(uint8_t flags, int quantiserCode);
    // Decodes the next macroblock. False on a code that is not valid or does not fit the input.
    bool Next(BitReader& bits, YuvMacroblock& out);
    // After a macroblock: whether another follows, or the picture ends here (zero bits to a byte
    // boundary and a start code; the reader is left on the start code), or neither.
    enum class After { More, End, Error };
    After Lookahead(BitReader& bits);
    const char* Error() const { return m_error; }
    // Off: Next reads and checks every code but makes no samples (a run that draws no picture
    // needs only where the picture ends and whether it is sound).
    void SetSamples(bool on) { m_bSamples = on; }

private:
    bool Block(BitReader& bits, int component, int16_t coef[64]);
    bool Fail(const char* what) {
        m_error = what;
        return false;
    }

    uint8_t m_flags = 0;
    int m_quantiserCode = 1;
    int m_dcPredictor[3] = {0, 0, 0};
    const char* m_error = "";
    bool m_bSamples = true;
};

// RGBA of a macroblock, 16 rows of 16 pixels (bytes R, G, B, A): 1,024 bytes.
void ToRgba(const YuvMacroblock& mb, uint8_t* out);

// A whole picture (flag byte, macroblocks, closing word) of mbx x mby macroblocks into planes of
// 16 mbx x 16 mby luma and 8 mbx x 8 mby chroma samples. Returns the bytes used, 0 on an error.
struct YuvPicture {
    int width = 0, height = 0;
    std::vector<uint8_t> y, cb, cr;
};
size_t DecodePicture(const uint8_t* data, size_t size, int mbx, int mby, YuvPicture& out,
                     const char** error = nullptr);

} // namespace hw::ipu
