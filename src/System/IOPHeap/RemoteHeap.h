// The client of the I/O processor's heap server: blocks of I/O-processor memory are allocated and
// freed by remote call, filled from main memory by one sub-processor DMA transfer, and read back by
// a remote call whose answer lands in the caller's buffer. I/O-processor addresses are plain numbers
// carried in pointers; they are never dereferenced on this side.
#pragma once

#include "System/Heap/HeapNew.h"
#include "sce/sif.h"
#include "system/Types.h"

struct HEAP_REQUEST {
    u32 id;
    u32 addrEE;
    u32 addrIOP;
    u32 size;
};
static_assert(sizeof(HEAP_REQUEST) == 16);

struct HEAP_RESULT {
    u32 id;
    u32 result;
    u32 data;
    u32 reserved;
};
static_assert(sizeof(HEAP_RESULT) == 16);

constexpr u32 HEAP_SERVER_ID = 0x21166779;
enum {
    HEAP_FN_INIT = 256,
    HEAP_FN_ALLOCATE = 257,
    HEAP_FN_FREE = 258,
    HEAP_FN_RECEIVE = 259,
    HEAP_FN_MACHINEID = 260,
    HEAP_FN_QUERYFREE = 261,
};

class CRemoteHeap {
public:
    static CRemoteHeap* get();
    static void release();

    // 0 for a size of 0 or not a multiple of 16, or when the server has no room.
    void* Allocate(unsigned int size);
    int Free(void* pIOP);
    // 1 once the bytes are in I/O-processor memory; 0 (nothing sent) for a main-memory address that
    // is not 16-aligned or not in main memory, an I/O-processor address not 4-aligned, or a size
    // not a multiple of 16.
    int Send(void* pEE, void* pIOP, unsigned int size);
    // 1 once the bytes are in pEE; 0 for a null argument, a size not a multiple of 16 or a buffer
    // outside main memory.
    int Receive(void* pEE, void* pIOP, unsigned int size);
    BOOL GetMachineID(unsigned int* p);
    void QueryFree(int* pA, int* pB);

    KV_HEAP_NEW

    sceSifClientData clientData;
    alignas(16) HEAP_REQUEST request;
    alignas(16) HEAP_RESULT result;

    static CRemoteHeap* me;

private:
    CRemoteHeap();
    // Retried until the remote-call layer takes it.
    void Call(unsigned int fno, void* pReceive, int iSize);
    void ClearRequest();
};

// An I/O-processor address as the heap's pointers carry it.
inline u32 IOPAddress(const void* p) { return static_cast<u32>(reinterpret_cast<uintptr_t>(p)); }
inline void* IOPPointer(u32 addr) { return reinterpret_cast<void*>(static_cast<uintptr_t>(addr)); }
