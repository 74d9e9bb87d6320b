// What every save needs besides its own data: the product code and folder suffix that name the
// save folder, and the folder's system files ("icon.sys" and up to three icons). The system files
// are parked in I/O-processor memory from the moment they are set until a save writes them.
#pragma once

#include "System/Heap/HeapNew.h"
#include "System/Interface.h"
#include "sce/libmc.h"
#include "system/Types.h"

class CRemoteHeap;

struct ICONDATA {
    char iconName[32];
    char* iconBuffer; // the file's bytes, owned by the caller
    u32 iconSize;
};

constexpr int MAX_ICONS = 3;
constexpr unsigned int PS2DATA_FILE_SIZE = 1024; // the folder-named file

class IMemorySettings : public virtual IInterface {
public:
    virtual bool Initialise() = 0;
    virtual bool Release() = 0;
    virtual bool SetSystemFiles(const char* pSysFile, unsigned int uSysSize, unsigned char nIcons, ICONDATA* pIcons) = 0;
    virtual bool SetProductCode(const char* pszCode) = 0;
    virtual const char* GetProductCode() = 0;
    virtual bool SetDirectory(const char* pszDirectory) = 0;
    virtual const char* GetDirectory() = 0;
    virtual unsigned int CalcPS2DataSize(unsigned int* pNewFiles) = 0;
    virtual bool SavePS2Data() = 0;
};

class CMemorySettings : public virtual IMemorySettings {
public:
    CMemorySettings();
    ~CMemorySettings() override;

    bool Initialise() override;
    bool Release() override;
    bool SetSystemFiles(const char* pSysFile, unsigned int uSysSize, unsigned char nIcons, ICONDATA* pIcons) override;
    bool SetProductCode(const char* pszCode) override;
    const char* GetProductCode() override;
    bool SetDirectory(const char* pszDirectory) override;
    const char* GetDirectory() override;
    unsigned int CalcPS2DataSize(unsigned int* pNewFiles) override;
    bool SavePS2Data() override;

    KV_HEAP_NEW

    bool bInitialised;
    bool bProductCodeSet, bDirectorySet;
    char productCode[16];
    char directory[12];
    CRemoteHeap* pHeap;
    u32 maxIconSize;
    u32 sysbuffer; // I/O-processor address
    u32 sysbuffer_size, sysbuffer_memsize;
    u32 iconCount;
    char iconname[MAX_ICONS][32];
    u32 iconbuffer[MAX_ICONS]; // I/O-processor addresses
    u32 iconbuffer_size[MAX_ICONS], iconbuffer_memsize[MAX_ICONS];

private:
    void FreeParked();
    // Copies size bytes into a fresh block of I/O-processor memory; 0 when it could not.
    u32 Park(const char* pData, unsigned int uSize, unsigned int uMemSize);
    // Writes one parked file unless the card has it at that size already.
    bool SaveParked(const char* pszName, u32 addr, u32 size, u32 memsize, void* pTransfer);
};

extern IMemorySettings* g_IMemorySettings;
void CreateMemorySettings();

// Fills the 964-byte "icon.sys" record: the browser's colours and lights, the title (at most 32
// characters) and the icon file's name three times.
void GenerateSysFile(sceMcIconSys* pSys, const char* pszIconName, const char* pszTitle);
// Reads "Media\\<name>" from the disc into a game-heap buffer the caller frees. When the file
// cannot be read the name is still set, the buffer is null and the size 0.
void LoadIconIcoFile(const char* pszName, ICONDATA& icon);
