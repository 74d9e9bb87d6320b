// MD5 message digest (RFC 1321), laid out as the reference implementation's context so a
// high-score entry stores it as it is: length in bits, chaining state, input block, digest.
#pragma once

#include "system/Types.h"

struct MD5_CTX {
    u32 i[2];       // message length in bits, low word first
    u32 buf[4];     // chaining state
    u8 in[64];      // input block
    u8 digest[16];  // the result after MD5Final
};
static_assert(sizeof(MD5_CTX) == 104);

void MD5Init(MD5_CTX* ctx);
void MD5Update(MD5_CTX* ctx, const u8* pInput, unsigned int len);
void MD5Final(MD5_CTX* ctx);
