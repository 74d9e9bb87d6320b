/*
 * Serves named files out of one disc archive. IMGReadDirectory loads the archive's directory into
 * the heap, empties the entries that fail its checks and leaves a background handle open;
 * IMGOpenFile looks a name up there, loading the directory first if need be, and moves the handle
 * to the file's start. IMGReadFile issues a read on that handle and IMGIsLoading polls it, issuing
 * it again when the tray was opened meanwhile. The globals below hold the state of the single open
 * file, so the handle arguments select nothing. Failed opens, seeks and reads of the archive are
 * retried here, not reported to the caller.
 */
#include "System/IMG.h"

#include "Game/InGameStates/LevelLoadingScreen.h"
#include "Renderer/Renderer.h"
#include "System/Heap/Heap.h"
#include "hw/clock.h"
#include "sce/fileio.h"
#include "sce/libcdvd.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

// Owned here and allocated from the game heap; null until a directory with at least one entry has
// been read, which is what makes the lookups load it on demand.
DISC_FILE* IMG_fileList = nullptr;
int IMG_nFiles = 0;
BOOL IMG_bFileOpen = 0;
// The archive's own handle, opened with SCE_NOWAIT. It stays open from one file to the next;
// IMGCloseFile does not touch it.
int IMG_fileHandle = -1;
// Byte position of the open file within the archive. IMG_filePos counts from here, so the drive's
// position is the sum of the two.
int IMG_fileOffset = 0;
int IMG_fileSize = -1;
int IMG_filePos = -1;
int IMG_lastMode = 0;
// While set, the position, length and buffer below describe a read that IMGResendLastCommand may
// issue again. Opening, seeking, closing and the two queries clear it.
BOOL IMG_lastCmdValid = 0;
int IMG_lastPos = 0;
int IMG_lastLen = 0;
void* IMG_lastBuffer = nullptr;

namespace {

// Bytes in the archive, for checking that entries lie inside it.
long long s_llArchiveLength = 0;

// What was wrong with the last directory read: the first refusal, and how many entries were
// refused. Start-up and the archive check report it.
char s_szProblem[512] = "";
int s_nRefused = 0;

// Prints "FileSystem: <what> refused: <why>" and keeps the first refusal: an archive-level one as
// its reason alone (the caller names the archive), an entry's with the entry.
void Refuse(bool bArchive, const char* pszWhat, const char* pszFormat, ...) __attribute__((format(printf, 3, 4)));
void Refuse(bool bArchive, const char* pszWhat, const char* pszFormat, ...) {
    char szWhy[200];
    va_list ap;
    va_start(ap, pszFormat);
    std::vsnprintf(szWhy, sizeof szWhy, pszFormat, ap);
    va_end(ap);
    std::printf("FileSystem: %s refused: %s\n", pszWhat, szWhy);
    // Later refusals are only printed, so the stored text names the first cause; IMGReadDirectory
    // empties it before each run.
    if (s_szProblem[0]) return;
    if (bArchive) std::snprintf(s_szProblem, sizeof s_szProblem, "%s", szWhy);
    else std::snprintf(s_szProblem, sizeof s_szProblem, "%s refused: %s", pszWhat, szWhy);
}

std::string ArchiveWhat(const char* pDiscName) { return std::string("archive ") + pDiscName; }

// A damaged name may hold any bytes: printable ASCII stays, anything else is shown as \xHH, so a
// refusal never writes raw bytes to the log.
void EscapeName(const char* p, size_t n, char* pOut, size_t uOutSize) {
    size_t o = 0;
    for (size_t i = 0; i < n && p[i]; ++i) {
        unsigned char c = static_cast<unsigned char>(p[i]);
        // Room for the longest form, a backslash, x and two hex digits, plus the terminator.
        char sz[5];
        int k = (c >= 0x20 && c < 0x7F && c != '"') ? std::snprintf(sz, sizeof sz, "%c", c)
                                                     : std::snprintf(sz, sizeof sz, "\\x%02X", c);
        // Stops before a piece that would not fit whole, so an escape is never cut in half and one
        // byte is left for the terminator.
        if (o + static_cast<size_t>(k) >= uOutSize) break;
        std::memcpy(pOut + o, sz, static_cast<size_t>(k));
        o += static_cast<size_t>(k);
    }
    pOut[o] = 0;
}

// A synchronous read keeps the level-loading screen moving while the drive works.
void DrawLoadingScreenWhileWaiting() {
    if (!cLoadingScreen.m_bInitialised) return;
    cLoadingScreen.Display();
    startFrame_renderer();
}

// A command issued while a background read is still in flight would be refused by the drive
// until that read ends; wait it out first.
void WaitForDrive(int fd) {
    // A negative status ends the wait too; the command that follows then meets the error in its
    // own retry loop.
    while (sceIoctl(fd, SCE_FS_EXECUTING, nullptr) > 0) {
    }
}

int OpenArchive(const char* pDiscName, int iMode) {
    hw::RetryGuard guard("opening the disc archive");
    for (;;) {
        IMGCheckDiscStatus();
        int fd = sceOpen(pDiscName, iMode);
        if (fd >= 0) return fd;
        guard.Failed();
        hw::Idle();
    }
}

// Returns the new position from the start of the archive, so a seek of 0 from SCE_SEEK_END yields
// the archive's length.
int SeekArchive(int fd, long long llOffset, int iWhence) {
    hw::RetryGuard guard("seeking in the disc archive");
    for (;;) {
        IMGCheckDiscStatus();
        WaitForDrive(fd);
        int r = sceLseek(fd, static_cast<int>(llOffset), iWhence);
        if (r >= 0) return r;
        guard.Failed();
        hw::Idle();
    }
}

// Reads exactly n bytes at the current position of a waiting (not background) handle.
void ReadExactly(int fd, void* p, int n, long long llAt) {
    hw::RetryGuard guard("reading the disc archive");
    for (;;) {
        IMGCheckDiscStatus();
        // Sought again on every attempt, because a failed or short read may have moved the
        // position.
        SeekArchive(fd, llAt, SCE_SEEK_SET);
        if (sceRead(fd, p, n) == n) return;
        guard.Failed();
        hw::Idle();
    }
}

// On the background handle this only starts the transfer: p must stay valid until IMGIsLoading
// returns 0.
void IssueRead(int fd, void* p, int n) {
    hw::RetryGuard guard("reading the disc archive");
    for (;;) {
        IMGCheckDiscStatus();
        WaitForDrive(fd);
        if (sceRead(fd, p, n) >= 0) return;
        guard.Failed();
        hw::Idle();
    }
}

void CloseArchive(int fd) {
    WaitForDrive(fd);
    sceClose(fd);
}

void ForgetDirectory() {
    HeapFree(IMG_fileList);
    IMG_fileList = nullptr;
    IMG_nFiles = 0;
}

// Checks every entry against the archive; an entry that cannot be trusted is emptied so that no
// name finds it. Returns the number refused.
int CheckEntries() {
    int nRefused = 0;
    for (int i = 0; i < IMG_nFiles; ++i) {
        DISC_FILE& e = IMG_fileList[i];
        const char* pWhy = nullptr;
        // The terminator is checked first because the lookups run strcmp over these names. The
        // offset counts sectors and is widened before the multiplication, so a huge value cannot
        // wrap round and seem to fit.
        if (std::memchr(e.fileName, 0, IMG_NAME_SIZE) == nullptr)
            pWhy = "its name has no terminator";
        else if (static_cast<long long>(e.offset) * IMG_SECTOR_SIZE + e.size > s_llArchiveLength)
            pWhy = "it lies outside the archive";
        if (!pWhy) continue;
        // Each name byte can grow to four characters, so even a name made wholly of unprintable
        // bytes is shown in full.
        char szName[IMG_NAME_SIZE * 4 + 1];
        EscapeName(e.fileName, IMG_NAME_SIZE, szName, sizeof szName);
        char szWhat[sizeof szName + 40];
        std::snprintf(szWhat, sizeof szWhat, "directory entry %d (\"%s\")", i, szName);
        Refuse(false, szWhat, "%s", pWhy);
        // IMGOpenFile looks up names of at least one character, so an emptied entry cannot match
        // there. The entry keeps its place in the list.
        std::memset(e.fileName, 0, IMG_NAME_SIZE);
        ++nRefused;
    }
    return nRefused;
}

} // namespace

// Returns 0 when the archive as a whole is refused, leaving no directory and no open handle.
// Refused entries alone still give 1; their number is kept for IMGCheckArchive. The directory is
// read through a separate waiting handle, and the background one is opened only at the end.
int IMGReadDirectory(const char* pDiscName) {
    ForgetDirectory();
    s_szProblem[0] = 0;
    s_nRefused = 0;
    if (IMG_fileHandle >= 0) {
        CloseArchive(IMG_fileHandle);
        IMG_fileHandle = -1;
    }

    int fd = OpenArchive(pDiscName, SCE_RDONLY);
    s_llArchiveLength = SeekArchive(fd, 0, SCE_SEEK_END);
    if (s_llArchiveLength < IMG_HEADER_SIZE) {
        Refuse(true, ArchiveWhat(pDiscName).c_str(), "%lld bytes is shorter than its header", s_llArchiveLength);
        CloseArchive(fd);
        return 0;
    }

    IMG_HEADER header;
    ReadExactly(fd, &header, IMG_HEADER_SIZE, 0);
    // A different magic does not stop the reader: the directory decides.
    long long llDirectory = static_cast<long long>(header.nFiles) * sizeof(DISC_FILE);
    // Tested before the allocation, so a damaged count cannot ask for more than the archive holds.
    // The length came from an int seek result, so a directory that passes also fits the int casts
    // below.
    if (IMG_HEADER_SIZE + llDirectory > s_llArchiveLength) {
        Refuse(true, ArchiveWhat(pDiscName).c_str(), "a directory of %u files does not fit in its %lld bytes",
               header.nFiles, s_llArchiveLength);
        CloseArchive(fd);
        return 0;
    }
    if (header.nFiles) {
        IMG_fileList = static_cast<DISC_FILE*>(HeapAllocate(static_cast<unsigned>(llDirectory), 16, -1, "Unspecified"));
        if (!IMG_fileList) {
            Refuse(true, ArchiveWhat(pDiscName).c_str(), "no memory for its directory of %u files", header.nFiles);
            CloseArchive(fd);
            return 0;
        }
        ReadExactly(fd, IMG_fileList, static_cast<int>(llDirectory), IMG_HEADER_SIZE);
        IMG_nFiles = static_cast<int>(header.nFiles);
    }
    CloseArchive(fd);

    unsigned char* pBytes = reinterpret_cast<unsigned char*>(IMG_fileList);
    // The checksum covers the bytes as stored, so it must be taken before they are descrambled in
    // place. On a mismatch they are left as they are. CheckEntries has to come after this, since
    // it reads the names and offsets in their final form.
    if (IMG_nFiles && IMGCalcCRC(pBytes, static_cast<int>(llDirectory)) == header.checksum)
        IMGDecryptDirectories(pBytes, static_cast<int>(llDirectory));
    s_nRefused = CheckEntries();

    IMG_fileHandle = OpenArchive(pDiscName, SCE_RDONLY | SCE_NOWAIT);
    return 1;
}

// Stricter than IMGReadDirectory: one refused entry is enough for 0. It replaces the loaded
// directory and leaves the archive open for use.
int IMGCheckArchive(const char* pDiscName) {
    if (!IMGReadDirectory(pDiscName)) return 0;
    // The stored text already describes the first refusal, so the count is added only when there
    // were more.
    if (s_nRefused > 1) {
        char szMore[48];
        std::snprintf(szMore, sizeof szMore, " (%d entries refused)", s_nRefused);
        size_t n = std::strlen(s_szProblem);
        std::snprintf(s_szProblem + n, sizeof s_szProblem - n, "%s", szMore);
    }
    return s_nRefused == 0;
}

// Points at a static buffer, empty when nothing was refused; the next directory read or
// IMGShutdown overwrites it.
const char* IMGArchiveProblem() { return s_szProblem; }

int IMGOpenFile(const char* pDiscName, int iMode) {
    IMG_lastCmdValid = 0;
    // The directory holds the name without "cdrom0:\" and ";1".
    size_t uLength = pDiscName ? std::strlen(pDiscName) : 0;
    // Eight characters of prefix and two of suffix make 10, so a longer string leaves at least one
    // for the name. "cdrom0:\A.BIN;1" has 15: the 5 from index 8 are copied, giving "A.BIN".
    if (uLength <= 10) {
        std::printf("FileSystem: \"%s\" is not a disc file name\n", pDiscName ? pDiscName : "(null)");
        return -1;
    }
    if (uLength - 10 >= IMG_NAME_SIZE) return -1; // longer than any directory name
    char szName[IMG_NAME_SIZE];
    std::memcpy(szName, pDiscName + 8, uLength - 10);
    szName[uLength - 10] = 0;

    if (!IMG_fileList) IMGReadDirectory(IMG_ARCHIVE_DISC_NAME);
    // One file at a time: a second open fails until IMGCloseFile is called.
    if (IMG_bFileOpen || IMG_nFiles == 0) return -1;

    const DISC_FILE* pEntry = nullptr;
    for (int i = 0; i < IMG_nFiles; ++i) {
        // With duplicate names the first entry wins.
        if (std::strcmp(IMG_fileList[i].fileName, szName) == 0) {
            pEntry = &IMG_fileList[i];
            break;
        }
    }
    if (!pEntry) return -1;

    IMG_bFileOpen = 1;
    IMG_fileSize = static_cast<int>(pEntry->size);
    IMG_lastMode = iMode;
    // CheckEntries has already held offset and size against the archive's length, so the byte
    // offset fits an int.
    IMG_fileOffset = static_cast<int>(pEntry->offset * IMG_SECTOR_SIZE);
    IMG_filePos = 0;
    // IMGReadFile does not seek, so the handle must already stand at the file's first byte.
    SeekArchive(IMG_fileHandle, IMG_fileOffset, SCE_SEEK_SET);
    return IMG_FILE_HANDLE;
}

// The result is clamped to the file: in one of 1000 bytes, whence 2 with offset 100 gives 900, and
// with offset -50 gives 1000 instead of 1050. An unknown whence returns -1 and leaves the position
// alone.
int IMGSeekFile(int, int iOffset, int iWhence) {
    IMG_lastCmdValid = 0;
    if (!IMG_bFileOpen) return IMG_filePos;
    long long llPos;
    switch (iWhence) {
    case 0: llPos = iOffset; break;
    case 1: llPos = static_cast<long long>(IMG_filePos) + iOffset; break;
    case 2: llPos = static_cast<long long>(IMG_fileSize) - iOffset; break; // size - offset, as the game has it
    default: return -1;
    }
    if (llPos < 0) llPos = 0;
    if (llPos > IMG_fileSize) llPos = IMG_fileSize;
    IMG_filePos = static_cast<int>(llPos);
    SeekArchive(IMG_fileHandle, static_cast<long long>(IMG_fileOffset) + IMG_filePos, SCE_SEEK_SET);
    return IMG_filePos;
}

// Returns the length after cutting it to what is left: at 900 of 1000 bytes, a request for 200
// gives 100, and the next one 0. With IMG_MODE_NOWAIT it returns, and the position advances,
// before the data has arrived.
int IMGReadFile(int iHandle, void* pBuffer, int iLength) {
    if (!IMG_bFileOpen) return -1;
    int iLeft = IMG_fileSize - IMG_filePos;
    if (iLength > iLeft) iLength = iLeft;
    if (iLength < 0) iLength = 0;

    // Recorded before the read is issued, since the wait below may already have to resend it, and
    // with the old position, since IMG_filePos moves on.
    IMG_lastPos = IMG_filePos;
    IMG_lastBuffer = pBuffer;
    IMG_lastLen = iLength;
    IMG_lastCmdValid = 1;
    if (iLength > 0) IssueRead(IMG_fileHandle, pBuffer, iLength);

    if (!(IMG_lastMode & IMG_MODE_NOWAIT)) {
        while (IMGIsLoading(iHandle)) DrawLoadingScreenWhileWaiting();
    }
    IMG_filePos += iLength;
    return iLength;
}

int IMGGetPosition(int) {
    IMG_lastCmdValid = 0;
    return IMG_filePos;
}

int IMGGetLength(int) {
    IMG_lastCmdValid = 0;
    return IMG_fileSize;
}

// Only forgets the file. A transfer still running is not cancelled; the next seek or read waits
// for it.
void IMGCloseFile(int) {
    IMG_lastCmdValid = 0;
    IMG_bFileOpen = 0;
    IMG_filePos = -1;
    IMG_fileSize = -1;
}

BOOL IMGIsLoading(int iHandle) {
    if (IMG_fileHandle < 0) return 0;
    int iStatus;
    {
        hw::RetryGuard guard("asking the drive for the read status");
        // A negative status is a failed query, neither busy nor idle, so it is asked again.
        while ((iStatus = sceIoctl(IMG_fileHandle, SCE_FS_EXECUTING, nullptr)) < 0) {
            guard.Failed();
            hw::Idle();
        }
    }
    if (iStatus > 0) return 1;
    // An idle drive does not prove good data: if the tray was opened, the read is issued again
    // from its start and still reported as loading, so callers just keep polling.
    if (IMGDiscChanged()) {
        IMGWaitForDiscReady();
        std::printf("FileSystem: Disc error during asynchronous read, retrying...\n");
        IMGResendLastCommand(iHandle);
        return 1;
    }
    return 0;
}

// Finds a file without opening it. pName is compared as it stands, without the prefix and suffix
// IMGOpenFile strips. Each output may be null, and none is written when the name is not found;
// pArchiveName needs room for IMG_DISC_NAME_SIZE bytes.
BOOL IMGGetXAVFileInformation(const char* pName, char* pArchiveName, unsigned* pSector, unsigned* pSize) {
    if (!pName) return 0;
    if (!IMG_fileList) IMGReadDirectory(IMG_ARCHIVE_DISC_NAME);
    for (int i = 0; i < IMG_nFiles; ++i) {
        const DISC_FILE& e = IMG_fileList[i];
        if (std::strcmp(e.fileName, pName) != 0) continue;
        if (pArchiveName) std::snprintf(pArchiveName, IMG_DISC_NAME_SIZE, "%s", IMG_ARCHIVE_DISC_NAME);
        if (pSector) *pSector = e.offset;
        if (pSize) *pSize = e.size;
        return 1;
    }
    return 0;
}

void IMGCheckDiscStatus() {
    if (IMGDiscChanged()) IMGWaitForDiscReady();
}

BOOL IMGDiscChanged() {
    uint32_t uTray = 0;
    sceCdTrayReq(SCECdTrayCheck, &uTray);
    if (!uTray) return 0;
    std::printf("FileSystem: Disc tray opened!\n");
    return 1;
}

void IMGWaitForDiscReady() {
    std::printf("FileSystem: Waiting for disc to become ready!\n");
    hw::RetryGuard guard("waiting for the disc");
    for (;;) {
        // A disc that is ready but of another type does not end the wait.
        if (sceCdDiskReady(1) == SCECdComplete && sceCdGetDiskType() == SCECdPS2DVD) return;
        guard.Failed();
        hw::Idle();
    }
}

void IMGResendLastCommand(int) {
    if (!IMG_lastCmdValid || IMG_fileHandle < 0) return;
    // Uses the recorded position, because IMG_filePos may already stand past the data being
    // fetched again.
    SeekArchive(IMG_fileHandle, static_cast<long long>(IMG_fileOffset) + IMG_lastPos, SCE_SEEK_SET);
    if (IMG_lastLen > 0) IssueRead(IMG_fileHandle, IMG_lastBuffer, IMG_lastLen);
}

u32 IMGCalcCRC(unsigned char* pData, int iLength) {
    // An empty range gives the seed itself.
    return iLength > 0 ? ImgChecksum(pData, static_cast<size_t>(iLength)) : IMG_CRC_SEED;
}

void IMGDecryptDirectories(unsigned char* pData, int iLength) {
    if (iLength > 0) ImgDescramble(pData, static_cast<size_t>(iLength));
}

// May be called repeatedly. With the list gone, the next lookup reads the directory afresh.
void IMGShutdown() {
    ForgetDirectory();
    if (IMG_fileHandle >= 0) CloseArchive(IMG_fileHandle);
    IMG_fileHandle = -1;
    IMG_bFileOpen = 0;
    IMG_filePos = -1;
    IMG_fileSize = -1;
    IMG_lastCmdValid = 0;
    s_llArchiveLength = 0;
    s_szProblem[0] = 0;
    s_nRefused = 0;
}
