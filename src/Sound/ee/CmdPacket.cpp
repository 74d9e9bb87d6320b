/*
 * Packs channel commands into the half not last sent, behind an 8-byte header of used bytes and
 * command count, and hands that half to the sound module in one call. Commands queued before init
 * or after shutdown are dropped.
 */
#include "Sound/ee/CmdPacket.h"

#include <cstdarg>

#include "hw/memory.h"

SifDataBuffer* CmdPacket::sdb = nullptr;

namespace {
constexpr unsigned kBufferMagic = 0x534E4450; // "PDNS"
constexpr int kHalf = 8192;
// A command is at most 16 bytes today: the half is sent once fewer than 17 bytes are left.
constexpr int kLeastRoom = 17;
constexpr int kLargestCommand = 28;
} // namespace

int CmdPacket::init(SoundRPCClient* pRpc) {
    // Later inits find the magic and reuse the buffer instead of allocating another.
    if (!sdb || sdb->magic != kBufferMagic) {
        sdb = static_cast<SifDataBuffer*>(hw::StaticAlloc(sizeof(SifDataBuffer), 64, "sound command packet"));
        sdb->magic = kBufferMagic;
    }
    sdb->bpos = 8;
    sdb->bnum = 0;
    sdb->ccnt[0] = sdb->ccnt[1] = 0;
    rpc = pRpc;
    return 1;
}

void CmdPacket::queue_cmd(int cmd, ...) {
    if (!rpc) return;
    // The low byte of a command is its size: 0x010C is 12 bytes, the command word and two
    // arguments.
    const int size = cmd & 0xFF;
    if (size < 4 || (size & 3) || size > kLargestCommand) {
        std::printf("CmdPacket::queue_cmd: command 0x%04x has no valid size. Ignored\n", cmd);
        return;
    }
    // Never split a command: a half without room for it goes first.
    if (sdb->bpos + size > kHalf) update();
    const int half = 1 - sdb->bnum;
    int* out = reinterpret_cast<int*>(sdb->buf[half] + sdb->bpos);
    *out++ = cmd;
    va_list args;
    va_start(args, cmd);
    for (int i = 0; i < size / 4 - 1; ++i) *out++ = va_arg(args, int);
    va_end(args);
    sdb->bpos += size;
    ++sdb->ccnt[half];
    if (kHalf - sdb->bpos < kLeastRoom) update();
}

void CmdPacket::update() {
    if (!rpc) return;
    const int half = 1 - sdb->bnum;
    if (sdb->ccnt[half] == 0) return;
    int* header = reinterpret_cast<int*>(sdb->buf[half]);
    header[0] = sdb->bpos;
    header[1] = sdb->ccnt[half];
    rpc->custom_rpc(RPC_FRAME_UPDATE, sdb->buf[half], sdb->bpos);
    sdb->bpos = 8;
    // The halves swap only after the call: with bnum 0, half 1 is sent, bnum becomes 1 and half 0
    // fills next.
    sdb->bnum = half;
    sdb->ccnt[1 - half] = 0;
}
