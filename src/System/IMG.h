// The disc archive: every game file is a byte range of one archive on the disc, found by name in
// a directory read once on the first open. One archive file is open at a time. Disc operations
// are retried until the drive accepts them, and a read interrupted by an opened tray is re-issued.
#pragma once

#include "System/ImgFormat.h"
#include "system/Types.h"

constexpr int IMG_FILE_HANDLE = 0x40000000;
constexpr int IMG_MODE_READ = 1;
constexpr int IMG_MODE_NOWAIT = 0x8000;
// Room for IMG_ARCHIVE_DISC_NAME with its terminator (IMGGetXAVFileInformation's out name).
constexpr int IMG_DISC_NAME_SIZE = 32;

// Reads and checks the directory of the named archive. 0 when it was refused (the reason is
// printed) or could not be held; the directory is then empty and every open fails.
int IMGReadDirectory(const char* pDiscName);
// Reads the directory as IMGReadDirectory does and accepts the archive only when it was read and
// every entry can be trusted: a damaged directory may have lost any file the game needs. 1 or 0;
// IMGArchiveProblem then says what was wrong. Start-up, the archive check and its fuzz target all
// read archives through this.
int IMGCheckArchive(const char* pDiscName);
// The first refusal of the last directory read ("" when none); names are shown escaped.
const char* IMGArchiveProblem();
// pDiscName is a formed name ("cdrom0:\\MEDIA\\FILE.EXT;1"); iMode IMG_MODE_READ, with
// IMG_MODE_NOWAIT for background reads. IMG_FILE_HANDLE or -1.
int IMGOpenFile(const char* pDiscName, int iMode);
int IMGSeekFile(int iHandle, int iOffset, int iWhence);
int IMGReadFile(int iHandle, void* pBuffer, int iLength);
int IMGGetPosition(int iHandle);
int IMGGetLength(int iHandle);
void IMGCloseFile(int iHandle);
BOOL IMGIsLoading(int iHandle);
// pArchiveName receives IMG_DISC_NAME_SIZE bytes at most.
BOOL IMGGetXAVFileInformation(const char* pName, char* pArchiveName, unsigned* pSector, unsigned* pSize);

void IMGCheckDiscStatus();
BOOL IMGDiscChanged();
void IMGWaitForDiscReady();
void IMGResendLastCommand(int iHandle);
u32 IMGCalcCRC(unsigned char* pData, int iLength);
void IMGDecryptDirectories(unsigned char* pData, int iLength);

// Forgets the directory and closes the archive, so the next open reads it again (tests, and a
// program that ends).
void IMGShutdown();

extern DISC_FILE* IMG_fileList;
extern int IMG_nFiles;
extern BOOL IMG_bFileOpen;
extern int IMG_fileHandle;
extern int IMG_fileOffset;
extern int IMG_fileSize;
extern int IMG_filePos;
extern int IMG_lastMode;
extern BOOL IMG_lastCmdValid;
extern int IMG_lastPos;
extern int IMG_lastLen;
extern void* IMG_lastBuffer;
