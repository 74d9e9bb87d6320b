// Sub-processor commands: short packets with a 16-byte header, sent between the main processor
// and the I/O processor without a remote call. The main processor installs handlers in a table
// it gives the layer; the I/O processor's modules (host stand-ins) send to them, optionally after
// writing data into main memory, and the handler runs on the game's thread from hw::Idle (its
// "interrupt context"). The main processor's own sends are system commands; the only one this
// console serves is the software-register write that a module reads its set-up from.
#pragma once

#include <cstdint>

struct sceSifCmdHdr {
    unsigned int psize : 8;  // packet size in bytes (header included)
    unsigned int dsize : 24; // bytes of data written into main memory before the command
    unsigned int daddr;      // guest address of that data, 0 when there is none
    int fcode;               // the command's function number
    unsigned int opt;        // free for the sender
};
static_assert(sizeof(sceSifCmdHdr) == 16);

// The set-software-register command: register rno takes value.
struct sceSifCmdSRData {
    sceSifCmdHdr chdr;
    int rno;
    unsigned int value;
};
static_assert(sizeof(sceSifCmdSRData) == 24);

typedef void (*sceSifCmdHandler)(void* packet, void* data);
struct sceSifCmdData {
    sceSifCmdHandler func;
    void* data;
};

constexpr unsigned int SIF_CMD_SYSTEM = 0x80000000u;
constexpr unsigned int SIF_CMD_SET_SREG = 0x80000001u;
constexpr int SIF_SREG_COUNT = 32;

void sceSifInitCmd();
void sceSifExitCmd();
// Gives the layer the table of user command handlers (size entries); returns the previous one.
sceSifCmdData* sceSifSetCmdBuffer(sceSifCmdData* table, int size);
// Installs a handler for function number pos (an index into the table given above).
void sceSifAddCmdHandler(int pos, sceSifCmdHandler handler, void* data);
void sceSifRemoveCmdHandler(int pos);
// Sends a command to the I/O processor. Extra data is not carried by this console's commands.
// Returns an id above 0, or 0 when the layer refused it (the caller retries).
unsigned int sceSifSendCmd(unsigned int cid, void* packet, int packetSize, void* srcExtra, void* destExtra,
                           int sizeExtra);

namespace hw::sif {
// The I/O processor's side: a module sends command fcode with a 16-byte (or longer) packet.
// When dsize > 0, size bytes from data are first written to guest address daddr (refused, and
// the command not sent, when that range is not main memory). The handler installed for fcode
// runs at once (the caller is already on the game's thread, inside hw::Idle). Returns false
// when no handler is installed.
bool SendCmdToEe(const sceSifCmdHdr& header, const void* data);
// The software registers as the main processor set them (0 before any write).
unsigned int SoftwareRegister(int rno);
// Tests: the next n sceSifSendCmd calls are refused; commands the main processor sent so far.
void RefuseSendCmd(int n);
int SentCmds();
} // namespace hw::sif
