// The console's file service as the game calls it. Reads come from the disc folder
// (hw/disc.h), writes go to the output folder. A file opened with SCE_NOWAIT reads in the
// background: sceRead returns at once and the data arrives when sceIoctl(fd, SCE_FS_EXECUTING)
// has been polled a few times (each poll also idles the virtual console).
#pragma once

#include <cstdint>

constexpr int SCE_RDONLY = 0x0001;
constexpr int SCE_WRONLY = 0x0002;
constexpr int SCE_RDWR = 0x0003;
constexpr int SCE_APPEND = 0x0100;
constexpr int SCE_CREAT = 0x0200;
constexpr int SCE_TRUNC = 0x0400;
constexpr int SCE_NOWAIT = 0x8000;

constexpr int SCE_SEEK_SET = 0;
constexpr int SCE_SEEK_CUR = 1;
constexpr int SCE_SEEK_END = 2;

constexpr int SCE_FS_EXECUTING = 0x0001; // sceIoctl: > 0 while a background read is in flight

// Error results (negative).
constexpr int SCE_ENOENT = -2;
constexpr int SCE_EIO = -5;
constexpr int SCE_EBADF = -9;
constexpr int SCE_EBUSY = -16;
constexpr int SCE_EMFILE = -24;

int sceOpen(const char* name, int flags, ...);
int sceClose(int fd);
int sceRead(int fd, void* buf, int nbyte);
int sceWrite(int fd, const void* buf, int nbyte);
int sceLseek(int fd, int offset, int whence);
int sceIoctl(int fd, int req, void* arg);
int sceFsReset();

namespace hw::fileio {
// Polls of SCE_FS_EXECUTING before a background read completes (default 2).
void SetBackgroundPolls(int polls);
// The next n calls of sceOpen/sceRead/sceLseek fail with SCE_EIO (retry paths in tests).
void FailNext(int n);
// Tests: close every file and restore the defaults.
void Reset();
// Number of files open now.
int OpenCount();
// The console retries a read-open of a missing disc file for ever (a disc may be swapped); the PC
// disc folder never changes, so after this many failed opens in a row of the same missing name a
// run that is not capped by test mode (hw::RetryCap() == 0) stops with a message (default 100).
void SetMissingFileLimit(int opens);
} // namespace hw::fileio
