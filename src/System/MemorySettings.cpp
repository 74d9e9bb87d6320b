/*
 * Parks a save folder's system files in I/O-processor memory and later writes them to the memory
 * card. Initialise must run first, because it fetches the remote heap that SetSystemFiles copies
 * icon.sys and the icons into. SavePS2Data brings each file back through one main-memory buffer
 * and writes it through g_IMemory, while CalcPS2DataSize walks the same files to work out the
 * space they need. The product code and directory are joined to name one last file.
 * GenerateSysFile and LoadIconIcoFile prepare the data that is handed in.
 */
#include "System/MemorySettings.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "System/File.h"
#include "System/Heap/Heap.h"
#include "System/IOPHeap/RemoteHeap.h"
#include "System/Memory.h"
#include "System/SJIS.h"

IMemorySettings* g_IMemorySettings = nullptr;

void CreateMemorySettings() {
    // A second call keeps the existing object, and with it whatever it has parked.
    if (!g_IMemorySettings) g_IMemorySettings = new CMemorySettings;
}

namespace {
constexpr const char* kIconSysName = "icon.sys";
// Adding 15 and clearing the low four bits gives the next multiple of 16: 964 becomes 976, while
// 960 stays 960.
unsigned int RoundUp16(unsigned int n) { return (n + 15u) & ~15u; }
} // namespace

CMemorySettings::CMemorySettings()
    : bInitialised(false), bProductCodeSet(false), bDirectorySet(false), productCode{}, directory{}, pHeap(nullptr),
      maxIconSize(0), sysbuffer(0), sysbuffer_size(0), sysbuffer_memsize(0), iconCount(0), iconname{}, iconbuffer{},
      iconbuffer_size{}, iconbuffer_memsize{} {}

CMemorySettings::~CMemorySettings() {
    Release();
    // The global is cleared only when it points at this object, so CreateMemorySettings can then
    // make a new one.
    if (g_IMemorySettings == this) g_IMemorySettings = nullptr;
}

// Parked blocks are freed only while pHeap is still the current remote heap; otherwise their
// addresses are simply dropped, since they belong to a heap that is no longer the current one.
bool CMemorySettings::Initialise() {
    // Initialised again (a second start-up): what is parked is given back, not lost.
    if (bInitialised && pHeap && pHeap == CRemoteHeap::me) FreeParked();
    // Clearing the flags is enough to make both getters return null until new strings are set; the
    // characters themselves stay.
    bProductCodeSet = bDirectorySet = false;
    bInitialised = true;
    pHeap = CRemoteHeap::get();
    maxIconSize = 0;
    sysbuffer = sysbuffer_size = sysbuffer_memsize = 0;
    iconCount = 0;
    for (int i = 0; i < MAX_ICONS; ++i) {
        iconname[i][0] = 0;
        iconbuffer[i] = iconbuffer_size[i] = iconbuffer_memsize[i] = 0;
    }
    return true;
}

// A repeated call finds bInitialised false and frees nothing, so the destructor can run this after
// an explicit release.
bool CMemorySettings::Release() {
    if (bInitialised) {
        bProductCodeSet = bDirectorySet = false;
        FreeParked();
    }
    bInitialised = false;
    return true;
}

// An address of 0 marks an empty slot. Zeroing the slots afterwards means a second call has
// nothing left to free.
void CMemorySettings::FreeParked() {
    if (pHeap) {
        if (sysbuffer) pHeap->Free(IOPPointer(sysbuffer));
        for (int i = 0; i < MAX_ICONS; ++i)
            if (iconbuffer[i]) pHeap->Free(IOPPointer(iconbuffer[i]));
    }
    sysbuffer = sysbuffer_size = sysbuffer_memsize = 0;
    for (int i = 0; i < MAX_ICONS; ++i) iconbuffer[i] = iconbuffer_size[i] = iconbuffer_memsize[i] = 0;
    iconCount = 0;
    maxIconSize = 0;
}

// uMemSize must not be below uSize: the padding length is an unsigned difference and would wrap.
// Each failure gives back what was taken before it, so a return of 0 means that no block is held.
u32 CMemorySettings::Park(const char* pData, unsigned int uSize, unsigned int uMemSize) {
    u32 addr = IOPAddress(pHeap->Allocate(uMemSize));
    if (!addr) return 0;
    // The transfer moves whole quadwords from main memory: stage the bytes in a padded, aligned
    // block, so the caller's buffer is never read past its end, wherever it lives.
    char* pStage = static_cast<char*>(HeapAllocate(uMemSize, 16, __LINE__, "parked system file"));
    if (!pStage) {
        pHeap->Free(IOPPointer(addr));
        return 0;
    }
    std::memcpy(pStage, pData, uSize);
    // For a 964-byte file in a 976-byte block, the last 12 bytes are zeroed rather than sent with
    // stale heap contents.
    std::memset(pStage + uSize, 0, uMemSize - uSize);
    int sent = pHeap->Send(pStage, IOPPointer(addr), uMemSize);
    // Freed before the result is tested, so success and failure both release the staging block.
    HeapFree(pStage);
    if (!sent) {
        pHeap->Free(IOPPointer(addr));
        return 0;
    }
    return addr;
}

bool CMemorySettings::SetSystemFiles(const char* pSysFile, unsigned int uSysSize, unsigned char nIcons, ICONDATA* pIcons) {
    if (!bInitialised || !pHeap || nIcons < 1 || nIcons > MAX_ICONS || !pIcons) return false;
    // Nothing to park is refused before anything parked is given up.
    if (!pSysFile || uSysSize == 0) return false;
    for (int i = 0; i < nIcons; ++i)
        if (!pIcons[i].iconBuffer || pIcons[i].iconSize == 0) return false;

    // The old set goes before the new one is parked, so the two never need room at the same time.
    // A failure from here on does not bring the old files back.
    FreeParked();
    sysbuffer_memsize = RoundUp16(uSysSize);
    sysbuffer = Park(pSysFile, uSysSize, sysbuffer_memsize);
    if (!sysbuffer) {
        sysbuffer_memsize = 0;
        return false;
    }
    sysbuffer_size = uSysSize;
    // maxIconSize tracks the largest padded size, icon.sys included, because SavePS2Data sizes its
    // one transfer buffer from it.
    maxIconSize = sysbuffer_memsize;
    for (int i = 0; i < nIcons; ++i) {
        u32 memsize = RoundUp16(pIcons[i].iconSize);
        u32 addr = Park(pIcons[i].iconBuffer, pIcons[i].iconSize, memsize);
        // The files parked so far stay parked and counted; the next FreeParked releases them.
        if (!addr) return false;
        std::memcpy(iconname[i], pIcons[i].iconName, sizeof iconname[i]);
        // The caller's name may fill all 32 bytes without a terminator, so the last byte is forced
        // to 0 and at most 31 characters remain.
        iconname[i][sizeof iconname[i] - 1] = 0;
        iconbuffer[i] = addr;
        iconbuffer_size[i] = pIcons[i].iconSize;
        iconbuffer_memsize[i] = memsize;
        // Raised only once the slot is complete, so loops up to iconCount never meet a half-filled
        // entry.
        iconCount = i + 1;
        maxIconSize = std::max(maxIconSize, memsize);
    }
    return true;
}

bool CMemorySettings::SetProductCode(const char* pszCode) {
    // The exact length also bounds the strcpy below: 12 characters and the terminator fit the
    // 16-byte field.
    if (!pszCode || std::strlen(pszCode) != 12) return false;
    std::strcpy(productCode, pszCode);
    bProductCodeSet = true;
    return true;
}

const char* CMemorySettings::GetProductCode() { return bProductCodeSet ? productCode : nullptr; }

bool CMemorySettings::SetDirectory(const char* pszDirectory) {
    size_t n = pszDirectory ? std::strlen(pszDirectory) : 0;
    // At most 8 characters and a terminator reach the 12-byte field, and a refused name leaves the
    // previous one in place.
    if (n < 1 || n > 8) return false;
    std::strcpy(directory, pszDirectory);
    bDirectorySet = true;
    return true;
}

const char* CMemorySettings::GetDirectory() { return bDirectorySet ? directory : nullptr; }

// Returns the net extra space a save would take and, through the optional pNewFiles, how many
// files are not on the card yet. Both are 0 when the settings or the device are not ready.
unsigned int CMemorySettings::CalcPS2DataSize(unsigned int* pNewFiles) {
    if (pNewFiles) *pNewFiles = 0;
    if (!bInitialised || !g_IMemory) return 0;
    // Summed signed: a smaller replacement gives space back, and the total never wraps.
    long long total = 0;
    unsigned int nNew = 0;
    auto add = [&](const char* pszName, u32 size) {
        MUEntry e;
        // A missing file costs its full card size. One already there at the same size adds
        // nothing, which matches SaveParked leaving it alone.
        if (!g_IMemory->FileExists(pszName, &e)) {
            total += g_IMemory->CalcFileSize(size);
            ++nNew;
        } else if (e.size != size) {
            // The cast makes the difference signed: if the new file takes 2048 on the card and the
            // old one 3072, this adds -1024.
            total += static_cast<long long>(g_IMemory->CalcFileSize(size)) - g_IMemory->CalcFileSize(e.size);
        }
    };
    if (sysbuffer) add(kIconSysName, sysbuffer_size);
    for (u32 i = 0; i < iconCount; ++i) add(iconname[i], iconbuffer_size[i]);
    char folderFile[32];
    std::snprintf(folderFile, sizeof folderFile, "%s%s", productCode, directory);
    add(folderFile, g_IMemory->GetBlockSize());
    if (pNewFiles) *pNewFiles = nNew;
    // A save that shrinks the folder reports 0, and a total beyond 32 bits is held at the largest
    // unsigned value.
    return total > 0 ? static_cast<unsigned int>(std::min<long long>(total, 0xFFFFFFFFll)) : 0;
}

namespace {

// A file that failed part-way: closed (so the device can open the next one) and removed.
void Abandon(const char* pszName) {
    // Only a close that was accepted is waited for. Its result does not matter, because the file
    // is deleted either way.
    if (g_IMemory->Close()) g_IMemory->WaitForCompletion();
    g_IMemory->Delete(pszName);
}

// Each device step is checked twice: the call's own return says whether the request was taken, and
// GetResult after the wait says whether it worked. A failed open returns without Abandon, as there
// is no open file to close.
bool WriteWhole(const char* pszName, void* pData, u32 size) {
    if (!g_IMemory->Open(pszName, ACCESS_WRITE)) return false;
    g_IMemory->WaitForCompletion();
    if (!g_IMemory->GetResult()) return false;
    if (!g_IMemory->Write(pData, size)) {
        Abandon(pszName);
        return false;
    }
    g_IMemory->WaitForCompletion();
    if (!g_IMemory->GetResult()) {
        Abandon(pszName);
        return false;
    }
    // A close that fails may leave the file short of what was written: it goes, like a failed write.
    bool bClosed = g_IMemory->Close();
    if (bClosed) {
        g_IMemory->WaitForCompletion();
        bClosed = g_IMemory->GetResult();
    }
    if (!bClosed) Abandon(pszName);
    return bClosed;
}

} // namespace

// Size alone decides whether the card's copy is kept; the bytes are not compared. pTransfer must
// hold memsize bytes, not just size.
bool CMemorySettings::SaveParked(const char* pszName, u32 addr, u32 size, u32 memsize, void* pTransfer) {
    MUEntry e;
    bool bPresent = g_IMemory->FileExists(pszName, &e);
    if (bPresent && e.size == size) return true;
    // Writing does not shorten a file: a copy of another size goes first.
    if (bPresent && !g_IMemory->Delete(pszName)) return false;
    // The padded length is fetched because transfers move whole quadwords, but only size bytes are
    // written below, so the padding never reaches the card.
    if (!pHeap->Receive(pTransfer, IOPPointer(addr), memsize)) return false;
    return WriteWhole(pszName, pTransfer, size);
}

// Writes icon.sys, then the icons, then the folder-named file, and stops at the first failure.
// Files written before that stay on the card, and a later call skips them if their sizes still
// match.
bool CMemorySettings::SavePS2Data() {
    if (!bInitialised || !g_IMemory || !pHeap) return false;
    // The folder-named file is written from this buffer too, so it holds at least its 1,024 bytes.
    u32 uTransfer = std::max<u32>(maxIconSize, PS2DATA_FILE_SIZE);
    void* pTransfer = HeapAllocate(uTransfer, 16, __LINE__, "SavePS2Data transfer");
    if (!pTransfer) return false;
    // The folder-named file is written from the first 1,024 bytes of this buffer, whatever the
    // parked files left there. Zeroing gives defined contents to bytes that no transfer reached.
    std::memset(pTransfer, 0, uTransfer);

    bool ok = true;
    if (sysbuffer) ok = SaveParked(kIconSysName, sysbuffer, sysbuffer_size, sysbuffer_memsize, pTransfer);
    for (u32 i = 0; ok && i < iconCount; ++i)
        ok = SaveParked(iconname[i], iconbuffer[i], iconbuffer_size[i], iconbuffer_memsize[i], pTransfer);
    if (ok) {
        char folderFile[32];
        // At most 12 and 8 characters are joined, so 20 and the terminator fit easily.
        std::snprintf(folderFile, sizeof folderFile, "%s%s", productCode, directory);
        MUEntry e;
        if (!g_IMemory->FileExists(folderFile, &e) || e.size != PS2DATA_FILE_SIZE)
            ok = WriteWhole(folderFile, pTransfer, PS2DATA_FILE_SIZE);
    }
    // Reached on success and failure alike, which is why the steps above set ok instead of
    // returning.
    HeapFree(pTransfer);
    return ok;
}

// ---- The system files --------------------------------------------------------------------------

void GenerateSysFile(sceMcIconSys* pSys, const char* pszIconName, const char* pszTitle) {
    // Fields not assigned below stay 0.
    std::memset(pSys, 0, sizeof *pSys);
    std::memcpy(pSys->Head, "PS2D", 4);
    pSys->OffsLF = 20;
    pSys->TransRate = 121;
    static const int32_t kBg[4][4] = {{100, 100, 100, 0}, {0, 0, 0, 0}, {100, 100, 100, 0}, {0, 0, 0, 0}};
    static const float kDir[3][4] = {{0.5f, 0.5f, 0.5f, 0.0f}, {0.0f, -0.4f, -0.1f, 0.0f}, {-0.5f, -0.5f, 0.5f, 0.0f}};
    // The copy length comes from the table, so its shape must keep matching the record's field.
    std::memcpy(pSys->BgColor, kBg, sizeof kBg);
    std::memcpy(pSys->LightDir, kDir, sizeof kDir);
    for (auto& c : pSys->LightColor) c[0] = c[1] = c[2] = 0.2f, c[3] = 0.0f;
    pSys->Ambient[0] = pSys->Ambient[1] = pSys->Ambient[2] = 0.7f;
    pSys->Ambient[3] = 0.0f;
    strtosjis(reinterpret_cast<const unsigned char*>(pszTitle ? pszTitle : ""), pSys->TitleName);
    // All three fields get the same name, each cut to 63 characters plus the terminator.
    for (unsigned char* field : {pSys->FnameView, pSys->FnameCopy, pSys->FnameDel})
        std::snprintf(reinterpret_cast<char*>(field), 64, "%s", pszIconName ? pszIconName : "");
}

void LoadIconIcoFile(const char* pszName, ICONDATA& icon) {
    std::snprintf(icon.iconName, sizeof icon.iconName, "%s", pszName ? pszName : "");
    // Cleared before the first early return, so a failed load leaves a null buffer, which
    // SetSystemFiles refuses.
    icon.iconBuffer = nullptr;
    icon.iconSize = 0;
    char path[64];
    std::snprintf(path, sizeof path, "Media\\%s", icon.iconName);
    CFile file;
    if (!file.Open(path, CFILE_READ | CFILE_BUFFERED)) return;
    unsigned int uLength = file.GetLength();
    if (uLength == 0) return;
    char* pBuffer = static_cast<char*>(HeapAllocate(uLength, 16, __LINE__, "icon file"));
    if (!pBuffer) return;
    // A short read counts as failure. The icon's fields are set only after this, so a non-null
    // buffer holds the whole file.
    if (file.Read(pBuffer, uLength) != uLength) {
        HeapFree(pBuffer);
        return;
    }
    icon.iconBuffer = pBuffer;
    icon.iconSize = uLength;
}
