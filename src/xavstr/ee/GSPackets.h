// Packet builders of the movie display: each appends one 16-byte entry (a DMA tag, a GIF tag, or
// an A+D pair of GS register address and value) at a cursor and advances it, packing the fields
// at the bit positions of the GS register layouts.
#pragma once

#include <cstdint>

typedef uint64_t GSQword[2];

namespace gsp {

// DMA tag ids.
enum { DMA_REFE = 0, DMA_CNT = 1, DMA_NEXT = 2, DMA_REF = 3, DMA_END = 7 };
// GIF data formats.
enum { GIF_PACKED = 0, GIF_REGLIST = 1, GIF_IMAGE = 2 };
// GS register addresses.
enum {
    GS_PRIM = 0x00, GS_RGBAQ = 0x01, GS_UV = 0x03, GS_XYZ2 = 0x05, GS_TEX0_1 = 0x06, GS_CLAMP_1 = 0x08,
    GS_TEX1_1 = 0x14, GS_XYOFFSET_1 = 0x18, GS_PRMODECONT = 0x1A, GS_SCANMSK = 0x22, GS_TEXFLUSH = 0x3F,
    GS_SCISSOR_1 = 0x40, GS_ALPHA_1 = 0x42, GS_TEST_1 = 0x47, GS_FRAME_1 = 0x4C, GS_ZBUF_1 = 0x4E,
    GS_BITBLTBUF = 0x50, GS_TRXPOS = 0x51, GS_TRXREG = 0x52, GS_TRXDIR = 0x53, GS_FINISH = 0x61,
    GIF_AD = 0x0E
};

void addDMAscTag(GSQword*& p, unsigned qwc, unsigned id, unsigned addr);
void addGIFtag(GSQword*& p, unsigned nloop, unsigned eop, unsigned pre, unsigned prim, unsigned flg,
               unsigned nreg, uint64_t regs);
void addGIFad(GSQword*& p, unsigned reg, uint64_t value);
void addBITBLTBUF(GSQword*& p, unsigned sbp, unsigned sbw, unsigned spsm, unsigned dbp, unsigned dbw, unsigned dpsm);
void addTRXPOS(GSQword*& p, unsigned ssax, unsigned ssay, unsigned dsax, unsigned dsay, unsigned dir);
void addTRXREG(GSQword*& p, unsigned rrw, unsigned rrh);
void addTRXDIR(GSQword*& p, unsigned xdir);
void addFRAME(GSQword*& p, unsigned fbp, unsigned fbw, unsigned psm, unsigned fbmsk);
void addZBUF(GSQword*& p, unsigned zbp, unsigned psm, unsigned zmsk);
void addXYOFFSET(GSQword*& p, unsigned ofx, unsigned ofy);
void addSCISSOR(GSQword*& p, unsigned x0, unsigned x1, unsigned y0, unsigned y1);
void addPRMODECONT(GSQword*& p, unsigned ac);
void addTEST(GSQword*& p, uint64_t test);
void addCLAMP(GSQword*& p, uint64_t clamp);
void addTEX0(GSQword*& p, unsigned tbp, unsigned tbw, unsigned psm, unsigned tw, unsigned th, unsigned tcc,
             unsigned tfx, unsigned cbp, unsigned cpsm, unsigned csm, unsigned csa, unsigned cld);
void addTEX1(GSQword*& p, uint64_t tex1);
void addALPHA(GSQword*& p, uint64_t alpha);
void addTEXFLUSH(GSQword*& p);
void addSCANMSK(GSQword*& p, unsigned msk);
void addPRIM(GSQword*& p, uint64_t prim);
void addRGBAQ(GSQword*& p, unsigned r, unsigned g, unsigned b, unsigned a);
void addUV(GSQword*& p, unsigned u, unsigned v);
void addXYZ2(GSQword*& p, unsigned x, unsigned y, unsigned z);
void addFINISH(GSQword*& p);

} // namespace gsp
