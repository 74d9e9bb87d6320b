// The memory-card library as the game calls it: two ports of one slot each, 8 MB cards of 1,024-byte
// clusters. Every call that starts an operation returns 0 when the request is accepted and a
// refusal (non-zero) while an earlier request has not been collected by sceMcSync; the result of the
// operation arrives through sceMcSync. Pointers handed to a request (output words, read buffers,
// directory tables) are written when the operation completes, so they must outlive it.
#pragma once

#include <cstdint>

// A card's clock stamp.
struct sceMcStDateTime {
    uint8_t Resv2;
    uint8_t Sec;
    uint8_t Min;
    uint8_t Hour;
    uint8_t Day;
    uint8_t Month;
    uint16_t Year;
};
static_assert(sizeof(sceMcStDateTime) == 8);

// One entry of a directory listing (sceMcGetDir).
struct sceMcTblGetDir {
    sceMcStDateTime _Create;
    sceMcStDateTime _Modify;
    uint32_t FileSizeByte;
    uint16_t AttrFile;
    uint16_t Reserve1;
    uint32_t Reserve2;
    uint32_t PdaAplNo;
    unsigned char EntryName[32];
};
static_assert(sizeof(sceMcTblGetDir) == 64);

// The console browser's "icon.sys" record.
struct sceMcIconSys {
    unsigned char Head[4];
    uint16_t Reserv1;
    uint16_t OffsLF;
    uint32_t Reserv2;
    uint32_t TransRate;
    int32_t BgColor[4][4];
    float LightDir[3][4];
    float LightColor[3][4];
    float Ambient[4];
    unsigned char TitleName[68];
    unsigned char FnameView[64];
    unsigned char FnameCopy[64];
    unsigned char FnameDel[64];
    unsigned char Reserve3[512];
};
static_assert(sizeof(sceMcIconSys) == 964);

// Card types (sceMcGetInfo).
constexpr int sceMcTypeNoCard = 0;
constexpr int sceMcTypePS2 = 2;

// Command numbers reported by sceMcSync.
constexpr int sceMcFuncNoCardInfo = 1;
constexpr int sceMcFuncNoOpen = 2;
constexpr int sceMcFuncNoClose = 3;
constexpr int sceMcFuncNoSeek = 4;
constexpr int sceMcFuncNoRead = 5;
constexpr int sceMcFuncNoWrite = 6;
constexpr int sceMcFuncNoFlush = 10;
constexpr int sceMcFuncNoMkdir = 11;
constexpr int sceMcFuncNoGetDir = 13;
constexpr int sceMcFuncNoFileInfo = 14;
constexpr int sceMcFuncNoDelete = 15;
constexpr int sceMcFuncNoFormat = 16;
constexpr int sceMcFuncNoEntSpace = 18;
constexpr int sceMcFuncNoRename = 19;

// sceMcSync results and modes.
constexpr int sceMcExecRun = 0;
constexpr int sceMcExecFinish = 1;
constexpr int sceMcExecIdle = -1;
constexpr int sceMcSyncWait = 0;
constexpr int sceMcSyncNoWait = 1;

// Operation results (the sceMcSync result word). sceMcGetInfo answers 0 for the card seen last
// time, sceMcResNewFormatted / sceMcResNewUnformatted for a card inserted since.
constexpr int sceMcResSucceed = 0;
constexpr int sceMcResFailure = -1;     // a failure of the card or of the PC copy behind it
constexpr int sceMcResNewFormatted = -1;
constexpr int sceMcResNewUnformatted = -2;
constexpr int sceMcResNoFormat = -2;    // the card is not formatted
constexpr int sceMcResFullDevice = -3;  // no room for the data or the entry
constexpr int sceMcResNoEntry = -4;     // no such file or folder; a folder to be made already exists
constexpr int sceMcResDeniedPermit = -5; // a bad name or argument, a refused rename
constexpr int sceMcResNotEmpty = -6;
constexpr int sceMcResUpLimitHandle = -7; // every descriptor in use
constexpr int sceMcResNoDescriptor = -8;  // not an open descriptor
constexpr int sceMcResChangedCard = -10;  // no card (removed, or never there)

// A start call refused because an earlier request has not been collected.
constexpr int sceMcResBusy = -1;

// Open modes.
constexpr int SCE_MC_RDONLY = 0x0001;
constexpr int SCE_MC_WRONLY = 0x0002;
constexpr int SCE_MC_RDWR = 0x0003;
constexpr int SCE_MC_CREAT = 0x0200;
constexpr int SCE_MC_TRUNC = 0x0400;

// sceMcSetFileInfo flags.
constexpr unsigned sceMcFileInfoCreate = 0x01;
constexpr unsigned sceMcFileInfoModify = 0x02;
constexpr unsigned sceMcFileInfoAttr = 0x04;

// Attribute words of new entries.
constexpr uint16_t sceMcFileAttrFileDefault = 0x8497;
constexpr uint16_t sceMcFileAttrFolderDefault = 0x8427;

constexpr int kMcClusterSize = 1024;
constexpr int kMcCardClusters = 7998; // 8,189,952 bytes

int sceMcInit();
int sceMcGetInfo(int port, int slot, int* type, int* free, int* format);
int sceMcGetDir(int port, int slot, const char* name, unsigned mode, int maxent, sceMcTblGetDir* table);
int sceMcGetEntSpace(int port, int slot, const char* path);
int sceMcOpen(int port, int slot, const char* name, int mode);
int sceMcClose(int fd);
int sceMcRead(int fd, void* buffer, int size);
int sceMcWrite(int fd, const void* buffer, int size);
int sceMcSeek(int fd, int offset, int origin);
int sceMcFlush(int fd);
int sceMcMkdir(int port, int slot, const char* name);
int sceMcDelete(int port, int slot, const char* name);
int sceMcRename(int port, int slot, const char* oldName, const char* newName);
int sceMcFormat(int port, int slot);
int sceMcSetFileInfo(int port, int slot, const char* name, const sceMcTblGetDir* info, unsigned flags);
// mode sceMcSyncNoWait: sceMcExecRun while the request runs, sceMcExecFinish with its command and
// result once (collecting it), sceMcExecIdle when nothing is pending. sceMcSyncWait waits.
int sceMcSync(int mode, int* cmd, int* result);
