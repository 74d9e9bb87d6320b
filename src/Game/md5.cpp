/*
 * Computes an MD5 digest over a message that may arrive in pieces. MD5Init sets the chaining
 * state, MD5Update gathers bytes in the context's 64-byte block and runs Transform whenever it
 * fills, and MD5Final pads through MD5Update and writes the digest. The calls must come in that
 * order, and a context needs MD5Init again before its next message.
 */
#include "Game/md5.h"

#include <cstring>

namespace {

constexpr u32 kSine[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};
constexpr int kShift[64] = {7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 5, 9,  14, 20, 5, 9,
                            14, 20, 5, 9,  14, 20, 5, 9,  14, 20, 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23,
                            4, 11, 16, 23, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21};

// c must lie between 1 and 31, or one of the shifts is undefined; kShift stays within 4 to 23.
u32 Rotl(u32 x, int c) { return (x << c) | (x >> (32 - c)); }

void Transform(u32 buf[4], const u8 block[64]) {
    u32 x[16];
    for (int k = 0; k < 16; ++k)
        x[k] = block[4 * k] | (block[4 * k + 1] << 8) | (block[4 * k + 2] << 16) | (static_cast<u32>(block[4 * k + 3]) << 24);
    u32 a = buf[0], b = buf[1], c = buf[2], d = buf[3];
    for (int j = 0; j < 64; ++j) {
        u32 f;
        int g;
        // Four rounds of 16 steps, where g picks the message word: step 17 takes word (5 * 17 + 1)
        // % 16 = 6.
        if (j < 16) f = (b & c) | (~b & d), g = j;
        else if (j < 32) f = (d & b) | (~d & c), g = (5 * j + 1) % 16;
        else if (j < 48) f = b ^ c ^ d, g = (3 * j + 5) % 16;
        else f = c ^ (b | ~d), g = (7 * j) % 16;
        u32 t = d;
        d = c;
        c = b;
        b = b + Rotl(a + f + kSine[j] + x[g], kShift[j]);
        a = t;
    }
    buf[0] += a;
    buf[1] += b;
    buf[2] += c;
    buf[3] += d;
}

} // namespace

void MD5Init(MD5_CTX* ctx) {
    ctx->i[0] = ctx->i[1] = 0;
    ctx->buf[0] = 0x67452301;
    ctx->buf[1] = 0xefcdab89;
    ctx->buf[2] = 0x98badcfe;
    ctx->buf[3] = 0x10325476;
}

void MD5Update(MD5_CTX* ctx, const u8* pInput, unsigned int len) {
    // The number of bytes already waiting in the block, recovered from the bit count.
    unsigned mdi = (ctx->i[0] >> 3) & 0x3F;
    u32 bits = len << 3;
    // A sum below the old value means the low word wrapped, so one is carried. The three bits that
    // len << 3 loses are added to the high word below.
    if (ctx->i[0] + bits < ctx->i[0]) ++ctx->i[1];
    ctx->i[0] += bits;
    ctx->i[1] += len >> 29;
    for (unsigned n = 0; n < len; ++n) {
        ctx->in[mdi++] = pInput[n];
        if (mdi == 64) {
            Transform(ctx->buf, ctx->in);
            mdi = 0;
        }
    }
}

void MD5Final(MD5_CTX* ctx) {
    // Saved first, because MD5Update counts the padding into the length as well.
    u32 lo = ctx->i[0], hi = ctx->i[1];
    unsigned mdi = (lo >> 3) & 0x3F;
    static const u8 kPadding[64] = {0x80};
    // Fills up to byte 56 of a block, leaving 8 for the length: 3 waiting bytes take 53, 56 take a
    // whole 64.
    unsigned padLen = mdi < 56 ? 56 - mdi : 120 - mdi;
    MD5Update(ctx, kPadding, padLen);
    u8 length[8];
    for (int k = 0; k < 4; ++k) {
        length[k] = static_cast<u8>(lo >> (8 * k));
        length[4 + k] = static_cast<u8>(hi >> (8 * k));
    }
    // These 8 bytes complete the block, so the last Transform runs inside this call.
    MD5Update(ctx, length, 8);
    for (int k = 0; k < 4; ++k)
        for (int b = 0; b < 4; ++b) ctx->digest[4 * k + b] = static_cast<u8>(ctx->buf[k] >> (8 * b));
}
