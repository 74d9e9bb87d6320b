// Reception of the data the stream player pushes: two receive buffers in main memory, announced
// to the player in software registers 29 and 30 (31 = 1 once both are there), and the handler of
// command 0, which copies the command's header and passes it to the owner's callback.
#pragma once

#include "System/Heap/HeapNew.h"
#include "sce/sifcmd.h"

struct CmdCtx {
    int th_id;
    void (*callback)(void*);
    void* param;
    int calling_th_id;
};

class CmdServer {
    KV_HEAP_NEW
public:
    CmdServer(void (*callback)(void*), int size);
    ~CmdServer();
    CmdServer(const CmdServer&) = delete;
    CmdServer& operator=(const CmdServer&) = delete;

    // Command interrupt: header of the packet to sch, then the owner's callback.
    static void on_int(void* packet, void* server);

    static constexpr int kCmdBuffers = 16;
    // Whether the heap gave both receive buffers.
    static bool buffersReady() { return sdb[0] && sdb[1]; }

private:
    static void announce(int rno, unsigned int value);

    CmdCtx cmd_ctx;
    static sceSifCmdSRData srd;
    static char* sdb[2];
    static sceSifCmdData cmdbuffer[kCmdBuffers];
    static sceSifCmdHdr sch;
};
