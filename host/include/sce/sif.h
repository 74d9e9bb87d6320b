// The sub-processor interface: remote-call layer, I/O-processor reboot and module loading.
// Module files are looked up on the disc; a module loads only when its file is there and an
// in-process stand-in of that name is registered (host/iop).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

void sceSifInitRpc(unsigned int mode);
void sceSifExitRpc();
// Reboots the I/O processor with a replacement image: 1 when the request was accepted, 0 when
// refused (the image is not on the disc, or a test refused it).
int sceSifRebootIop(const char* image);
// 1 once the I/O processor has finished rebooting, else 0. Each poll lets the console run
// (hw::Idle), as the processor only gets there while time passes.
int sceSifSyncIop();
int sceSifInitIopHeap(); // 0
// Blocks of I/O-processor memory from the heap server's region: an address (16-aligned, never 0),
// or 0 when there is no room. sceSifFreeIopHeap: 0 when freed, -1 for an address it did not give.
void* sceSifAllocIopHeap(unsigned int size);
int sceSifFreeIopHeap(void* addr);
// Loads and starts a module: >= 0 on success, negative on failure (one of the values below,
// or the result a test injected).
int sceSifLoadModule(const char* path, int argLength, const char* args);
constexpr int SIF_MODULE_NO_FILE = -2;     // the module file is not on the disc
constexpr int SIF_MODULE_UNKNOWN = -3;     // no stand-in plays a module of that name

// ---- Remote calls ------------------------------------------------------------------------------
// A client of one server. After a successful bind, serve is non-null once the server is there.
struct sceSifClientData {
    unsigned int command;
    void* buff;
    void* cbuff;
    void (*end_function)(void*);
    void* end_param;
    void* serve;
};
typedef void (*sceSifEndFunc)(void*);
// Call modes: 0 waits for the server's answer; SIF_RPCM_NOWAIT returns as soon as the call is
// issued, and the answer and the end function come later, from hw::Idle.
constexpr unsigned int SIF_RPCM_NOWAIT = 0x01;
// 0 when the request was accepted (check serve for the server), negative when refused. Only the
// servers this console plays are ever found: the heap server, the sound module and the stream player.
int sceSifBindRpc(sceSifClientData* client, unsigned int serverId, unsigned int mode);
// Issues a call: the send bytes are taken at once (the transfer reads them now). Waiting, the
// server runs and writes its answer (at most rsize bytes) into the receive buffer, and the end
// function runs, before this returns. Without waiting, all of that happens at a later hw::Idle,
// never inside this call. 0 when accepted, negative when refused (the call did not run) or when
// the client is not bound.
int sceSifCallRpc(sceSifClientData* client, unsigned int fno, unsigned int mode, void* send, int ssize,
                  void* receive, int rsize, sceSifEndFunc end, void* endParam);
// 1 while a call the client issued without waiting has not finished, else 0.
int sceSifCheckStatRpc(sceSifClientData* client);

// ---- Sub-processor DMA ---------------------------------------------------------------------------
struct sceSifDmaData {
    unsigned int data; // main-memory (guest) address of the source
    unsigned int addr; // I/O-processor address of the destination
    unsigned int size; // bytes
    unsigned int mode; // attributes; 0
};
// Queues count transfers: a transfer id (non-zero), or 0 when refused. Each transfer copies from
// main memory into I/O-processor memory; a copy outside the arena, or not inside one block the heap
// server gave out, is a fault and stops the program with a message.
unsigned int sceSifSetDma(sceSifDmaData* transfers, int count);
// Negative once the transfer has finished, else its position in the queue (0 = running).
int sceSifDmaStat(unsigned int id);

// ---- The I/O-processor heap server ("iopheap") ----------------------------------------------------
constexpr unsigned int kIopHeapServerId = 0x21166779;
constexpr unsigned int kIopMemorySize = 2u * 1024u * 1024u;

namespace hw::sif {
// Tests: refuse the next n reboot requests; after an accepted reboot, the first n polls of
// sceSifSyncIop answer 0 and the next one 1 (default n = 2).
void RefuseReboots(int n);
void SyncAfterPolls(int n);
// Accepted reboot requests so far (refused ones are not counted).
int RebootCount();
// Tests: the k-th module load from now (1 = the next one) returns result (negative), whether
// or not its file and stand-in exist. Several injections may be pending at once.
void FailModuleLoad(int k, int result);
// Every path passed to sceSifLoadModule that loaded, in order.
const std::vector<std::string>& LoadedModules();
// The stand-ins register the module names they play ("SIO2MAN.IRX", ...), matched without
// regard to case against the file name of the loaded path. The eight modules the game loads at
// start-up are registered from the beginning.
void RegisterModule(const char* fileName);
// Tests: no refusals or injected failures, sync after the default polls, an empty load log,
// only the default modules registered, an empty I/O-processor heap of the default size, no call
// in flight, and a sound module with no banks, voices or output.
void Reset();

// The heap server manages [base, base + size) of I/O-processor memory (default 1 MiB at 1 MiB);
// a smaller size makes allocation failures easy to reach. Forgets every block.
void SetIopHeapSize(unsigned int size);
// The next n binds leave the client without a server; the next n calls / DMA requests are refused.
void DelayBind(int n);
void RefuseCalls(int n);
void RefuseDma(int n);
// Calls issued without waiting finish this long (virtual time) after they were issued; 0, the
// default, finishes them at the next hw::Idle without moving time.
void SetCallLatency(uint64_t ns);
// Binds attempted on a server id so far, and calls issued without waiting that have not finished.
int BindAttempts(unsigned int serverId);
int PendingCalls();
// sceSifDmaStat reports a transfer running for this many polls (default 1).
void SetDmaPolls(int polls);
// Host view of I/O-processor memory (nullptr outside it), and what the server has given out.
uint8_t* IopMemory(unsigned int addr, unsigned int size);
unsigned int IopHeapFree();
int IopHeapBlocks();
// Remote calls issued so far, by function number (0 = all).
int RpcCalls(unsigned int fno = 0);
// The bytes the last call with this function number sent (empty before one).
std::vector<uint8_t> LastRequest(unsigned int fno);
// The two words the machine-id function answers.
constexpr unsigned int kMachineIdWords[2] = {0x4B565354u, 0x00000101u};
} // namespace hw::sif
