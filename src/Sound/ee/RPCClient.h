// A client of one module on the I/O processor: it binds to the server, sends a request from its
// 1,024-byte buffer and takes the answer into the same buffer. Calls are issued without waiting;
// the completion routine clears `blocked` and keeps the answer's first word, and the client
// waits for the previous call before it reuses the buffer.
#pragma once

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "System/Heap/HeapNew.h"
#include "hw/clock.h"
#include "sce/kernel.h"
#include "sce/sif.h"

// Remote calls of the sound module (server 0x23112346).
enum RpcCommandID {
    RPC_Q_VER = 0x8000,
    RPC_INIT = 0x8100,
    RPC_BANK_CLEAR = 0x8300,
    RPC_REVERB_INIT = 0x8400,
    RPC_REVERB_ADJUST = 0x8500,
    RPC_UPLOAD_SAMPLE = 0x1000,
    RPC_UPLOAD_SAMPLE_EX = 0x1100,
    RPC_FRAME_UPDATE = 0xFFFF,
};

// Stops the program: a client used before it is bound, or a server that refuses the bind, is a
// fault no retry can mend.
[[noreturn]] inline void RPCClientFatal(const char* what, unsigned int server) {
    std::fflush(stdout);
    std::fprintf(stderr, "RPCClient<0x%08x>: %s. The program does not continue\n", server, what);
    std::abort();
}

template <unsigned int N>
class RPCClient {
    KV_HEAP_NEW // a client made at run time (the streamer's) lives on the game heap
public:
    static constexpr unsigned int kWaitWarningCycles = 1500000000u;
    sceSifClientData gCd = {};
    int underway = 0;
    int last_res = 0;
    int blocked = 0;
    int* sbuff = nullptr; // 1,024 bytes, 64-byte aligned, in main memory: the owner gives it

    // The answer's size follows the command's top four bits.
    static int reply_size(int cmd) {
        switch (cmd & 0xF000) {
        case 0x8000:
        case 0x9000: return 64;
        case 0xC000:
        case 0xD000: return 1024;
        default: return 4;
        }
    }

    void init() {
        if (underway) return;
        blocked = 0;
        sceSifInitRpc(0);
        // The module may still be starting: try again after a pause until the server is there.
        hw::RetryGuard guard("binding a module on the I/O processor");
        for (;;) {
            if (sceSifBindRpc(&gCd, N, 0) < 0) RPCClientFatal("the bind was refused", N);
            // The pause between attempts is a counted loop: nothing the console does ends it sooner.
            for (int i = 0; i < 10000; ++i) std::atomic_signal_fence(std::memory_order_seq_cst);
            if (gCd.serve) break;
            guard.Failed();
        }
        underway = 1;
    }

    // data: 64 bytes to send; without it the one word already at sbuff[0] goes.
    void send(int cmd, void* data = nullptr) {
        wait_for_res();
        int size = 4;
        if (data) {
            std::memcpy(sbuff, data, 64);
            size = 64;
        }
        issue(cmd, sbuff, size, reply_size(cmd));
    }

    // size bytes from buf, with a 4-byte answer into sbuff.
    void custom_rpc(int cmd, void* buf, int size) {
        wait_for_res();
        issue(cmd, buf, size, 4);
    }

    // A module that keeps the game waiting is reported now and then (the low 32 bits of the
    // cycle counter, which wrap every 14.5 s), and waited for all the same.
    void wait_for_res() {
        if (!underway) RPCClientFatal("a call on a client that is not bound", N);
        hw::RetryGuard guard("waiting for a module's answer");
        unsigned int since = static_cast<unsigned int>(hw::CycleCount());
        while (blocked) {
            hw::Idle();
            if (!blocked) break;
            guard.Failed();
            const unsigned int now = static_cast<unsigned int>(hw::CycleCount());
            if (now - since >= kWaitWarningCycles) {
                std::printf("WARNING: Still waiting for response from IOP...\n");
                since = now;
            }
        }
    }

    int result() const { return last_res; }
    int* iop_data() { return sbuff; }

    static void rpc_end_func(void* client) {
        RPCClient* self = static_cast<RPCClient*>(client);
        self->blocked = 0;
        self->last_res = self->sbuff[0];
    }

private:
    void issue(int cmd, void* buf, int size, int reply) {
        FlushCache(0);
        blocked = 1;
        hw::RetryGuard guard("issuing a call to a module");
        while (sceSifCallRpc(&gCd, static_cast<unsigned int>(cmd), SIF_RPCM_NOWAIT, buf, size, sbuff, reply,
                             &RPCClient::rpc_end_func, this) < 0) {
            guard.Failed();
            hw::Idle();
        }
    }
};
