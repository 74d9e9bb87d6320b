// VIF1 packet builder of the virtual console: a DMA chain for channel 1 (tags carry VIF codes)
// holding DIRECT sections of GIF packets and image references. The buffer must be in main
// memory and 16-byte aligned; the builder does not check its size (the caller does).
#pragma once

#include <cstdint>

struct sceVif1Packet {
    uint32_t* pCurrent;  // next word to write
    uint32_t* pBase;     // start of the chain
    uint32_t* pDmaTag;   // the open CNT tag, or null
    uint32_t* pDirect;   // the open DIRECT code, or null
    uint32_t* pGifTag;   // the open GIF tag, or null
};

void sceVif1PkInit(sceVif1Packet* p, void* base);
void sceVif1PkReset(sceVif1Packet* p);
// Closes the open tag and opens a CNT tag whose VIF code slots take the next codes; opt1 is
// written as the first code (0 = NOP).
void sceVif1PkCnt(sceVif1Packet* p, uint32_t opt1);
// Opens a DIRECT section (padding with NOPs so its data starts on a quadword); irq sets the
// code's interrupt bit. Opens a CNT tag first when none is open.
void sceVif1PkOpenDirectCode(sceVif1Packet* p, int irq);
void sceVif1PkCloseDirectCode(sceVif1Packet* p);
// Opens a GIF tag (tag[0] the low 64 bits, tag[1] the register descriptors); closing sets NLOOP
// from the data added, by NREG registers of 64 bits (A+D counts 128).
void sceVif1PkOpenGifTag(sceVif1Packet* p, uint64_t tagLow, uint64_t tagRegs);
void sceVif1PkCloseGifTag(sceVif1Packet* p);
void sceVif1PkAddGsData(sceVif1Packet* p, uint64_t data);
void sceVif1PkAddGsAD(sceVif1Packet* p, uint32_t addr, uint64_t data);
// Reserves count words; returns where they start.
uint32_t* sceVif1PkReserve(sceVif1Packet* p, uint32_t count);
// Closes the open tag and appends an END tag whose first VIF code is opt2.
void sceVif1PkEnd(sceVif1Packet* p, uint32_t opt2);
// Closes the open tag; the chain is then ready to send. Returns its size in quadwords.
uint32_t sceVif1PkTerminate(sceVif1Packet* p);
// Appends an image transfer: the BITBLTBUF/TRXPOS/TRXREG/TRXDIR set-up in a DIRECT section, then
// a REF of size quadwords at image through DIRECT (more than 32,767 quadwords go as several IMAGE
// tags and references). The caller opens a new CNT for what follows.
void sceVif1PkRefLoadImage(sceVif1Packet* p, uint16_t bp, uint8_t psm, uint16_t bw, const void* image,
                           uint32_t size, uint32_t x, uint32_t y, uint32_t w, uint32_t h);
