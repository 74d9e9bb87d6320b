// GS register addresses and GIF tag builders shared by the renderer's packet writers.
#pragma once

#include "system/Types.h"

constexpr u64 GS_PRIM = 0x00, GS_RGBAQ = 0x01, GS_ST = 0x02, GS_UV = 0x03, GS_XYZF2 = 0x04, GS_XYZ2 = 0x05,
              GS_TEX0_1 = 0x06, GS_TEX0_2 = 0x07, GS_CLAMP_1 = 0x08, GS_CLAMP_2 = 0x09, GS_XYZ3 = 0x0D,
              GS_TEX1_1 = 0x14, GS_TEX1_2 = 0x15, GS_XYOFFSET_1 = 0x18, GS_XYOFFSET_2 = 0x19, GS_PRMODECONT = 0x1A,
              GS_MIPTBP1_1 = 0x34, GS_MIPTBP2_1 = 0x36, GS_TEXA = 0x3B, GS_TEXFLUSH = 0x3F, GS_SCISSOR_1 = 0x40,
              GS_SCISSOR_2 = 0x41, GS_ALPHA_1 = 0x42, GS_DTHE = 0x45, GS_COLCLAMP = 0x46, GS_TEST_1 = 0x47,
              GS_TEST_2 = 0x48, GS_PABE = 0x49, GS_FBA_1 = 0x4A, GS_FRAME_1 = 0x4C, GS_FRAME_2 = 0x4D,
              GS_ZBUF_1 = 0x4E, GS_ZBUF_2 = 0x4F, GS_BITBLTBUF = 0x50, GS_TRXPOS = 0x51, GS_TRXREG = 0x52,
              GS_TRXDIR = 0x53, GS_FINISH = 0x61;

constexpr u64 GIF_EOP = 1ull << 15, GIF_FLG_REGLIST = 1ull << 58, GIF_FLG_IMAGE = 2ull << 58;
// The most quadwords one GIF tag can loop over (its NLOOP field is 15 bits).
constexpr u32 kMaxImageQwords = 0x7FFF;
constexpr u64 GIF_REG_AD = 0xE;

// A PACKED tag with one A+D descriptor: nloop register writes follow, one per quadword.
inline void gifTagAD(u64* q, u32 nloop, bool eop) {
    q[0] = nloop | (eop ? GIF_EOP : 0) | 1ull << 60;
    q[1] = GIF_REG_AD;
}

// A REGLIST tag of nreg registers (descriptors in order, 4 bits each).
inline void gifTagRegList(u64* q, u32 nloop, u32 nreg, u64 regs, bool eop) {
    q[0] = nloop | (eop ? GIF_EOP : 0) | GIF_FLG_REGLIST | static_cast<u64>(nreg & 15) << 60;
    q[1] = regs;
}

// An A+D write at quadword i of a packet (after its tag).
inline void gifAD(u64* q, int i, u64 reg, u64 value) {
    q[2 * i] = value;
    q[2 * i + 1] = reg;
}
