#include "Game/MemCardSaver.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "System/Heap/Heap.h"
#include "System/MemorySettings.h"
#include "System/System.h"
#include "hw/census.h"
#include "hw/clock.h"

char CMemCardSaver::lastDirName[32];
char CMemCardSaver::lastIconName[32];
char CMemCardSaver::lastIconTitle[32];
int CMemCardSaver::s_iSysFilesBuilt = 0;

namespace {

constexpr int kAttempts = 5;
constexpr int kPollsPerDraw = 99;

// What the failure log says of the last card step: its file, and the device's error when the step
// failed on the card.
char s_acFile[32];
MC_ERROR s_eDeviceError = MCOK;

void CopyName(char (&out)[32], const char* psz) {
    std::strncpy(out, psz ? psz : "", sizeof out - 1);
    out[sizeof out - 1] = 0;
}

// The census counts kinds of save file, not the names players give them: a named file ("r-",
// "t-", "a-" and the name) by its prefix, any other by its name with the numbers taken out.
void NoteSaveKind(const char* pszName) {
    char szKind[32];
    if (pszName[0] && pszName[1] == '-') {
        std::snprintf(szKind, sizeof szKind, "%.2s", pszName);
    } else {
        unsigned n = 0;
        for (const char* p = pszName; *p && n + 1 < sizeof szKind; ++p)
            szKind[n++] = (*p >= '0' && *p <= '9') ? '#' : *p;
        szKind[n] = 0;
    }
    hw::census::Keep("save", szKind);
}

} // namespace

const char* MCErrorName(MC_ERROR e) {
    static const char* const kNames[] = {
        "MCOK",          "MCERR_NOTINITIALISED", "MCERR_ALREADYINITIALISED", "MCERR_MCINITFAILED",
        "MCERR_INVALIDPRODUCTCODE", "MCERR_INVALIDDIRECTORY", "MCERR_NOCARD", "MCERR_UNFORMATTED",
        "MCERR_BUSY",    "MCERR_CARDCHANGED",    "MCERR_CARDNOTSET",   "MCERR_OPEN",
        "MCERR_READ",    "MCERR_WRITE",          "MCERR_SEEK",         "MCERR_CLOSE",
        "MCERR_DELETE",  "MCERR_SETFILEINFO",    "MCERR_RENAME",       "MCERR_FORMAT",
        "MCERR_FLUSH",   "MCERR_GETDIR",         "MCERR_ENTSPACE",     "MCERR_NOFILEOPENED",
        "MCERR_FILESOPEN", "MCERR_DIRECTORYFULL", "MCERR_MKDIR"};
    return e >= MCOK && e <= MCERR_MKDIR ? kNames[e] : "?";
}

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

eMCStatus CMemCardSaver::GetErrorReason() {
    if (!g_IMemory) return mcCardRemoved;
    s_eDeviceError = g_IMemory->GetLastError();
    return MapError(s_eDeviceError);
}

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
    NoteFile(pszName);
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
    if (e == mcOK && hw::census::g_bOn) [[unlikely]]
        NoteSaveKind(pszName);
    if (e == mcOK) {
        const char* pszCode = g_IMemorySettings ? g_IMemorySettings->GetProductCode() : nullptr;
        std::printf("memory card: saved %s%s/%s (%u bytes)\n", pszCode ? pszCode : "", lastDirName, pszName, uSize);
    }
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

// ---- Save folders and the failure log ----------------------------------------------------------

void CMemCardSaver::NoteFile(const char* pszName) {
    CopyName(s_acFile, pszName);
    s_eDeviceError = MCOK;
}

bool CMemCardSaver::FolderExists() {
    if (!g_IMemory) return false;
    RefreshListing();
    // The card lists "." for a folder that exists, and nothing for one that does not.
    return g_IMemory->FileExists(".", nullptr);
}

eMCStatus CMemCardSaver::SaveSystemFiles() {
    NoteFile("icon.sys");
    if (!g_IMemorySettings) return mcCardRemoved;
    if (g_IMemorySettings->SavePS2Data()) return mcOK;
    // The settings delete a file they could not write, and that delete's success is the device's
    // last word.
    const eMCStatus e = GetErrorReason();
    return e == mcOK ? mcCardError : e;
}

bool CMemCardSaver::OnAppliedFolder() {
    const char* pszDir = g_IMemorySettings ? g_IMemorySettings->GetDirectory() : nullptr;
    return pszDir && !std::strcmp(pszDir, lastDirName);
}

bool CMemCardSaver::RemoveFolder() {
    if (!g_IMemory || !OnAppliedFolder()) return false;
    if (!FolderExists()) return true;
    // The game's files first (each delete lists the folder again), then the system files, which
    // the listing hides from the game.
    for (int guard = 0; guard < MC_DIRLIST_ENTRIES && g_IMemory->GetNumFiles() > 0; ++guard) {
        MUEntry entry;
        if (!g_IMemory->GetFileEntry(0u, &entry) || !g_IMemory->Delete(entry.filename)) break;
        RefreshListing();
    }
    const char* pszCode = g_IMemorySettings->GetProductCode();
    char folderFile[48];
    std::snprintf(folderFile, sizeof folderFile, "%s%s", pszCode ? pszCode : "", lastDirName);
    for (const char* pszName : {"icon.sys", static_cast<const char*>(lastIconName)}) {
        RefreshListing();
        if (*pszName && g_IMemory->FileExists(pszName, nullptr)) g_IMemory->Delete(pszName);
    }
    // The device will not delete a file named like the folder (it takes the name for the folder
    // itself), so the folder-named file is renamed first.
    RefreshListing();
    if (g_IMemory->FileExists(folderFile, nullptr) && g_IMemory->Rename(folderFile, "~")) g_IMemory->Delete("~");
    // "FOLDER/" with no file name is the folder itself, which goes once it is empty.
    const bool bRemoved = g_IMemory->Delete("");
    RefreshListing();
    return bRemoved && !FolderExists();
}

namespace {

constexpr unsigned kFolderFileSize = 1024;
// What the folder-named file begins with while a creation runs. Nothing else writes these bytes
// there: the system files' writer fills the file from an icon's or "icon.sys"'s bytes.
constexpr char kUnfinishedMark[16] = "KV:UNFINISHED\x1a";

bool FolderFileName(char (&out)[48]) {
    const char* pszCode = g_IMemorySettings ? g_IMemorySettings->GetProductCode() : nullptr;
    if (!pszCode || !CMemCardSaver::lastDirName[0]) return false;
    const int n = std::snprintf(out, sizeof out, "%s%s", pszCode, CMemCardSaver::lastDirName);
    return n > 0 && static_cast<size_t>(n) < sizeof out;
}

} // namespace

eMCStatus CMemCardSaver::MarkFolderUnfinished(bool bUnfinished) {
    char name[48];
    if (!g_IMemory || !OnAppliedFolder() || !FolderFileName(name)) return mcCardError;
    char* pBuffer = static_cast<char*>(HeapAllocate(kFolderFileSize, 16, __LINE__, "folder mark"));
    if (!pBuffer) return mcOutOfMemory;
    std::memset(pBuffer, 0, kFolderFileSize);
    if (bUnfinished) std::memcpy(pBuffer, kUnfinishedMark, sizeof kUnfinishedMark);
    eMCStatus e = OpenFile(name, ACCESS_WRITE);
    if (e == mcOK) {
        e = WriteFile(pBuffer, static_cast<int>(kFolderFileSize));
        const eMCStatus c = CloseFile();
        if (e == mcOK) e = c;
    }
    HeapFree(pBuffer);
    // Listed at once: the system files' writer must find the file there, or it writes it again
    // over the mark.
    RefreshListing();
    return e;
}

bool CMemCardSaver::IsFolderMarkedUnfinished() {
    char name[48];
    if (!g_IMemory || !OnAppliedFolder() || !FolderFileName(name)) return false;
    RefreshListing();
    MUEntry entry;
    const bool bFolderFile = g_IMemory->FileExists(name, &entry);
    // A creation stopped before its mark was written leaves the folder, and at most the mark's
    // file still empty: nothing else, so nothing anyone saved.
    if (!bFolderFile || entry.size == 0) {
        return g_IMemory->GetNumFiles() == 0 && !g_IMemory->FileExists("icon.sys", nullptr) &&
               !(lastIconName[0] && g_IMemory->FileExists(lastIconName, nullptr));
    }
    if (entry.size != kFolderFileSize) return false;
    char head[sizeof kUnfinishedMark];
    if (LoadFile(name, head, sizeof head) != mcOK) return false;
    return std::memcmp(head, kUnfinishedMark, sizeof head) == 0;
}

void CMemCardSaver::ReportFolderLeft() {
    const char* pszCode = g_IMemorySettings ? g_IMemorySettings->GetProductCode() : nullptr;
    std::printf("memory card: what the failed save made of %s%s could not be removed; it is marked unfinished, and the "
                "card check removes it at the next start\n",
                pszCode ? pszCode : "", lastDirName);
}

eMCStatus CMemCardSaver::Report(eMCStatus e, const char* pszWhatFormat, ...) {
    if (e == mcOK) return e;
    char what[96];
    va_list args;
    va_start(args, pszWhatFormat);
    std::vsnprintf(what, sizeof what, pszWhatFormat, args);
    va_end(args);
    const char* pszCode = g_IMemorySettings ? g_IMemorySettings->GetProductCode() : nullptr;
    const char* pszDir = g_IMemorySettings ? g_IMemorySettings->GetDirectory() : nullptr;
    const char* pszWhy = "";
    switch (e) {
    case mcCardRemoved: pszWhy = "no card, another card, or no such file"; break;
    case mcUnformatted: pszWhy = "the card is not formatted"; break;
    case mcCardError: pszWhy = "the card refused it"; break;
    case mcCorruptData: pszWhy = "the file is damaged (its size, checksum or contents)"; break;
    case mcOutOfMemory: pszWhy = "no memory for the transfer"; break;
    default: break;
    }
    std::printf("memory card: could not %s (%s%s/%s): %s [%s, device %s]\n", what, pszCode ? pszCode : "",
                pszDir ? pszDir : "", s_acFile, pszWhy, MCStatusName(e), MCErrorName(s_eDeviceError));
    return e;
}
