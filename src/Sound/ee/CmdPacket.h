// The driver's channel commands for one frame, collected into one of two 8,192-byte halves and
// sent to the sound module in one remote call (RPC_FRAME_UPDATE). While a half travels, commands
// go into the other; a half that fills up is sent early, between two commands.
#pragma once

#include "Sound/ee/RPCClient.h"

enum CmdCommandID {
    CMD_NOP = 0x0004,
    CMD_CNL_REG = 0x010C,
    CMD_CNL_UNREG = 0x0208,
    CMD_CNL_PLAY = 0x0310,
    CMD_CNL_STOP = 0x0408,
    CMD_CNL_PITCH = 0x050C,
    CMD_CNL_PAUSE = 0x0608,
    CMD_CNL_RESUME = 0x0708,
    CMD_CNL_FLAGS = 0x080C,
    CMD_CNL_ADJ = 0x090C,
    CMD_CNL_VOLM = 0x0A0C,
    CMD_CNL_VOLS = 0x0B10,
    CMD_BUS_VOL = 0x0C0C,
    CMD_REV_SET = 0x0D0C,
    CMD_SND_PUSH = 0x0E04,
    CMD_SND_POP = 0x0F04,
    CMD_REV_MODE = 0x1010,
};

typedef RPCClient<588325702> SoundRPCClient; // server 0x23112346

struct SifDataBuffer {
    char buf[2][8192];
    char* rbuf[2];
    int bnum;    // the half most recently sent; commands go into 1 - bnum
    int bpos;    // bytes used in the half being filled, its 8-byte header included
    int ccnt[2]; // commands in each half
    unsigned magic;
};

class CmdPacket {
public:
    // Always 1.
    int init(SoundRPCClient* pRpc);
    // Forgets the client: nothing is queued or sent until the next init.
    void shutdown() { rpc = nullptr; }
    // The command word and then (size / 4 - 1) of the integer arguments (at most six).
    void queue_cmd(int cmd, ...);
    // Sends the half being filled, if it holds a command, once the previous call has finished.
    void update();

    SoundRPCClient* rpc = nullptr;
    // The two halves live in main memory's static region: the transfer reads them from there.
    static SifDataBuffer* sdb;
};
