/*
 * Packs GS and DMA fields into 16-byte entries at a cursor the caller owns. The register builders
 * go through addGIFad, which puts the value in the low 64 bits and the register address in the
 * high ones, as the GIF expects for an A+D descriptor. Bit fields are masked to their width, so
 * too large a number wraps instead of spilling into its neighbour. Nothing checks the room left:
 * the caller must have the space and must match the counts in the tags to the entries that follow.
 */
#include "xavstr/ee/GSPackets.h"

namespace gsp {

// qwc counts the quadwords to transfer without the tag itself: 16 with DMA_END gives the low word
// 0x70000010. The address keeps 31 bits, which leaves bit 63, the scratchpad flag, clear.
void addDMAscTag(GSQword*& p, unsigned qwc, unsigned id, unsigned addr) {
    (*p)[0] = uint64_t(qwc & 0xFFFF) | uint64_t(id & 7) << 28 | uint64_t(addr & 0x7FFFFFFF) << 32;
    (*p)[1] = 0;
    ++p;
}

// nloop and nreg must match the data that follows, or the GIF reads later entries wrongly. Five
// A+D entries, for instance, take nloop 5, nreg 1 and regs GIF_AD. An nreg of 16 is masked to 0,
// which the GIF reads as 16.
void addGIFtag(GSQword*& p, unsigned nloop, unsigned eop, unsigned pre, unsigned prim, unsigned flg,
               unsigned nreg, uint64_t regs) {
    (*p)[0] = uint64_t(nloop & 0x7FFF) | uint64_t(eop & 1) << 15 | uint64_t(pre & 1) << 46 |
              uint64_t(prim & 0x7FF) << 47 | uint64_t(flg & 3) << 58 | uint64_t(nreg & 0xF) << 60;
    (*p)[1] = regs;
    ++p;
}

void addGIFad(GSQword*& p, unsigned reg, uint64_t value) {
    (*p)[0] = value;
    (*p)[1] = reg;
    ++p;
}

void addBITBLTBUF(GSQword*& p, unsigned sbp, unsigned sbw, unsigned spsm, unsigned dbp, unsigned dbw, unsigned dpsm) {
    addGIFad(p, GS_BITBLTBUF, uint64_t(sbp & 0x3FFF) | uint64_t(sbw & 0x3F) << 16 | uint64_t(spsm & 0x3F) << 24 |
                                  uint64_t(dbp & 0x3FFF) << 32 | uint64_t(dbw & 0x3F) << 48 | uint64_t(dpsm & 0x3F) << 56);
}

void addTRXPOS(GSQword*& p, unsigned ssax, unsigned ssay, unsigned dsax, unsigned dsay, unsigned dir) {
    addGIFad(p, GS_TRXPOS, uint64_t(ssax & 0x7FF) | uint64_t(ssay & 0x7FF) << 16 | uint64_t(dsax & 0x7FF) << 32 |
                               uint64_t(dsay & 0x7FF) << 48 | uint64_t(dir & 3) << 59);
}

void addTRXREG(GSQword*& p, unsigned rrw, unsigned rrh) {
    addGIFad(p, GS_TRXREG, uint64_t(rrw & 0xFFF) | uint64_t(rrh & 0xFFF) << 32);
}

// Writing this register starts the transfer, so it has to follow BITBLTBUF, TRXPOS and TRXREG.
void addTRXDIR(GSQword*& p, unsigned xdir) { addGIFad(p, GS_TRXDIR, xdir & 3); }

void addFRAME(GSQword*& p, unsigned fbp, unsigned fbw, unsigned psm, unsigned fbmsk) {
    addGIFad(p, GS_FRAME_1, uint64_t(fbp & 0x1FF) | uint64_t(fbw & 0x3F) << 16 | uint64_t(psm & 0x3F) << 24 |
                                uint64_t(fbmsk) << 32);
}

// The register holds four bits of the format: a depth format of 0x31 is stored as 1.
void addZBUF(GSQword*& p, unsigned zbp, unsigned psm, unsigned zmsk) {
    addGIFad(p, GS_ZBUF_1, uint64_t(zbp & 0x1FF) | uint64_t(psm & 0xF) << 24 | uint64_t(zmsk & 1) << 32);
}

void addXYOFFSET(GSQword*& p, unsigned ofx, unsigned ofy) {
    addGIFad(p, GS_XYOFFSET_1, uint64_t(ofx & 0xFFFF) | uint64_t(ofy & 0xFFFF) << 32);
}

void addSCISSOR(GSQword*& p, unsigned x0, unsigned x1, unsigned y0, unsigned y1) {
    addGIFad(p, GS_SCISSOR_1, uint64_t(x0 & 0x7FF) | uint64_t(x1 & 0x7FF) << 16 | uint64_t(y0 & 0x7FF) << 32 |
                                  uint64_t(y1 & 0x7FF) << 48);
}

void addPRMODECONT(GSQword*& p, unsigned ac) { addGIFad(p, GS_PRMODECONT, ac & 1); }
void addTEST(GSQword*& p, uint64_t test) { addGIFad(p, GS_TEST_1, test); }
void addCLAMP(GSQword*& p, uint64_t clamp) { addGIFad(p, GS_CLAMP_1, clamp); }

// tw and th are powers of two: a texture 640 pixels wide needs tw 10 (1024). th starts at bit 30
// and crosses into the upper word, hence the 64-bit shifts.
void addTEX0(GSQword*& p, unsigned tbp, unsigned tbw, unsigned psm, unsigned tw, unsigned th, unsigned tcc,
             unsigned tfx, unsigned cbp, unsigned cpsm, unsigned csm, unsigned csa, unsigned cld) {
    addGIFad(p, GS_TEX0_1, uint64_t(tbp & 0x3FFF) | uint64_t(tbw & 0x3F) << 14 | uint64_t(psm & 0x3F) << 20 |
                               uint64_t(tw & 0xF) << 26 | uint64_t(th & 0xF) << 30 | uint64_t(tcc & 1) << 34 |
                               uint64_t(tfx & 3) << 35 | uint64_t(cbp & 0x3FFF) << 37 | uint64_t(cpsm & 0xF) << 51 |
                               uint64_t(csm & 1) << 55 | uint64_t(csa & 0x1F) << 56 | uint64_t(cld & 7) << 61);
}

void addTEX1(GSQword*& p, uint64_t tex1) { addGIFad(p, GS_TEX1_1, tex1); }
void addALPHA(GSQword*& p, uint64_t alpha) { addGIFad(p, GS_ALPHA_1, alpha); }
// Belongs between an upload and the primitive that samples it, because the texture cache may still
// hold the old texels.
void addTEXFLUSH(GSQword*& p) { addGIFad(p, GS_TEXFLUSH, 0); }
void addSCANMSK(GSQword*& p, unsigned msk) { addGIFad(p, GS_SCANMSK, msk & 3); }
void addPRIM(GSQword*& p, uint64_t prim) { addGIFad(p, GS_PRIM, prim); }

void addRGBAQ(GSQword*& p, unsigned r, unsigned g, unsigned b, unsigned a) {
    // Q = 1.0: sprites with UV coordinates do not divide, but the register should hold a sane Q.
    addGIFad(p, GS_RGBAQ, uint64_t(r & 0xFF) | uint64_t(g & 0xFF) << 8 | uint64_t(b & 0xFF) << 16 |
                              uint64_t(a & 0xFF) << 24 | uint64_t(0x3F800000) << 32);
}

void addUV(GSQword*& p, unsigned u, unsigned v) { addGIFad(p, GS_UV, uint64_t(u & 0x3FFF) | uint64_t(v & 0x3FFF) << 16); }

// Coordinates carry four fraction bits, so pixel 100 is 1600. The write also submits the vertex,
// so its colour and UV have to be appended first.
void addXYZ2(GSQword*& p, unsigned x, unsigned y, unsigned z) {
    addGIFad(p, GS_XYZ2, uint64_t(x & 0xFFFF) | uint64_t(y & 0xFFFF) << 16 | uint64_t(z) << 32);
}

void addFINISH(GSQword*& p) { addGIFad(p, GS_FINISH, 0); }

} // namespace gsp
