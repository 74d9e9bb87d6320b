/*
 * Turns fields into little-endian bytes and back around ISerialise. Each field is first encoded
 * into a local buffer, Move writes that buffer or fills it, and a complete read is decoded into
 * the field. Since one routine serves both directions, the order of calls alone fixes the layout.
 */
#include "System/SerialiseFields.h"

#include <cstring>

namespace {

// Moves the n little-endian bytes of a field through the serialiser.
unsigned Move(ISerialise& s, u8* pBytes, unsigned n)
{
    // Room for the largest field, a matrix of 16 floats; n must not exceed 64.
    u8 tmp[64];
    if (s.IsWriting())
        return s.Serialise(pBytes, n);
    // Reading goes through tmp so that a short read leaves the caller's bytes alone.
    const unsigned uGot = s.Serialise(tmp, n);
    if (uGot == n)
        std::memcpy(pBytes, tmp, n);
    return uGot;
}

template <class T> void ToLE(T v, u8* b)
{
    u64 u = 0;
    std::memcpy(&u, &v, sizeof(T));
    // Lowest byte first: 0x12345678 is stored as 78 56 34 12.
    for (unsigned i = 0; i < sizeof(T); ++i)
        b[i] = static_cast<u8>(u >> (8 * i));
}

template <class T> T FromLE(const u8* b)
{
    u64 u = 0;
    for (unsigned i = 0; i < sizeof(T); ++i)
        u |= static_cast<u64>(b[i]) << (8 * i);
    T v;
    std::memcpy(&v, &u, sizeof(T));
    return v;
}

template <class T> unsigned Scalar(ISerialise& s, T& v)
{
    u8 b[sizeof(T)];
    ToLE(v, b);
    const unsigned n = Move(s, b, sizeof(T));
    if (s.IsReading() && n == sizeof(T))
        v = FromLE<T>(b);
    return n;
}

unsigned Floats(ISerialise& s, float* p, unsigned uCount)
{
    // Holds 16 floats at most, so uCount must stay within 16.
    u8 b[64];
    for (unsigned i = 0; i < uCount; ++i)
        ToLE(p[i], b + 4 * i);
    const unsigned n = Move(s, b, 4 * uCount);
    if (s.IsReading() && n == 4 * uCount)
        for (unsigned i = 0; i < uCount; ++i)
            p[i] = FromLE<float>(b + 4 * i);
    return n;
}

} // namespace

unsigned Serialise(ISerialise& s, u32& v) { return Scalar(s, v); }
unsigned Serialise(ISerialise& s, s32& v) { return Scalar(s, v); }
unsigned Serialise(ISerialise& s, u16& v) { return Scalar(s, v); }
unsigned Serialise(ISerialise& s, s16& v) { return Scalar(s, v); }
unsigned Serialise(ISerialise& s, u8& v) { return Scalar(s, v); }
unsigned Serialise(ISerialise& s, float& v) { return Scalar(s, v); }

unsigned Serialise(ISerialise& s, bool& v)
{
    u32 u = v ? 1u : 0u;
    const unsigned n = Scalar(s, u);
    // Any stored value but 0 reads as true.
    if (s.IsReading() && n == 4)
        v = u != 0;
    return n;
}

unsigned SerialiseBOOL(ISerialise& s, BOOL& v) { return Scalar(s, v); }
unsigned Serialise(ISerialise& s, MAv3& v) { return Floats(s, v.m_Vector, 4); }
unsigned Serialise(ISerialise& s, MAv4& v) { return Floats(s, &v[0], 4); }
unsigned Serialise(ISerialise& s, MAm4& m) { return Floats(s, &m[0][0], 16); }

unsigned SerialisePad(ISerialise& s, unsigned uBytes)
{
    u8 zero[16] = {};
    unsigned uMoved = 0;
    while (uBytes > 0) {
        const unsigned n = uBytes < 16 ? uBytes : 16;
        u8 b[16];
        // Cleared again for each block, because a read overwrites b. A pad of 40 bytes moves as
        // 16, 16 and 8.
        std::memcpy(b, zero, sizeof(b));
        const unsigned uGot = s.Serialise(b, n);
        uMoved += uGot;
        // A short block ends the loop, and the total then falls below uBytes.
        if (uGot != n)
            break;
        uBytes -= n;
    }
    return uMoved;
}
