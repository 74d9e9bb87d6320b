/*
 * Allocates two receive buffers, registers the handler of SIF command 0 and then tells the player
 * where to write. The handler goes in before the addresses are announced, and register 31 is sent
 * last. Buffers and packets are static, so only one server can be in use at a time.
 */
#include "xavstr/ee/CmdServer.h"

#include <cstdio>
#include <cstring>

#include "System/Heap/Heap.h"
#include "hw/clock.h"
#include "hw/memory.h"
#include "sce/kernel.h"

sceSifCmdSRData CmdServer::srd;
char* CmdServer::sdb[2];
sceSifCmdData CmdServer::cmdbuffer[CmdServer::kCmdBuffers];
sceSifCmdHdr CmdServer::sch;

CmdServer::CmdServer(void (*callback)(void*), int size) : cmd_ctx{} {
    for (char*& b : sdb) b = static_cast<char*>(HeapAllocate(static_cast<unsigned>(size), 64, __LINE__, "cmd.h"));
    sceSifInitCmd();
    sceSifSetCmdBuffer(cmdbuffer, kCmdBuffers);
    sceSifAddCmdHandler(0, &CmdServer::on_int, this);
    // Buffers the heap could not give are announced as 0: the player then has nowhere to write.
    announce(29, hw::ToGuest(sdb[0]));
    announce(30, hw::ToGuest(sdb[1]));
    announce(31, 1);
    cmd_ctx.callback = callback;
    cmd_ctx.param = &sch;
}

CmdServer::~CmdServer() {
    // The handler goes first, so that no command reaches a server whose buffers are gone.
    sceSifRemoveCmdHandler(0);
    for (char*& b : sdb) {
        HeapFree(b, __LINE__, "cmd.h");
        b = nullptr;
    }
}

void CmdServer::announce(int rno, unsigned int value) {
    std::memset(&srd, 0, sizeof srd);
    srd.chdr.psize = sizeof srd;
    srd.rno = rno;
    srd.value = value;
    hw::RetryGuard guard("announcing the stream buffers");
    while (!sceSifSendCmd(SIF_CMD_SET_SREG, &srd, sizeof srd, nullptr, nullptr, 0)) {
        std::printf("sceSifSendCmd failed, retrying...\n");
        guard.Failed();
    }
}

void CmdServer::on_int(void* packet, void* server) {
    iFlushCache(0);
    std::memcpy(&sch, packet, sizeof sch);
    const CmdServer* self = static_cast<const CmdServer*>(server);
    // A command can arrive before the constructor has set the callback; then only the header is
    // copied.
    if (self->cmd_ctx.callback) self->cmd_ctx.callback(self->cmd_ctx.param);
}
