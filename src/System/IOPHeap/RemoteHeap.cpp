/*
 * Turns heap operations into blocking remote calls: the shared request record is cleared and
 * filled, Call sends it, and the answer is read from the buffer named for that call. Send alone
 * bypasses the server, queuing a DMA transfer and polling it to its end. The constructor binds and
 * sends the init call, so whatever get() returns is ready for use. The request and result records
 * are shared, so operations must not overlap.
 */
#include "System/IOPHeap/RemoteHeap.h"

#include <cstring>

#include "hw/clock.h"
#include "hw/memory.h"
#include "sce/kernel.h"

CRemoteHeap* CRemoteHeap::me = nullptr;

CRemoteHeap* CRemoteHeap::get() {
    if (!me) me = new CRemoteHeap;
    return me;
}

void CRemoteHeap::release() {
    // Sends nothing to the server; the next get() binds and initialises again.
    delete me;
    me = nullptr;
}

CRemoteHeap::CRemoteHeap() {
    std::memset(&clientData, 0, sizeof clientData);
    // The module may still be starting: bind until its server answers.
    hw::RetryGuard bind("binding the I/O-processor heap server");
    for (;;) {
        // A non-negative return only means the bind went through; serve stays null while the
        // server is unregistered, so the bind is repeated.
        if (sceSifBindRpc(&clientData, HEAP_SERVER_ID, 0) >= 0) {
            hw::Idle(); // the console waits a while before it looks
            if (clientData.serve) break;
        }
        bind.Failed();
    }
    ClearRequest();
    Call(HEAP_FN_INIT, &result, sizeof result);
}

void CRemoteHeap::ClearRequest() {
    request.id = HEAP_SERVER_ID;
    request.addrEE = 0;
    request.addrIOP = 0;
    request.size = 0;
}

void CRemoteHeap::Call(unsigned int fno, void* pReceive, int iSize) {
    // Writes cached data back to memory, where the DMA that carries the request reads it.
    FlushCache(0);
    hw::RetryGuard guard("calling the I/O-processor heap server");
    // Mode 0 blocks until the server has replied, so pReceive is filled on return.
    while (sceSifCallRpc(&clientData, fno, 0, &request, sizeof request, pReceive, iSize, nullptr, nullptr) < 0) {
        guard.Failed();
        hw::Idle();
    }
    FlushCache(0);
}

void* CRemoteHeap::Allocate(unsigned int size) {
    if (size == 0 || (size & 15)) return nullptr;
    ClearRequest();
    request.size = size;
    // The reply overwrites the request itself, and the block's address comes back in addrIOP.
    Call(HEAP_FN_ALLOCATE, &request, sizeof request);
    return IOPPointer(request.addrIOP);
}

int CRemoteHeap::Free(void* pIOP) {
    ClearRequest();
    request.addrIOP = IOPAddress(pIOP);
    Call(HEAP_FN_FREE, &result, sizeof result);
    return static_cast<int>(result.result);
}

int CRemoteHeap::Send(void* pEE, void* pIOP, unsigned int size) {
    if ((reinterpret_cast<uintptr_t>(pEE) & 15) || (IOPAddress(pIOP) & 3) || (size & 15)) return 0;
    if (!hw::InMainMemory(pEE, size)) return 0;
    sceSifDmaData transfer = {hw::ToGuest(pEE), IOPAddress(pIOP), size, 0};
    FlushCache(0);
    unsigned int id;
    hw::RetryGuard queue("queuing a transfer to the I/O processor");
    // An id of 0 means the transfer was not queued.
    while ((id = sceSifSetDma(&transfer, 1)) == 0) {
        queue.Failed();
        hw::Idle();
    }
    hw::RetryGuard wait("waiting for a transfer to the I/O processor");
    // The status turns negative once the transfer has finished.
    while (sceSifDmaStat(id) >= 0) {
        wait.Failed();
        hw::Idle();
    }
    return 1;
}

int CRemoteHeap::Receive(void* pEE, void* pIOP, unsigned int size) {
    if (!pEE || !pIOP || !size || (size & 15)) return 0;
    if (!hw::InMainMemory(pEE, size)) return 0;
    ClearRequest();
    request.addrEE = hw::ToGuest(pEE);
    request.addrIOP = IOPAddress(pIOP);
    request.size = size;
    Call(HEAP_FN_RECEIVE, pEE, static_cast<int>(size));
    return 1;
}

BOOL CRemoteHeap::GetMachineID(unsigned int* p) {
    ClearRequest();
    Call(HEAP_FN_MACHINEID, &result, sizeof result);
    // Read as signed, so 0xFFFFFFFF counts as -1 and fails, leaving p untouched.
    if (static_cast<int>(result.result) <= 0) return 0;
    if (p) {
        p[0] = result.data;
        p[1] = result.reserved;
    }
    return 1;
}

void CRemoteHeap::QueryFree(int* pA, int* pB) {
    ClearRequest();
    Call(HEAP_FN_QUERYFREE, &result, sizeof result);
    if (!pA || !pB) return;
    // On success reserved goes out first and data second, the reverse of GetMachineID; a zero
    // result gives -1 in both.
    if (result.result) {
        *pA = static_cast<int>(result.reserved);
        *pB = static_cast<int>(result.data);
    } else {
        *pA = *pB = -1;
    }
}
