// The DMA library of the virtual console over the DMA controller stand-in (hw/dmac.h): channel
// handles, chain sends and waits. Tags and data must be in main memory (the arena).
#pragma once

#include <cstdint>

// A source-chain tag.
struct alignas(16) sceDmaTag {
    uint16_t qwc;
    uint8_t mark;
    uint8_t id; // bits 4-6: ID (0x00 REFE, 0x10 CNT, 0x20 NEXT, 0x30 REF, 0x50 CALL, 0x60 RET, 0x70 END)
    uint32_t next; // guest address
    uint32_t p[2]; // VIF codes when tags are transferred
};
static_assert(sizeof(sceDmaTag) == 16);

constexpr uint8_t SCE_DMA_REFE = 0x00, SCE_DMA_CNT = 0x10, SCE_DMA_NEXT = 0x20, SCE_DMA_REF = 0x30,
                  SCE_DMA_CALL = 0x50, SCE_DMA_RET = 0x60, SCE_DMA_END = 0x70;

constexpr int SCE_DMA_VIF0 = 0, SCE_DMA_VIF1 = 1, SCE_DMA_GIF = 2;

// A channel handle (the console maps its registers; here it names the channel).
struct sceDmaChan {
    int id;
    uint32_t chcr; // the CHCR bits a send adds: TTE for VIF1 unless cleared by the caller
};

struct sceDmaEnv {
    uint32_t ctrl, pcr, sqwc, rbsr, rbor;
};

// mode 1: stops every channel and resets the controller; returns 0.
int sceDmaReset(int mode);
sceDmaChan* sceDmaGetChan(int id); // nullptr for a channel without a stand-in
void sceDmaGetEnv(sceDmaEnv* env);
void sceDmaPutEnv(const sceDmaEnv* env);
// Starts a chain at tag (a pointer into main memory). Returns 0, or -1 for a tag outside it.
int sceDmaSend(sceDmaChan* d, const void* tag);
// Normal-mode transfer of qwc quadwords from addr.
int sceDmaSendN(sceDmaChan* d, const void* addr, int qwc);
// mode 0: waits until the channel stops (timeout in vertical blanks, 0 = none; -1 on timeout);
// mode 1: returns 1 while it runs.
int sceDmaSync(sceDmaChan* d, int mode, int timeout);
