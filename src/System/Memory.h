// The memory-card device: one card slot at a time, one save folder on it, at most one open file.
// Every operation is started without waiting and completed by Poll, which the game calls each frame;
// while idle, every 11th poll checks the card, so insertion, removal, swaps and formats are noticed
// and the folder listing and free space are refreshed.
#pragma once

#include "System/Heap/HeapNew.h"
#include "System/Interface.h"
#include "sce/libmc.h"
#include "system/Types.h"

// A caller's own copy of one directory entry, unaffected when the listing is overwritten. The name
// is ended with a zero.
struct MUEntry {
    char filename[32];
    u32 size;
    u32 attributes;
    sceMcStDateTime creation;
    sceMcStDateTime modification;
};

// Element of the array that the caller hands to GetDirectoryList.
struct MUDirectory {
    char dirName[32];
};

enum EAccessMode { ACCESS_READ = 0, ACCESS_WRITE = 1 };

// The operation in progress. Once the device is initialised, anything but idle counts as busy.
// Checking, reading the directory, entry space and type follow one another when the folder has to
// be listed.
enum MC_STATUS {
    MC_STATUS_INVALID = -1,
    MC_STATUS_IDLE = 0,
    MC_STATUS_CHECKING = 1,
    MC_STATUS_FORMATTING = 2,
    MC_STATUS_READING_DIR = 3,
    MC_STATUS_OPENING = 4,
    MC_STATUS_READING = 5,
    MC_STATUS_WRITING = 6,
    MC_STATUS_FLUSHING = 7,
    MC_STATUS_CLOSING = 8,
    MC_STATUS_DELETING = 9,
    MC_STATUS_SETFILEATTRIBUTES = 10,
    MC_STATUS_MKDIR = 11,
    MC_STATUS_SEEKING = 12,
    MC_STATUS_GETENTSPACE = 13,
    MC_STATUS_GETTYPE = 14,
    MC_STATUS_RENAMING = 15,
    MC_STATUS_READINGASYNC = 16,
    MC_STATUS_WRITINGASYNC = 17,
};

// Kept in mc_lasterror, where the next operation's check or completion overwrites it.
enum MC_ERROR {
    MCOK = 0,
    MCERR_NOTINITIALISED,
    MCERR_ALREADYINITIALISED,
    MCERR_MCINITFAILED,
    MCERR_INVALIDPRODUCTCODE,
    MCERR_INVALIDDIRECTORY,
    MCERR_NOCARD,
    MCERR_UNFORMATTED,
    MCERR_BUSY,
    MCERR_CARDCHANGED,
    MCERR_CARDNOTSET,
    MCERR_OPEN,
    MCERR_READ,
    MCERR_WRITE,
    MCERR_SEEK,
    MCERR_CLOSE,
    MCERR_DELETE,
    MCERR_SETFILEINFO,
    MCERR_RENAME,
    MCERR_FORMAT,
    MCERR_FLUSH,
    MCERR_GETDIR,
    MCERR_ENTSPACE,
    MCERR_NOFILEOPENED,
    MCERR_FILESOPEN,
    MCERR_DIRECTORYFULL,
    MCERR_MKDIR,
};
// The values count up from 0, so adding or removing one in the middle stops the build here.
static_assert(MCERR_MKDIR == 26);

// Entries CMemory hides from the game carry this in Reserve1.
constexpr u16 MC_HIDDEN_ENTRY = 0x0F0F;
// GetDirectoryList has its own limit of 21 that must follow this one, and the count must fit the
// 8-bit mc_nFiles.
constexpr int MC_DIRLIST_ENTRIES = 20;
// This is 7998 clusters of 1024 bytes. GetDeviceUsage multiplies by its reciprocal, written out as
// a number, so change both together.
constexpr unsigned MC_CARD_BYTES = 8189952;

// Open, Read, Write, Seek, Close and Format return whether the operation was started. Its outcome
// comes from GetResult once the device is no longer busy.
class IMemory : public virtual IInterface {
public:
    virtual bool Initialise() = 0;
    virtual bool Release() = 0;
    virtual bool Poll() = 0;
    virtual bool SetDevice(unsigned char n) = 0;
    virtual bool IsDeviceBusy() = 0;
    virtual bool IsDevicePresent() = 0;
    virtual bool IsDeviceFormatted() = 0;
    virtual int WaitForCompletion() = 0;
    virtual bool GetResult() = 0;
    virtual float GetDeviceUsage() = 0;
    virtual unsigned int GetBlockSize() = 0;
    virtual unsigned int GetNumBlocksFree() = 0;
    virtual MC_ERROR GetLastError() = 0;
    virtual bool HasDeviceChanged(bool bPeek) = 0;
    virtual unsigned int GetNumFiles() = 0;
    virtual unsigned int GetDirectoryList(const char* pszPattern, MUDirectory* pDirs, unsigned char nMax) = 0;
    virtual bool GetFileEntry(unsigned int index, MUEntry* pEntry) = 0;
    virtual bool GetFileEntry(const char* pszName, MUEntry* pEntry) = 0;
    virtual bool FileExists(const char* pszName, MUEntry* pEntry) = 0;
    virtual bool GenerateUniqueFileName(char* pszName) = 0;
    virtual unsigned int CalcFileSize(unsigned int n) = 0;
    virtual unsigned int CalcSpaceRequired(unsigned int nFiles, unsigned int nBytes) = 0;
    virtual bool Format() = 0;
    virtual bool Open(const char* pszName, EAccessMode mode) = 0;
    virtual bool Read(void* pBuf, unsigned int n) = 0;
    virtual bool Write(void* pBuf, unsigned int n) = 0;
    virtual bool Seek(int offset) = 0;
    virtual bool Close() = 0;
    virtual bool Rename(const char* pszOld, const char* pszNew) = 0;
    virtual bool Delete(const char* pszName) = 0;
    virtual bool SetFileAttributes(const char* pszName, unsigned int attr) = 0;
};

// Holds the state of the one operation in progress together with what was last learned about the
// card. The library writes into some of these fields after a call has returned, so the object must
// outlive its requests.
class CMemory : public virtual IMemory {
public:
    CMemory();
    ~CMemory() override;

    bool Initialise() override;
    bool Release() override;
    bool Poll() override;
    bool SetDevice(unsigned char n) override;
    bool IsDeviceBusy() override;
    bool IsDevicePresent() override;
    bool IsDeviceFormatted() override;
    int WaitForCompletion() override;
    bool GetResult() override;
    float GetDeviceUsage() override;
    unsigned int GetBlockSize() override;
    unsigned int GetNumBlocksFree() override;
    MC_ERROR GetLastError() override;
    bool HasDeviceChanged(bool bPeek) override;
    unsigned int GetNumFiles() override;
    unsigned int GetDirectoryList(const char* pszPattern, MUDirectory* pDirs, unsigned char nMax) override;
    bool GetFileEntry(unsigned int index, MUEntry* pEntry) override;
    bool GetFileEntry(const char* pszName, MUEntry* pEntry) override;
    bool FileExists(const char* pszName, MUEntry* pEntry) override;
    bool GenerateUniqueFileName(char* pszName) override;
    unsigned int CalcFileSize(unsigned int n) override;
    unsigned int CalcSpaceRequired(unsigned int nFiles, unsigned int nBytes) override;
    bool Format() override;
    bool Open(const char* pszName, EAccessMode mode) override;
    bool Read(void* pBuf, unsigned int n) override;
    bool Write(void* pBuf, unsigned int n) override;
    bool Seek(int offset) override;
    bool Close() override;
    bool Rename(const char* pszOld, const char* pszNew) override;
    bool Delete(const char* pszName) override;
    bool SetFileAttributes(const char* pszName, unsigned int attr) override;

    unsigned int BytesFree();
    unsigned int CalcSpaceRequirements(unsigned int n);
    bool GetFirstFile(MUEntry* pEntry);
    bool GetNextFile(MUEntry* pEntry);
    bool MakeCurrentDirectory();
    bool Error();
    void SetCompletionState(int command, int result);

    KV_HEAP_NEW

    bool bInitialised;
    // Set once SetDevice has chosen a card; Poll does nothing with the card before that.
    bool bPollCard;
    MC_STATUS mc_status;
    u8 mc_port, mc_slot;
    // Above zero means formatted. The library fills it in during a check, and completion handling
    // overrides it when the card changes.
    int mc_formatted;
    int mc_type;
    // Free clusters, including the two that BytesFree holds back; zero while the listing is
    // invalid.
    int mc_free;
    // Directory entries the folder can still take before it needs another cluster.
    int mc_entriesfree;
    bool mc_inserted;
    // False asks the next successful check to list the folder again.
    bool mc_dirvalid;
    // Stays set until HasDeviceChanged is called without peeking.
    bool mc_changed;
    MC_ERROR mc_lasterror;
    // Idle polls left before the next card check (255 while WaitForCompletion waits).
    unsigned char mc_idledelay;
    // Bytes moved by the last read or write, or 0 when it failed.
    int mc_bytecount;
    bool mc_cmdsuccess;
    struct {
        // The open flags of a file being written, or 0 for one being read.
        int write;
        // The library's handle, or -1 when no file is open. Losing or swapping the card resets it.
        int fd;
    } mc_handle;
    char mc_pcode[13];
    char mc_dir[9];
    // Product code and directory joined: 12 + 8 characters and the final zero make 21.
    char mc_path[21];
    // Counts the hidden entries too, so it is the bound for walking mc_dirlist.
    u8 mc_nFiles;
    // Visible files only, which is the number the game is given.
    u8 mc_nUserFiles;
    // Owned by this object and reused by each listing, so entries in it do not outlast the next
    // one.
    sceMcTblGetDir* mc_dirlist;
    // Next entry that GetNextFile will look at.
    int mc_entry_index;
    // Set when a write, close or format starts; the next idle poll then drops the listing.
    bool bDirNeedsUpdate;

private:
    void ProcessListing();
    void InvalidateListing();
    void StartListing(const char* pszPattern, int nMax);
    bool FileOpen() const { return mc_handle.fd >= 0; }
    // Builds "%s/%s" of the save folder and a name; false when it does not fit.
    bool FolderPath(char* pszOut, unsigned int uSize, const char* pszName) const;
};

// Null until CreateMemory runs, and null again once the object it points to is destroyed.
extern IMemory* g_IMemory;
void CreateMemory();
