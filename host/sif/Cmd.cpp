// Sub-processor commands on one thread: the handler table is the main processor's own, and a
// module's command calls its handler directly (modules only send from inside hw::Idle).
#include "sce/sifcmd.h"

#include <algorithm>
#include <cstring>

#include "SifInternal.h"
#include "hw/memory.h"

namespace {

struct CmdState {
    sceSifCmdData* table = nullptr;
    int tableSize = 0;
    unsigned int sreg[SIF_SREG_COUNT] = {};
    int refusals = 0;
    int sent = 0;
    unsigned int nextId = 1;
};

CmdState& C() {
    static CmdState s;
    return s;
}

} // namespace

void sceSifInitCmd() {}
void sceSifExitCmd() { C().table = nullptr, C().tableSize = 0; }

sceSifCmdData* sceSifSetCmdBuffer(sceSifCmdData* table, int size) {
    sceSifCmdData* old = C().table;
    C().table = table;
    C().tableSize = table ? std::max(size, 0) : 0;
    return old;
}

void sceSifAddCmdHandler(int pos, sceSifCmdHandler handler, void* data) {
    CmdState& s = C();
    if (pos < 0 || pos >= s.tableSize) return;
    s.table[pos] = {handler, data};
}

void sceSifRemoveCmdHandler(int pos) {
    CmdState& s = C();
    if (pos < 0 || pos >= s.tableSize) return;
    s.table[pos] = {nullptr, nullptr};
}

unsigned int sceSifSendCmd(unsigned int cid, void* packet, int packetSize, void*, void*, int) {
    CmdState& s = C();
    if (s.refusals > 0) {
        --s.refusals;
        return 0;
    }
    if (!packet || packetSize < static_cast<int>(sizeof(sceSifCmdHdr))) return 0;
    ++s.sent;
    if (cid == SIF_CMD_SET_SREG && packetSize >= static_cast<int>(sizeof(sceSifCmdSRData))) {
        sceSifCmdSRData sr;
        std::memcpy(&sr, packet, sizeof sr);
        if (sr.rno >= 0 && sr.rno < SIF_SREG_COUNT) s.sreg[sr.rno] = sr.value;
    }
    // User commands to the I/O processor: no module of this console listens for any.
    return s.nextId++;
}

namespace hw::sif {

bool SendCmdToEe(const sceSifCmdHdr& header, const void* data) {
    CmdState& s = C();
    if (header.dsize > 0) {
        if (!data || !hw::IsGuestRange(header.daddr, header.dsize)) return false;
        std::memcpy(hw::ToHostRaw(header.daddr), data, header.dsize);
    }
    if (header.fcode < 0 || header.fcode >= s.tableSize || !s.table[header.fcode].func) return false;
    // The handler gets its own copy of the packet, as it would in the command interrupt.
    sceSifCmdHdr packet = header;
    s.table[header.fcode].func(&packet, s.table[header.fcode].data);
    return true;
}

unsigned int SoftwareRegister(int rno) { return rno >= 0 && rno < SIF_SREG_COUNT ? C().sreg[rno] : 0; }
void RefuseSendCmd(int n) { C().refusals = std::max(n, 0); }
int SentCmds() { return C().sent; }

namespace detail {
void ResetCmd() { C() = CmdState{}; }
} // namespace detail

} // namespace hw::sif
