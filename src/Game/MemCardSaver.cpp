#include "Game/MemCardSaver.h"

#include <cstring>

#include "System/Heap/Heap.h"
#include "System/MemorySettings.h"
#include "System/System.h"
#include "hw/clock.h"

char CMemCardSaver::lastDirName[32];
char CMemCardSaver::lastIconName[32];
char CMemCardSaver::lastIconTitle[32];
int CMemCardSaver::s_iSysFilesBuilt = 0;

namespace {

constexpr int kAttempts = 5;
constexpr int kPollsPerDraw = 99;

void CopyName(char (&out)[32], const char* psz) {
    std::strncpy(out, psz ? psz : "", sizeof out - 1);
    out[sizeof out - 1] = 0;
}

} // namespace

const char* MCStatusName(eMCStatus e) {
    static const char* const kNames[] = {"mcOK", "mcCardRemoved", "mcUnformatted", "mcCardError", "mcCorruptData",
                                         "mcOutOfMemory"};
    return e >= mcOK && e <= mcOutOfMemory ? kNames[e] : "?";
}

void CMemCardSaver::ForgetCardSettings() {
    lastDirName[0] = lastIconName[0] = lastIconTitle[0] = 0;
}

bool CMemCardSaver::SetCardSettings(const char* pszDir, const char* pszIcon, const char* pszTitle, int iTitleBreak) {
    if (!g_IMemory || !g_IMemorySettings) return false;
    // The settings are built again when the device's folder is no longer ours: another part of the
    // game (the card check, the other saver) or a new card layer set its own since.
    const char* pszDeviceDir = g_IMemorySettings->GetDirectory();
    const bool bDeviceMoved = !pszDeviceDir || std::strcmp(pszDeviceDir, pszDir) != 0;
    if (bDeviceMoved || std::strcmp(pszDir, lastDirName) || std::strcmp(pszIcon, lastIconName) ||
        std::strcmp(pszTitle, lastIconTitle)) {
        CopyName(lastDirName, pszDir);
        CopyName(lastIconName, pszIcon);
        CopyName(lastIconTitle, pszTitle);
        sceMcIconSys sys;
        GenerateSysFile(&sys, pszIcon, pszTitle);
        // The byte offset at which the title's second line starts.
        u8* pRaw = reinterpret_cast<u8*>(&sys);
        pRaw[6] = static_cast<u8>(iTitleBreak);
        pRaw[7] = static_cast<u8>(iTitleBreak >> 8);
        ICONDATA icon;
        LoadIconIcoFile(pszIcon, icon);
        g_IMemorySettings->SetSystemFiles(reinterpret_cast<const char*>(&sys), sizeof sys, 1, &icon);
        if (icon.iconBuffer) HeapFree(icon.iconBuffer);
        ++s_iSysFilesBuilt;
        WaitForCompletion();
        if (g_pSystem) g_IMemorySettings->SetProductCode(g_pSystem->GetFullCode());
        g_IMemorySettings->SetDirectory(pszDir);
    }
    WaitForCompletion();
    g_IMemory->SetDevice(0);
    WaitForCompletion();
    // Selecting the port forgets what the device knew of the card: let it check the card and list
    // the folder again before anything is asked of it.
    RefreshListing();
    return !g_IMemory->HasDeviceChanged(true);
}

void CMemCardSaver::WaitForCompletion() {
    if (!g_IMemory) return;
    int polls = 0;
    hw::RetryGuard guard("waiting for the memory card");
    while (g_IMemory->IsDeviceBusy()) {
        g_IMemory->Poll();
        if (++polls == kPollsPerDraw) {
            polls = 0;
            if (drawFunc) drawFunc();
        }
        if (g_IMemory->IsDeviceBusy()) {
            guard.Failed();
            hw::Idle();
        }
    }
}

eMCStatus CMemCardSaver::WaitForResult() {
    WaitForCompletion();
    return g_IMemory->GetResult() ? mcOK : GetErrorReason();
}

eMCStatus CMemCardSaver::MapError(MC_ERROR e) {
    switch (e) {
    case MCOK: return mcOK;
    case MCERR_NOCARD:
    case MCERR_CARDCHANGED: return mcCardRemoved;
    case MCERR_UNFORMATTED: return mcUnformatted;
    default: return mcCardError;
    }
}

eMCStatus CMemCardSaver::GetErrorReason() { return g_IMemory ? MapError(g_IMemory->GetLastError()) : mcCardRemoved; }

namespace {

template <class Start> eMCStatus Attempt(CMemCardSaver& saver, Start start) {
    eMCStatus e = mcCardError;
    for (int i = 0; i < kAttempts; ++i) {
        e = start() ? saver.WaitForResult() : saver.GetErrorReason();
        if (e == mcOK || e == mcCardRemoved) break;
    }
    return e;
}

} // namespace

eMCStatus CMemCardSaver::OpenFile(const char* pszName, EAccessMode mode) {
    if (!g_IMemory) return mcCardRemoved;
    WaitForCompletion();
    return Attempt(*this, [&] {
        if (g_IMemory->Open(pszName, mode)) return true;
        // A file left open by a close that failed every attempt would block the card for good:
        // close it now and try again.
        if (g_IMemory->GetLastError() != MCERR_FILESOPEN || !g_IMemory->Close()) return false;
        WaitForCompletion();
        return g_IMemory->Open(pszName, mode);
    });
}

eMCStatus CMemCardSaver::ReadFile(char* pBuffer, int iSize) {
    return Attempt(*this, [&] { return g_IMemory->Read(pBuffer, static_cast<unsigned>(iSize)); });
}

eMCStatus CMemCardSaver::WriteFile(char* pBuffer, int iSize) {
    return Attempt(*this, [&] { return g_IMemory->Write(pBuffer, static_cast<unsigned>(iSize)); });
}

eMCStatus CMemCardSaver::CloseFile() {
    return Attempt(*this, [&] { return g_IMemory->Close(); });
}

eMCStatus CMemCardSaver::LoadFile(const char* pszName, char* pBuffer, unsigned uSize) {
    eMCStatus e = OpenFile(pszName, ACCESS_READ);
    if (e != mcOK) return e;
    e = ReadFile(pBuffer, static_cast<int>(uSize));
    eMCStatus c = CloseFile();
    return e != mcOK ? e : c;
}

eMCStatus CMemCardSaver::SaveFile(const char* pszName, const char* pBuffer, unsigned uSize) {
    eMCStatus e = OpenFile(pszName, ACCESS_WRITE);
    if (e != mcOK) return e;
    e = WriteFile(const_cast<char*>(pBuffer), static_cast<int>(uSize));
    if (e != mcOK) {
        CloseFile();
        return e;
    }
    e = CloseFile();
    if (e != mcOK) return e;
    char* pCheck = static_cast<char*>(HeapAllocate(uSize ? uSize : 16, 16, __LINE__, "save read-back"));
    if (!pCheck) return mcOutOfMemory;
    e = LoadFile(pszName, pCheck, uSize);
    if (e == mcOK && std::memcmp(pCheck, pBuffer, uSize) != 0) e = mcCorruptData;
    HeapFree(pCheck);
    return e;
}

u32 CMemCardSaver::ChecksumGenerator(const unsigned char* pData, unsigned uSize) {
    u32 sum = 0;
    for (unsigned i = 0; i < uSize; ++i) sum += pData[i];
    return sum;
}

void CMemCardSaver::RefreshListing() {
    if (!g_IMemory) return;
    CMemory* pMem = dynamic_cast<CMemory*>(g_IMemory);
    for (int i = 0; i < 40; ++i) {
        if (pMem && pMem->mc_dirvalid && !pMem->bDirNeedsUpdate && !pMem->IsDeviceBusy()) return;
        g_IMemory->Poll();
        if (g_IMemory->IsDeviceBusy()) g_IMemory->WaitForCompletion();
    }
}
