/*
 * Drives the memory-card library's asynchronous requests as a state machine. A method that starts
 * an operation sets mc_status and issues the request; Poll later collects the result,
 * SetCompletionState records it, and mc_status moves on. A card check can run on into a folder
 * listing, an entry-space query and a type query before the device is idle again. Methods that
 * need their answer at once call WaitForCompletion, which polls in a loop. The order of use is
 * CreateMemory, Initialise, SetDevice, then one file operation at a time.
 */
#include "System/Memory.h"

#include <cstdio>
#include <cstring>
#include <strings.h>

#include "System/Heap/Heap.h"
#include "System/MemorySettings.h"
#include "System/PlatformSeam.h"
#include "hw/clock.h"

IMemory* g_IMemory = nullptr;

// Only constructs the object; Initialise and SetDevice must still run before the card can be used.
// A second call keeps the existing object.
void CreateMemory() {
    if (!g_IMemory) g_IMemory = new CMemory;
}

namespace {

// The library refuses a request while an earlier one is queued; the console asks again until it
// is taken.
template <class F> void Issue(F start) {
    hw::RetryGuard guard("starting a memory-card request");
    // Zero means the library took the request. The callable runs again after a refusal, so it
    // should do nothing but make that one call.
    while (start() != 0) {
        guard.Failed();
        hw::Idle();
    }
}

// Matches the folder's own entries, the file named like the folder and the icon files. The test is
// case-sensitive, and ".ico" counts anywhere in the name, so "a.ico" and "a.icon" are both hidden.
bool Hidden(const char* pszName, const char* pszFolder) {
    return !std::strcmp(pszName, ".") || !std::strcmp(pszName, "..") || !std::strcmp(pszName, pszFolder) ||
           !std::strcmp(pszName, "icon.sys") || std::strstr(pszName, ".ico");
}

void FillEntry(const sceMcTblGetDir& d, MUEntry* pEntry) {
    // A null pEntry is allowed, so callers can test for a file without wanting its details.
    if (!pEntry) return;
    std::memcpy(pEntry->filename, d.EntryName, sizeof pEntry->filename);
    // The card's name field may be full, so the last byte is forced to zero and at most 31
    // characters survive.
    pEntry->filename[sizeof pEntry->filename - 1] = 0;
    pEntry->size = d.FileSizeByte;
    pEntry->attributes = d.AttrFile;
    pEntry->creation = d._Create;
    pEntry->modification = d._Modify;
}

const char* EntryName(const sceMcTblGetDir& d) { return reinterpret_cast<const char*>(d.EntryName); }

} // namespace

// Starts with an invalid status and no file handle, so Error refuses operations until Initialise
// has run.
CMemory::CMemory()
    : bInitialised(false), bPollCard(false), mc_status(MC_STATUS_INVALID), mc_port(0), mc_slot(0), mc_formatted(0),
      mc_type(0), mc_free(0), mc_entriesfree(0), mc_inserted(false), mc_dirvalid(false), mc_changed(false),
      mc_lasterror(MCOK), mc_idledelay(0), mc_bytecount(0), mc_cmdsuccess(false), mc_handle{0, -1}, mc_pcode{},
      mc_dir{}, mc_path{}, mc_nFiles(0), mc_nUserFiles(0), mc_dirlist(nullptr), mc_entry_index(0),
      bDirNeedsUpdate(false) {
    // The library writes the entries straight into this buffer and requires it to be 64-byte
    // aligned. A failed allocation is tolerated here and makes Initialise return false.
    mc_dirlist = static_cast<sceMcTblGetDir*>(
        HeapAllocate(MC_DIRLIST_ENTRIES * sizeof(sceMcTblGetDir), 64, __LINE__, "CMemory directory list"));
    if (mc_dirlist) std::memset(mc_dirlist, 0, MC_DIRLIST_ENTRIES * sizeof(sceMcTblGetDir));
}

CMemory::~CMemory() {
    HeapFree(mc_dirlist);
    // Clearing the global lets CreateMemory build a new object later; another instance's pointer
    // is left alone.
    if (g_IMemory == this) g_IMemory = nullptr;
}

bool CMemory::Initialise() {
    if (bInitialised) {
        mc_lasterror = MCERR_ALREADYINITIALISED;
        return false;
    }
    if (!mc_dirlist) return false;
    // The pad device starts the card library too when the pads have not done so already.
    if (!platseam::InitialisePadDevice(2, true)) return false;
    // Until SetDevice sets this again, Poll returns early and touches no card.
    bPollCard = false;
    mc_status = MC_STATUS_IDLE;
    mc_port = mc_slot = 0;
    mc_formatted = mc_type = mc_free = mc_entriesfree = 0;
    mc_inserted = mc_dirvalid = mc_changed = false;
    mc_lasterror = MCOK;
    mc_bytecount = 0;
    mc_cmdsuccess = false;
    mc_handle.write = 0;
    mc_handle.fd = -1;
    mc_nFiles = mc_nUserFiles = 0;
    mc_entry_index = 0;
    bDirNeedsUpdate = false;
    mc_idledelay = 1;
    bInitialised = true;
    return true;
}

// Keeps the directory buffer, which the destructor frees, so Initialise can be called again
// afterwards.
bool CMemory::Release() {
    bInitialised = false;
    return true;
}

bool CMemory::SetDevice(unsigned char n) {
    // Changing the port during an operation would apply the old card's result to the new card's
    // state.
    if (!bInitialised || IsDeviceBusy()) return false;
    u8 port;
    // Device 0 is port 0 and device 2 is port 1; other numbers are refused.
    if (n == 0) port = 0;
    else if (n == 2) port = 1;
    else return false;
    if (!g_IMemorySettings) return false;
    // A save folder needs both halves of its name; without them no card is chosen.
    const char* pszCode = g_IMemorySettings->GetProductCode();
    const char* pszDir = g_IMemorySettings->GetDirectory();
    if (!pszCode || !pszDir) {
        mc_lasterror = pszCode ? MCERR_INVALIDDIRECTORY : MCERR_INVALIDPRODUCTCODE;
        return false;
    }
    mc_port = port;
    mc_slot = 0;
    std::snprintf(mc_pcode, sizeof mc_pcode, "%s", pszCode);
    std::snprintf(mc_dir, sizeof mc_dir, "%s", pszDir);
    std::snprintf(mc_path, sizeof mc_path, "%s%s", mc_pcode, mc_dir);
    mc_status = MC_STATUS_IDLE;
    bPollCard = true;
    // With no delay left, the Poll below normally starts the first card check at once. That check
    // is still running on return, so presence and format are known only after further polls or
    // WaitForCompletion.
    mc_idledelay = 0;
    mc_dirvalid = false;
    mc_inserted = false;
    Poll();
    return true;
}

// Checks and listings that Poll starts by itself count as busy too, so an operation can be refused
// when the caller has nothing pending.
bool CMemory::IsDeviceBusy() { return bInitialised && mc_status != MC_STATUS_IDLE; }
bool CMemory::IsDevicePresent() { return bInitialised && bPollCard && mc_inserted; }
bool CMemory::IsDeviceFormatted() { return mc_formatted > 0; }

bool CMemory::HasDeviceChanged(bool bPeek) {
    if (!mc_changed) return false;
    // Taking the change consumes it, so a second caller sees it only if the first one peeked.
    if (!bPeek) mc_changed = false;
    return true;
}

// Read this straight after the operation completes: a later poll that finds no command registered
// sets it to false.
bool CMemory::GetResult() { return mc_cmdsuccess; }
MC_ERROR CMemory::GetLastError() { return mc_lasterror; }

// Returns -1 when there was nothing to wait for and 10 after a wait. Neither value says whether
// the operation succeeded; GetResult does.
int CMemory::WaitForCompletion() {
    // Without a chosen card nothing is polled, so nothing could ever finish.
    if (!IsDeviceBusy() || !bPollCard) return -1;
    mc_idledelay = 255;
    hw::RetryGuard guard("waiting for the memory card");
    while (IsDeviceBusy()) {
        Poll();
        if (IsDeviceBusy()) {
            guard.Failed();
            hw::Idle();
        }
    }
    // Ten idle polls now pass before the next card check, unless InvalidateListing zeroes the
    // delay, which leaves the caller time to start its next operation.
    mc_idledelay = 10;
    return 10;
}

unsigned int CMemory::GetBlockSize() { return kMcClusterSize; }

unsigned int CMemory::BytesFree() {
    if (mc_status == MC_STATUS_INVALID) {
        mc_lasterror = MCERR_NOTINITIALISED;
        return 0;
    }
    // Two clusters are held back, so 100 free clusters of 1024 bytes give 98 * 1024 = 100352. The
    // test also keeps the subtraction from going negative before the unsigned cast.
    if (mc_free < 3) return 0;
    return static_cast<unsigned int>(mc_free - 2) * kMcClusterSize;
}

unsigned int CMemory::GetNumBlocksFree() {
    if (!bInitialised || !bPollCard || !mc_inserted) return 0;
    return BytesFree() / kMcClusterSize;
}

// Returns the used share of the card, from 0 to 1. The factor is the reciprocal of MC_CARD_BYTES:
// with mc_free at 4001, 3999 clusters or 4094976 bytes are free and the result is 0.5. While the
// listing is invalid mc_free is 0, so the card reads as full.
float CMemory::GetDeviceUsage() {
    if (!IsDevicePresent()) return 0.0f;
    return static_cast<float>(MC_CARD_BYTES - BytesFree()) * 1.2210084e-7f;
}

// Rounds up to whole clusters: 1 gives 1024, 1024 stays 1024, 1025 gives 2048 and 0 stays 0. The
// sum is done in 64 bits so it cannot wrap; a result past 32 bits is capped at the largest
// multiple of 1024 that fits.
unsigned int CMemory::CalcFileSize(unsigned int n) {
    unsigned long long rounded = (static_cast<unsigned long long>(n) + kMcClusterSize - 1) / kMcClusterSize * kMcClusterSize;
    return rounded > 0xFFFFFFFFull ? 0xFFFFFC00u : static_cast<unsigned int>(rounded);
}

// Adds up clusters for a new folder, for directory entries and for data. An empty listing adds
// two; files beyond the free entries cost one cluster per pair; data is rounded up. With an empty
// listing, no free entries, 3 files and 1500 bytes, that is 2 + 2 + 2 = 6 clusters, or 6144 bytes.
// It relies on mc_nFiles and mc_entriesfree being current.
unsigned int CMemory::CalcSpaceRequired(unsigned int nFiles, unsigned int nBytes) {
    long long d = mc_nFiles == 0 ? 2 : 0;
    long long extra = static_cast<long long>(nFiles) - mc_entriesfree;
    long long e = ((extra > 0 ? extra : 0) + 1) / 2;
    long long c = (static_cast<long long>(nBytes) + kMcClusterSize - 1) / kMcClusterSize;
    long long bytes = kMcClusterSize * (d + e + c);
    return bytes > 0xFFFFFFFFll ? 0xFFFFFFFFu : static_cast<unsigned int>(bytes);
}

unsigned int CMemory::CalcSpaceRequirements(unsigned int n) {
    unsigned int size = CalcFileSize(n);
    // Without a formatted card there is no folder to count entries in, so only the rounded file
    // size is returned.
    if (!IsDevicePresent() || !IsDeviceFormatted()) return size;
    WaitForCompletion();
    // CalcSpaceRequired reads the listing's counts, so a stale listing is renewed first. The wait
    // lasts through the entry-space and type queries that follow it.
    if (!mc_dirvalid) {
        char pattern[32];
        std::snprintf(pattern, sizeof pattern, "%s/*", mc_path);
        StartListing(pattern, MC_DIRLIST_ENTRIES);
        WaitForCompletion();
    }
    return CalcSpaceRequired(1, size);
}

unsigned int CMemory::GetNumFiles() { return mc_nUserFiles; }

// Overwrites mc_dirlist, so nMax must not exceed MC_DIRLIST_ENTRIES. Poll carries the sequence on
// once the listing arrives.
void CMemory::StartListing(const char* pszPattern, int nMax) {
    mc_status = MC_STATUS_READING_DIR;
    Issue([&] { return sceMcGetDir(mc_port, mc_slot, pszPattern, 0, nMax, mc_dirlist); });
}

// Clearing mc_dirvalid makes the next successful check of a formatted card list the folder again,
// and the zero delay brings that check forward. Until then the file counts and free space read as
// zero.
void CMemory::InvalidateListing() {
    mc_dirvalid = false;
    mc_nFiles = 0;
    mc_nUserFiles = 0;
    mc_free = 0;
    mc_idledelay = 0;
}

unsigned int CMemory::GetDirectoryList(const char* pszPattern, MUDirectory* pDirs, unsigned char nMax) {
    // More than 20 entries would overrun mc_dirlist, hence the limit on nMax.
    if (!bInitialised || mc_status == MC_STATUS_INVALID || nMax >= 21 || !bPollCard || !pszPattern) return 0;
    WaitForCompletion();
    char pattern[64];
    // The caller passes a prefix: "AB" becomes "AB*" and finds the names that start with AB.
    std::snprintf(pattern, sizeof pattern, "%s*", pszPattern);
    StartListing(pattern, nMax);
    WaitForCompletion();
    unsigned int n = mc_nFiles;
    // A null pDirs only counts the matches; otherwise the array needs room for nMax elements.
    for (unsigned int i = 0; i < n && pDirs; ++i) {
        std::memcpy(pDirs[i].dirName, mc_dirlist[i].EntryName, sizeof pDirs[i].dirName);
        pDirs[i].dirName[sizeof pDirs[i].dirName - 1] = 0;
    }
    // The save folder's listing was overwritten: list it again at the next check.
    InvalidateListing();
    return n;
}

bool CMemory::GetFirstFile(MUEntry* pEntry) {
    WaitForCompletion();
    // The position is shared by GetFirstFile, GetNextFile and both GetFileEntry forms, so a lookup
    // in the middle of a walk moves that walk.
    mc_entry_index = 0;
    return GetNextFile(pEntry);
}

bool CMemory::GetNextFile(MUEntry* pEntry) {
    WaitForCompletion();
    if (!mc_dirvalid) return false;
    while (mc_entry_index < mc_nFiles) {
        const sceMcTblGetDir& d = mc_dirlist[mc_entry_index++];
        // ProcessListing put this mark in the entry, so the names need not be compared again here.
        if (d.Reserve1 == MC_HIDDEN_ENTRY) continue;
        FillEntry(d, pEntry);
        return true;
    }
    return false;
}

// The index counts visible files, while the first test is against all entries. With ".", "..", "A"
// and "B" listed, index 1 gives B; index 3 passes the test but the walk runs out and returns
// false, leaving B in pEntry.
bool CMemory::GetFileEntry(unsigned int index, MUEntry* pEntry) {
    if (index >= mc_nFiles) return false;
    if (!GetFirstFile(pEntry)) return false;
    for (unsigned int i = 0; i < index; ++i)
        if (!GetNextFile(pEntry)) return false;
    return true;
}

bool CMemory::GetFileEntry(const char* pszName, MUEntry* pEntry) {
    if (!pszName) return false;
    MUEntry e;
    // Searches visible files only and ignores case. The local copy keeps pEntry untouched when
    // nothing matches.
    for (bool ok = GetFirstFile(&e); ok; ok = GetNextFile(&e)) {
        if (!strcasecmp(e.filename, pszName)) {
            if (pEntry) *pEntry = e;
            return true;
        }
    }
    return false;
}

// Looks at hidden entries as well and does not wait for a listing. While the listing is invalid
// mc_nFiles is 0, so any name is reported as absent.
bool CMemory::FileExists(const char* pszName, MUEntry* pEntry) {
    if (!pszName) return false;
    for (unsigned int i = 0; i < mc_nFiles; ++i) {
        // The 33rd byte stays zero, so a name that fills all 32 bytes still ends.
        char name[33] = {};
        std::memcpy(name, mc_dirlist[i].EntryName, 32);
        if (!strcasecmp(name, pszName)) {
            FillEntry(mc_dirlist[i], pEntry);
            return true;
        }
    }
    return false;
}

// Takes the first free name from File1 to File15 and returns false when all are used. If File1 and
// file2 exist the result is File3, as FileExists ignores case. The buffer needs at least 7 bytes.
bool CMemory::GenerateUniqueFileName(char* pszName) {
    for (int i = 1; i <= 15; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "File%d", i);
        if (!FileExists(name, nullptr)) {
            if (pszName) std::strcpy(pszName, name);
            return true;
        }
    }
    return false;
}

bool CMemory::Format() {
    // Error is not used here because it refuses an unformatted card, the very card this must
    // accept.
    if (mc_status == MC_STATUS_INVALID || !bPollCard || !mc_inserted || IsDeviceBusy()) return false;
    mc_status = MC_STATUS_FORMATTING;
    Issue([&] { return sceMcFormat(mc_port, mc_slot); });
    bDirNeedsUpdate = true;
    return true;
}

bool CMemory::FolderPath(char* pszOut, unsigned int uSize, const char* pszName) const {
    if (!pszName) return false;
    int n = std::snprintf(pszOut, uSize, "%s/%s", mc_path, pszName);
    // snprintf returns the length it wanted, so a value of uSize or more means the path was cut.
    // With a 20-character folder and a 64-byte buffer, a 42-character name fits and 43 is refused.
    return n > 0 && static_cast<unsigned int>(n) < uSize;
}

// Only starts the open. The handle reaches mc_handle.fd when Poll sees it complete, so wait for
// that before reading or writing.
bool CMemory::Open(const char* pszName, EAccessMode mode) {
    if (Error()) return false;
    if (FileOpen()) {
        mc_lasterror = MCERR_FILESOPEN;
        return false;
    }
    char path[64];
    if (!FolderPath(path, sizeof path, pszName)) {
        mc_lasterror = MCERR_OPEN;
        return false;
    }
    // The folder must exist before a file can be created in it. This call blocks until the card
    // has answered.
    if (mode == ACCESS_WRITE && !MakeCurrentDirectory()) {
        mc_lasterror = MCERR_MKDIR;
        return false;
    }
    int iMode = mode == ACCESS_WRITE ? (SCE_MC_CREAT | SCE_MC_WRONLY) : SCE_MC_RDONLY;
    // Poll compares this with the write flags to tell whether the open file is being written.
    mc_handle.write = mode == ACCESS_WRITE ? iMode : 0;
    mc_status = MC_STATUS_OPENING;
    Issue([&] { return sceMcOpen(mc_port, mc_slot, path, iMode); });
    return true;
}

bool CMemory::Read(void* pBuf, unsigned int n) {
    if (Error()) return false;
    if (n == 0) {
        mc_lasterror = MCERR_READ;
        return false;
    }
    if (!FileOpen()) {
        mc_lasterror = MCERR_NOFILEOPENED;
        return false;
    }
    mc_status = MC_STATUS_READING;
    // The transfer goes on after the return, so pBuf must stay valid until it completes;
    // mc_bytecount then holds the number of bytes read.
    Issue([&] { return sceMcRead(mc_handle.fd, pBuf, static_cast<int>(n)); });
    return true;
}

bool CMemory::Write(void* pBuf, unsigned int n) {
    if (Error()) return false;
    if (n == 0) {
        mc_lasterror = MCERR_WRITE;
        return false;
    }
    if (!FileOpen()) {
        mc_lasterror = MCERR_NOFILEOPENED;
        return false;
    }
    mc_status = MC_STATUS_WRITING;
    // The data must stay valid and unchanged until the write completes.
    Issue([&] { return sceMcWrite(mc_handle.fd, pBuf, static_cast<int>(n)); });
    bDirNeedsUpdate = true;
    return true;
}

bool CMemory::Seek(int offset) {
    if (!FileOpen()) {
        mc_lasterror = MCERR_NOFILEOPENED;
        return false;
    }
    mc_status = MC_STATUS_SEEKING;
    // Mode 1 moves relative to the current position, so a negative offset goes back. Let the
    // previous operation finish before calling this.
    Issue([&] { return sceMcSeek(mc_handle.fd, offset, 1); });
    return true;
}

bool CMemory::Close() {
    if (!FileOpen()) {
        mc_lasterror = MCERR_NOFILEOPENED;
        return false;
    }
    mc_status = MC_STATUS_CLOSING;
    // The handle is dropped only when the close succeeds, so FileOpen stays true until then.
    Issue([&] { return sceMcClose(mc_handle.fd); });
    bDirNeedsUpdate = true;
    return true;
}

bool CMemory::Rename(const char* pszOld, const char* pszNew) {
    // Refuses a new name that is already listed, which also rules out a change of letter case
    // alone.
    if (Error() || !pszNew || FileExists(pszNew, nullptr)) return false;
    char path[64];
    if (!FolderPath(path, sizeof path, pszOld)) return false;
    mc_status = MC_STATUS_RENAMING;
    // The old name needs the folder in front of it, while the new one is given bare.
    Issue([&] { return sceMcRename(mc_port, mc_slot, path, pszNew); });
    WaitForCompletion();
    // The rename's own result is what the caller learns; the new listing must not hide a failure.
    bool bRenamed = GetResult();
    MC_ERROR error = mc_lasterror;
    char pattern[32];
    std::snprintf(pattern, sizeof pattern, "%s/*", mc_path);
    StartListing(pattern, MC_DIRLIST_ENTRIES);
    WaitForCompletion();
    if (!bRenamed) {
        mc_cmdsuccess = false;
        mc_lasterror = error;
    }
    return bRenamed;
}

bool CMemory::Delete(const char* pszName) {
    if (Error() || !pszName) return false;
    // The file named like the folder cannot be deleted through this method.
    if (!std::strcmp(pszName, mc_path)) return false;
    char path[64];
    if (!FolderPath(path, sizeof path, pszName)) return false;
    mc_status = MC_STATUS_DELETING;
    Issue([&] { return sceMcDelete(mc_port, mc_slot, path); });
    WaitForCompletion();
    bool bDeleted = GetResult();
    MC_ERROR error = mc_lasterror;
    // With the listing invalid, a successful check below runs on into a fresh listing, and the
    // wait covers both. The files and free space are then current on return.
    InvalidateListing();
    mc_status = MC_STATUS_CHECKING;
    Issue([&] { return sceMcGetInfo(mc_port, mc_slot, nullptr, &mc_free, nullptr); });
    WaitForCompletion();
    // The re-read of the free space must not hide a failed delete.
    if (!bDeleted) {
        mc_cmdsuccess = false;
        mc_lasterror = error;
    }
    return bDeleted;
}

bool CMemory::SetFileAttributes(const char* pszName, unsigned int attr) {
    if (Error()) return false;
    char path[64];
    if (!FolderPath(path, sizeof path, pszName)) return false;
    sceMcTblGetDir info;
    std::memset(&info, 0, sizeof info);
    // The last argument of the request selects the attributes alone, so the zeroed dates are not
    // applied. Only the low 16 bits of attr are kept.
    info.AttrFile = static_cast<u16>(attr);
    mc_status = MC_STATUS_SETFILEATTRIBUTES;
    Issue([&] { return sceMcSetFileInfo(mc_port, mc_slot, path, &info, sceMcFileInfoAttr); });
    // The wait is needed because the library may still read info and path, which live on this
    // stack frame.
    WaitForCompletion();
    return GetResult();
}

bool CMemory::MakeCurrentDirectory() {
    WaitForCompletion();
    mc_status = MC_STATUS_MKDIR;
    Issue([&] { return sceMcMkdir(mc_port, mc_slot, mc_path); });
    WaitForCompletion();
    return GetResult();
}

// Checks from the most basic condition upwards and stores the first that fails. Success stores
// MCOK, so read an earlier error before starting the next operation.
bool CMemory::Error() {
    MC_ERROR e;
    if (mc_status == MC_STATUS_INVALID) e = MCERR_NOTINITIALISED;
    else if (!bPollCard) e = MCERR_CARDNOTSET;
    else if (!mc_inserted) e = MCERR_NOCARD;
    else if (mc_formatted > 0) e = IsDeviceBusy() ? MCERR_BUSY : MCOK;
    else e = MCERR_UNFORMATTED;
    mc_lasterror = e;
    return e != MCOK;
}

// ---- Completion ---------------------------------------------------------------------------------

bool CMemory::Poll() {
    if (!bInitialised) return false;
    if (!bPollCard) {
        mc_lasterror = MCERR_CARDNOTSET;
        return false;
    }
    // The status this poll acts on is the one the operation ran under: completion handling makes
    // most operations idle, and the formatting step must still see that a format finished.
    MC_STATUS status = mc_status;
    int command = 0, result = 0;
    bool done = false;
    switch (sceMcSync(sceMcSyncNoWait, &command, &result)) {
    case sceMcExecFinish:
        SetCompletionState(command, result);
        done = true;
        break;
    // Nothing is registered with the library, so a state waiting for a command is released instead
    // of waiting for good.
    case sceMcExecIdle:
        mc_cmdsuccess = false;
        done = true;
        break;
    default:
        break;
    }

    char pattern[32];
    switch (status) {
    case MC_STATUS_IDLE:
        if (bDirNeedsUpdate) {
            bDirNeedsUpdate = false;
            InvalidateListing();
            if (FileOpen() && mc_handle.write == (SCE_MC_CREAT | SCE_MC_WRONLY)) {
                // The free count is refreshed behind the caller's back: the result of the operation
                // that just finished is what the caller will ask for, so it is kept.
                bool bSuccess = mc_cmdsuccess;
                MC_ERROR error = mc_lasterror;
                int iBytes = mc_bytecount;
                mc_status = MC_STATUS_CHECKING;
                Issue([&] { return sceMcGetInfo(mc_port, mc_slot, nullptr, &mc_free, nullptr); });
                WaitForCompletion();
                mc_cmdsuccess = bSuccess;
                mc_lasterror = error;
                mc_bytecount = iBytes;
            }
            // The card is checked and listed from the next idle poll on, not within this one, so
            // a check cannot overwrite the result of the operation that just finished.
            break;
        }
        if (mc_idledelay == 0) {
            mc_idledelay = 10;
            mc_status = MC_STATUS_CHECKING;
            // Only the format state is asked for here; type and free space come at the end of a
            // listing sequence.
            Issue([&] { return sceMcGetInfo(mc_port, mc_slot, nullptr, nullptr, &mc_formatted); });
        } else {
            --mc_idledelay;
        }
        break;
    case MC_STATUS_CHECKING:
        if (!done) break;
        // A routine check of an unchanged card stops here because its listing is still valid.
        if (mc_cmdsuccess && mc_formatted > 0 && !mc_dirvalid) {
            std::snprintf(pattern, sizeof pattern, "%s/*", mc_path);
            StartListing(pattern, MC_DIRLIST_ENTRIES);
        } else {
            mc_status = MC_STATUS_IDLE;
        }
        break;
    case MC_STATUS_FORMATTING:
        if (!done) break;
        // The format's result decides the state directly, without another check.
        mc_formatted = mc_cmdsuccess ? 1 : 0;
        mc_status = MC_STATUS_IDLE;
        break;
    case MC_STATUS_READING_DIR:
        if (!done) break;
        // The entry-space query follows even a failed listing, so the sequence still reaches its
        // end.
        mc_status = MC_STATUS_GETENTSPACE;
        Issue([&] { return sceMcGetEntSpace(mc_port, mc_slot, mc_path); });
        break;
    case MC_STATUS_GETENTSPACE:
        if (!done) break;
        mc_status = MC_STATUS_GETTYPE;
        // Last step of the sequence: it fills in type, free space and format state, and the
        // default case below then returns to idle.
        Issue([&] { return sceMcGetInfo(mc_port, mc_slot, &mc_type, &mc_free, &mc_formatted); });
        break;
    case MC_STATUS_DELETING:
    case MC_STATUS_SETFILEATTRIBUTES:
    case MC_STATUS_SEEKING:
        break; // the completion handling makes these idle
    default:
        if (done) mc_status = MC_STATUS_IDLE;
        break;
    }
    return true;
}

void CMemory::ProcessListing() {
    mc_nUserFiles = 0;
    for (unsigned int i = 0; i < mc_nFiles; ++i) {
        sceMcTblGetDir& d = mc_dirlist[i];
        // Ends the name before Hidden applies string functions to it.
        d.EntryName[sizeof d.EntryName - 1] = 0;
        bool hidden = Hidden(EntryName(d), mc_path);
        // The mark exists only in this copy of the entry; nothing is written to the card.
        d.Reserve1 = hidden ? MC_HIDDEN_ENTRY : 0;
        if (!hidden) ++mc_nUserFiles;
    }
}

// Assumes success, then lets the command's case correct that. Cases that return early leave
// mc_status alone so Poll can choose the next step.
void CMemory::SetCompletionState(int command, int result) {
    mc_lasterror = MCOK;
    mc_cmdsuccess = true;
    if (result <= sceMcResChangedCard) {
        // A change is noted only when a card was present, so repeated checks of an empty slot do
        // not report it again.
        if (mc_inserted) mc_changed = true;
        mc_inserted = false;
        mc_handle.fd = -1;
        mc_formatted = 0;
        mc_dirvalid = false;
        mc_nFiles = 0;
        mc_nUserFiles = 0;
        mc_free = 0;
    }

    bool failed = false;
    MC_ERROR error = MCOK;
    switch (command) {
    case sceMcFuncNoCardInfo:
        if (result == sceMcResSucceed) {
            mc_inserted = true;
        } else if (result == sceMcResNewFormatted || result == sceMcResNewUnformatted) {
            // The command still counts as successful, which lets Poll go on to list a new
            // formatted card although the error says it changed.
            mc_lasterror = MCERR_CARDCHANGED;
            mc_handle.fd = -1;
            mc_changed = true;
            mc_inserted = true;
            mc_formatted = result == sceMcResNewFormatted ? 1 : 0;
            mc_dirvalid = false;
            mc_nFiles = 0;
            mc_nUserFiles = 0;
            mc_free = 0;
        } else {
            mc_cmdsuccess = false;
            mc_lasterror = MCERR_CARDCHANGED;
        }
        return;
    case sceMcFuncNoOpen:
        if (result >= 0) mc_handle.fd = result;
        else mc_handle.fd = -1, failed = true, error = MCERR_OPEN;
        break;
    case sceMcFuncNoClose:
        if (result >= 0) mc_handle.fd = -1;
        else failed = true, error = MCERR_CLOSE;
        break;
    case sceMcFuncNoSeek:
        if (result < 0) failed = true, error = MCERR_SEEK;
        break;
    case sceMcFuncNoRead:
    case sceMcFuncNoWrite:
        if (result >= 0) {
            mc_bytecount = result;
        } else {
            mc_bytecount = 0;
            failed = true;
            error = command == sceMcFuncNoRead ? MCERR_READ : MCERR_WRITE;
        }
        break;
    case sceMcFuncNoFlush:
        if (result < 0) failed = true, error = MCERR_FLUSH;
        break;
    case sceMcFuncNoMkdir:
        // The library answers sceMcResNoEntry when the folder already exists, which is as good as
        // creating it.
        if (result != sceMcResSucceed && result != sceMcResNoEntry) failed = true, error = MCERR_MKDIR;
        break;
    case sceMcFuncNoGetDir:
        if (result < 0) {
            mc_nFiles = 0;
            mc_lasterror = MCERR_GETDIR;
            mc_cmdsuccess = false;
        } else {
            mc_nFiles = static_cast<u8>(result > MC_DIRLIST_ENTRIES ? MC_DIRLIST_ENTRIES : result);
        }
        // Set even after a failure, so a missing folder is not listed again at each check.
        mc_dirvalid = true;
        ProcessListing();
        return;
    case sceMcFuncNoFileInfo:
        if (result < 0) failed = true, error = MCERR_SETFILEINFO;
        break;
    case sceMcFuncNoDelete:
        if (result < 0) failed = true, error = MCERR_DELETE;
        break;
    case sceMcFuncNoFormat:
        if (result < 0) failed = true, error = MCERR_FORMAT;
        break;
    case sceMcFuncNoEntSpace:
        if (result >= 0) {
            mc_entriesfree = result;
        } else {
            mc_cmdsuccess = false;
            mc_lasterror = MCERR_ENTSPACE;
        }
        return;
    case sceMcFuncNoRename:
        if (result < 0) {
            mc_cmdsuccess = false;
            mc_lasterror = MCERR_RENAME;
        }
        return;
    default:
        return;
    }
    if (failed) {
        mc_cmdsuccess = false;
        mc_lasterror = error;
    }
    // Reached by operations that finish in a single step.
    mc_status = MC_STATUS_IDLE;
}
