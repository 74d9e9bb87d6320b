// MSB-first bit writer of the picture encoder.
#pragma once

#include <cstdint>
#include <vector>

namespace mpic {

// Packs bits into bytes from the top bit down. A zero byte is added whenever m_bits reaches a
// multiple of 8, so the unused low bits of the last byte are already zero.
class BitWriter {
public:
    void Put(uint32_t value, int bits) {
        for (int i = bits - 1; i >= 0; --i) PutBit((value >> i) & 1);
    }
    void PutBit(uint32_t bit) {
        if (m_bits % 8 == 0) m_bytes.push_back(0);
        if (bit) m_bytes.back() |= uint8_t(0x80 >> (m_bits % 8));
        ++m_bits;
    }
    // Appends another writer's bits.
    void Append(const BitWriter& other) {
        // Goes bit by bit because this writer may stand in mid-byte.
        for (size_t i = 0; i < other.m_bits; ++i) PutBit((other.m_bytes[i / 8] >> (7 - i % 8)) & 1);
    }
    void AlignZero() {
        while (m_bits % 8) PutBit(0);
    }
    const std::vector<uint8_t>& Bytes() const { return m_bytes; }

private:
    std::vector<uint8_t> m_bytes;
    size_t m_bits = 0;
};

} // namespace mpic
