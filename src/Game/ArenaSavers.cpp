#include "Game/ArenaSavers.h"

#include <cstdio>
#include <cstring>

#include "Game/Arena/ArenaLayoutPack.h"
#include "Game/ArenaSaveFiles.h"
#include "Game/Career.h"
#include "Game/LevelList.h"
#include "Game/SaveFiles.h"
#include "Game/SaverSupport.h"
#include "Mission/Mission.h"
#include "System/FileCache.h"
#include "System/MemorySettings.h"
#include "System/MemoryStream.h"

ArenaSaver g_arenaSaver;
TrainingSaver g_trainingSaver;

namespace {

constexpr unsigned kNewFolderBytes = 2048;
constexpr int kTitleBreak = 16;
// A training replay is a career replay file of at most the mission's replay buffer.
constexpr unsigned kTrainingReplayMaxSize = REPLAY_HEADER_SIZE + CMission::REPLAY_BUFFER_SIZE;

// prefix + name in a card file name; false when it does not fit.
bool FileName(char (&out)[32], const char* pszPrefix, const char* pszName) {
    const int n = std::snprintf(out, sizeof out, "%s%s", pszPrefix, NameOf(pszName));
    return n > 0 && static_cast<size_t>(n) < sizeof out && pszName && *pszName;
}

// The whole replay stream from its start, leaving it where the mission had it.
bool CopyReplayStream(u8* pOut, unsigned length) {
    IStream* pStream = CMission::GetInstance()->GetReplayStream();
    const unsigned position = pStream->GetPosition();
    pStream->MoveTo(0);
    const unsigned got = pStream->Read(pOut, length);
    pStream->MoveTo(position);
    return got == length;
}

// The replay data as the mission's replay of that level and mission.
eMCStatus GiveMissionTheReplay(const u8* pData, unsigned size, int level, int mission) {
    CMemoryStream stream;
    if (size == 0) stream.Open(nullptr, 0);
    else if (!stream.Open(MEMSTREAM_DATA, size)) return mcOutOfMemory;
    if (size && stream.Write(pData, size) != size) return mcOutOfMemory;
    return CMission::GetInstance()->LoadReplay(&stream, level, mission) ? mcOK : mcCorruptData;
}

} // namespace

template <class Save>
eMCStatus ArenaSaver::CreateNamed(const char* pszPrefix, const char* pszName, const char* pszWhat, Save save) {
    char file[32];
    const bool bNamed = FileName(file, pszPrefix, pszName);
    NoteFile(file);
    eMCStatus e = mcCardRemoved;
    if (g_IMemory && Setup()) {
        e = !bNamed ? mcCardError : SaveMakingFolder(*this, [&] {
            const eMCStatus r = SaveSystemFiles();
            return r != mcOK ? r : save(file);
        });
    }
    return Report(e, "save the %s \"%s\"", pszWhat, NameOf(pszName));
}

template <class View>
bool ArenaSaver::IsNamedDamaged(const char* pszPrefix, const char* pszName, unsigned maxSize,
                                eMCStatus (*parse)(const u8*, size_t, View&, const char**)) {
    char file[32];
    return FileName(file, pszPrefix, pszName) && g_IMemory && Setup() && IsSavedFileDamaged(*this, file, maxSize, parse);
}

template <class Load>
eMCStatus ArenaSaver::LoadNamed(const char* pszPrefix, const char* pszName, const char* pszWhat, Load load) {
    char file[32];
    const bool bNamed = FileName(file, pszPrefix, pszName);
    NoteFile(file);
    eMCStatus e = mcCardRemoved;
    if (g_IMemory && bNamed && Setup()) e = load(file);
    return Report(e, "load the %s \"%s\"", pszWhat, NameOf(pszName));
}

// A file of that name and another size cannot be written over: the card keeps a longer file's
// tail, and a file cut first would be lost if the write then failed. The new file is written whole
// under a name of its own, the old one moved aside, the new one given its name, the old one
// deleted; whatever fails, the card holds one whole file under the name.
eMCStatus ArenaSaver::SaveReplacing(const char* pszFile, const char* pBuffer, unsigned size) {
    RefreshListing();
    MUEntry old;
    if (!g_IMemory->FileExists(pszFile, &old)) {
        // A new file the card failed to write is not left in the listing as one.
        const eMCStatus e = SaveFile(pszFile, pBuffer, size);
        if (e != mcOK) g_IMemory->Delete(pszFile);
        return e;
    }
    if (old.size == size) return SaveFile(pszFile, pBuffer, size);
    char fresh[32], aside[32];
    const int nFresh = std::snprintf(fresh, sizeof fresh, "+%s", pszFile);
    const int nAside = std::snprintf(aside, sizeof aside, "~%s", pszFile);
    if (nFresh < 0 || nAside < 0 || static_cast<size_t>(nFresh) >= sizeof fresh || static_cast<size_t>(nAside) >= sizeof aside)
        return mcCardError;
    // Left by a save the card failed before.
    for (const char* pszStale : {static_cast<const char*>(fresh), static_cast<const char*>(aside)})
        if (g_IMemory->FileExists(pszStale, nullptr) && !g_IMemory->Delete(pszStale)) return GetErrorReason();
    eMCStatus e = SaveFile(fresh, pBuffer, size);
    if (e != mcOK) {
        g_IMemory->Delete(fresh);
        return e;
    }
    if (!g_IMemory->Rename(pszFile, aside)) {
        e = GetErrorReason();
        g_IMemory->Delete(fresh);
        return e;
    }
    if (!g_IMemory->Rename(fresh, pszFile)) {
        e = GetErrorReason();
        g_IMemory->Rename(aside, pszFile);
        return e;
    }
    // The new file is in place; a backup the card failed to delete goes at the next replacement.
    g_IMemory->Delete(aside);
    return mcOK;
}

namespace {

// A name SaveReplacing gives the new file ('+') or the old one ('~') while it replaces a file of
// the folder's kinds; no save has such a name, every one begins with its kind's prefix.
bool IsReplacementName(const char* psz, char cMark) {
    if (psz[0] != cMark) return false;
    for (const char* pszPrefix : {ArenaSaver::LAYOUT_PREFIX, ArenaSaver::REPLAY_PREFIX, TrainingSaver::REPLAY_PREFIX})
        if (!std::strncmp(psz + 1, pszPrefix, std::strlen(pszPrefix)) && psz[1 + std::strlen(pszPrefix)]) return true;
    return false;
}

void LogResolved(const char* pszDone, const char* pszFile, const char* pszWhy) {
    const char* pszCode = g_IMemorySettings ? g_IMemorySettings->GetProductCode() : nullptr;
    std::printf("memory card: %s %s%s/%s, %s\n", pszDone, pszCode ? pszCode : "", CMemCardSaver::lastDirName, pszFile, pszWhy);
}

} // namespace

// The new file is written whole before the old one is moved aside, so: with the name taken, both
// others are left over; without it, the new file takes it, or else the old one takes it back.
unsigned ArenaSaver::ResolveCutReplacements() {
    if (!g_IMemory || !Setup() || !FolderExists()) return 0;
    unsigned changed = 0;
    // The new files first: where one is whole, the old file beside it is only left over.
    for (const char cMark : {'+', '~'}) {
        char names[MC_DIRLIST_ENTRIES][32];
        unsigned n = 0;
        RefreshListing();
        for (unsigned i = 0; i < g_IMemory->GetNumFiles() && n < MC_DIRLIST_ENTRIES; ++i) {
            MUEntry e;
            if (!g_IMemory->GetFileEntry(i, &e)) continue;
            e.filename[sizeof e.filename - 1] = 0;
            if (IsReplacementName(e.filename, cMark)) std::snprintf(names[n++], sizeof names[0], "%s", e.filename);
        }
        for (unsigned i = 0; i < n; ++i) {
            const char* pszName = names[i];
            const char* pszFile = pszName + 1;
            RefreshListing();
            if (!g_IMemory->FileExists(pszName, nullptr)) continue;
            if (g_IMemory->FileExists(pszFile, nullptr)) {
                const bool bGone = g_IMemory->Delete(pszName);
                LogResolved(bGone ? "removed" : "could not remove", pszName, "left by a save that did not finish");
                changed += bGone;
                continue;
            }
            const bool bNamed = g_IMemory->Rename(pszName, pszFile);
            LogResolved(bNamed ? "finished" : "could not finish", pszFile,
                        cMark == '+' ? "saved over another by a save that did not finish"
                                     : "put back as it was before a save that did not finish");
            changed += bNamed;
        }
    }
    return changed;
}

// ---- ArenaSaver ------------------------------------------------------------------------------

bool ArenaSaver::Setup() { return SetCardSettings(ARENA_DIRECTORY, ARENA_ICON, ARENA_TITLE, kTitleBreak); }

void ArenaSaver::CacheIconFiles() { AddCachedFile("media\\arena.ico"); }
void ArenaSaver::ClearIconCache() { FlushFileFromCache("media\\arena.ico"); }

unsigned char ArenaSaver::GetListing(const char* pszPrefix, MUEntry* pOut, unsigned char max) {
    if (!g_IMemory || !pOut || !Setup()) return 0;
    WaitForCompletion();
    RefreshListing();
    const size_t len = std::strlen(pszPrefix);
    unsigned count = 0;
    // Only max entries are copied, however many files the folder holds.
    for (unsigned i = 0; i < g_IMemory->GetNumFiles() && count < max; ++i) {
        MUEntry e;
        if (!g_IMemory->GetFileEntry(i, &e) || std::strncmp(e.filename, pszPrefix, len) != 0) continue;
        e.filename[sizeof e.filename - 1] = 0;
        pOut[count] = e;
        std::memmove(pOut[count].filename, e.filename + len, std::strlen(e.filename + len) + 1);
        ++count;
    }
    return static_cast<unsigned char>(count);
}

unsigned ArenaSaver::CalcSpace(unsigned fileSize) {
    if (!g_IMemory || !g_IMemorySettings) return 0;
    Setup();
    unsigned newFiles = 0;
    const unsigned system = g_IMemorySettings->CalcPS2DataSize(&newFiles);
    return g_IMemory->CalcSpaceRequired(1 + newFiles, system + g_IMemory->CalcFileSize(fileSize) + kNewFolderBytes);
}

eMCStatus ArenaSaver::Delete(const char* pszPrefix, const char* pszName, const char* pszWhat) {
    char file[32];
    const bool bNamed = FileName(file, pszPrefix, pszName);
    NoteFile(file);
    if (!g_IMemory || !bNamed || !Setup()) return Report(mcCardRemoved, "delete the %s \"%s\"", pszWhat, NameOf(pszName));
    return Report(g_IMemory->Delete(file) ? mcOK : GetErrorReason(), "delete the %s \"%s\"", pszWhat, NameOf(pszName));
}

// Layouts.

eMCStatus ArenaSaver::SaveLayoutData(const char* pszFile) {
    g_pArenaLayoutPack->ObjectsToGeneralBuffer();
    const unsigned length = g_pArenaLayoutPack->getSizeofBufferData(CArenaLayoutPack::EBuffer_General);
    if (length > CArenaLayoutPack::MaxSize()) return mcCorruptData;
    CardBuffer buffer(LAYOUT_HEADER_SIZE + length);
    if (!buffer) return mcOutOfMemory;
    std::memcpy(buffer.get() + LAYOUT_HEADER_SIZE, g_pArenaLayoutPack->getBufferStart(CArenaLayoutPack::EBuffer_General), length);
    LayoutFileBuildHeader(buffer.get(), length);
    return SaveReplacing(pszFile, buffer.chars(), LAYOUT_HEADER_SIZE + length);
}

eMCStatus ArenaSaver::LoadLayoutData(const char* pszFile) {
    CardBuffer buffer;
    LayoutFileView view;
    const eMCStatus e = ReadSavedFile(*this, pszFile, LayoutFileMaxSize(), buffer, view, LayoutFileParse);
    if (e != mcOK) return e;
    // A layout the arena refuses stays in the general buffer; the placed toys do not change.
    if (!g_pArenaLayoutPack->LoadGeneralBuffer(view.pLayout, view.uLayoutSize)) return mcCorruptData;
    g_pArenaLayoutPack->GeneralBufferToObjects();
    return mcOK;
}

eMCStatus ArenaSaver::CreateLayout(const char* pszName) {
    return CreateNamed(LAYOUT_PREFIX, pszName, "arena layout", [this](const char* f) { return SaveLayoutData(f); });
}

eMCStatus ArenaSaver::OverwriteLayout(const char* pszName, const char* pszOld) {
    const eMCStatus e = CreateLayout(pszName);
    if (e != mcOK || !std::strcmp(NameOf(pszName), NameOf(pszOld))) return e;
    return Delete(LAYOUT_PREFIX, pszOld, "replaced arena layout");
}

eMCStatus ArenaSaver::LoadLayout(const char* pszName) {
    return LoadNamed(LAYOUT_PREFIX, pszName, "arena layout", [this](const char* f) { return LoadLayoutData(f); });
}

bool ArenaSaver::IsLayoutDamaged(const char* pszName) {
    return IsNamedDamaged(LAYOUT_PREFIX, pszName, LayoutFileMaxSize(), LayoutFileParse);
}

eMCStatus ArenaSaver::DeleteLayout(const char* pszName) { return Delete(LAYOUT_PREFIX, pszName, "arena layout"); }

unsigned ArenaSaver::CalcLayoutSpace() {
    return CalcSpace(LAYOUT_HEADER_SIZE + g_pArenaLayoutPack->getSizeofBufferData(CArenaLayoutPack::EBuffer_General));
}

unsigned char ArenaSaver::GetLayoutListing(MUEntry* pOut, unsigned char max) { return GetListing(LAYOUT_PREFIX, pOut, max); }

// Arena replays.

unsigned ArenaSaver::GetReplaySize() {
    return REPLAY_HEADER_SIZE + CMission::GetInstance()->GetReplayStream()->GetLength() +
           g_pArenaLayoutPack->getSizeofBufferData(CArenaLayoutPack::EBuffer_General);
}

eMCStatus ArenaSaver::SaveReplayData(const char* pszFile) {
    CMission* pMission = CMission::GetInstance();
    pMission->SaveReplay();
    g_pArenaLayoutPack->ObjectsToGeneralBuffer();
    const unsigned replay = pMission->GetReplayStream()->GetLength();
    const unsigned layout = g_pArenaLayoutPack->getSizeofBufferData(CArenaLayoutPack::EBuffer_General);
    if (layout > CArenaLayoutPack::MaxSize()) return mcCorruptData;
    CardBuffer buffer(REPLAY_HEADER_SIZE + replay + layout);
    if (!buffer) return mcOutOfMemory;
    if (!CopyReplayStream(buffer.get() + REPLAY_HEADER_SIZE, replay)) return mcCardError;
    std::memcpy(buffer.get() + REPLAY_HEADER_SIZE + replay,
                g_pArenaLayoutPack->getBufferStart(CArenaLayoutPack::EBuffer_General), layout);
    ArenaReplayFileBuildHeader(buffer.get(), replay, layout, saArenaCarVehicle(), gs_LevelList.GetLevelIndex(),
                               gs_LevelList.GetMissionIndex(), saArenaStartVars.startSeed);
    return SaveReplacing(pszFile, buffer.chars(), REPLAY_HEADER_SIZE + replay + layout);
}

eMCStatus ArenaSaver::LoadReplayData(const char* pszFile) {
    CardBuffer buffer;
    ArenaReplayFileView view{};
    eMCStatus e = ReadSavedFile(*this, pszFile, ArenaReplayFileMaxSize(), buffer, view, ArenaReplayFileParse);
    if (e != mcOK) return e;
    if (!g_pArenaLayoutPack->LoadGeneralBuffer(view.pLayout, view.uLayoutSize)) return mcCorruptData;
    // Every check is made before the mission takes the replay: a refused file changes no play.
    e = GiveMissionTheReplay(view.pReplay, view.uReplaySize, static_cast<int>(view.uLevel), static_cast<int>(view.uMission));
    if (e != mcOK) return e;
    saArenaStartVars.startSeed = view.uSeed;
    MemcardVehicleId = static_cast<int>(view.uVehicle);
    g_pArenaLayoutPack->GeneralBufferToPlayBuffer();
    return mcOK;
}

eMCStatus ArenaSaver::CreateReplay(const char* pszName) {
    return CreateNamed(REPLAY_PREFIX, pszName, "arena replay", [this](const char* f) { return SaveReplayData(f); });
}

eMCStatus ArenaSaver::OverwriteReplay(const char* pszName, const char* pszOld) {
    const eMCStatus e = CreateReplay(pszName);
    if (e != mcOK || !std::strcmp(NameOf(pszName), NameOf(pszOld))) return e;
    return Delete(REPLAY_PREFIX, pszOld, "replaced arena replay");
}

eMCStatus ArenaSaver::LoadReplay(const char* pszName) {
    return LoadNamed(REPLAY_PREFIX, pszName, "arena replay", [this](const char* f) { return LoadReplayData(f); });
}

bool ArenaSaver::IsReplayDamaged(const char* pszName) {
    return IsNamedDamaged(REPLAY_PREFIX, pszName, ArenaReplayFileMaxSize(), ArenaReplayFileParse);
}

eMCStatus ArenaSaver::DeleteReplay(const char* pszName) { return Delete(REPLAY_PREFIX, pszName, "arena replay"); }

unsigned ArenaSaver::CalcReplaySpace() { return CalcSpace(GetReplaySize()); }

unsigned char ArenaSaver::GetReplayListing(MUEntry* pOut, unsigned char max) { return GetListing(REPLAY_PREFIX, pOut, max); }

// ---- TrainingSaver ---------------------------------------------------------------------------

unsigned TrainingSaver::GetReplaySize() { return REPLAY_HEADER_SIZE + CMission::GetInstance()->GetReplayStream()->GetLength(); }

eMCStatus TrainingSaver::SaveReplayData(const char* pszFile) {
    // Saved from the end menu of a live run, the stream would still hold the run before it (the
    // play writes its recording only as it ends): the mission writes the run first. While a
    // replay plays back the mission records nothing, and the stream already holds that replay.
    CMission::GetInstance()->SaveReplay();
    const unsigned length = CMission::GetInstance()->GetReplayStream()->GetLength();
    CardBuffer buffer(REPLAY_HEADER_SIZE + length);
    if (!buffer) return mcOutOfMemory;
    if (!CopyReplayStream(buffer.get() + REPLAY_HEADER_SIZE, length)) return mcCardError;
    ReplayFileBuildHeader(buffer.get(), buffer.get() + REPLAY_HEADER_SIZE, length, gs_LevelList.GetLevelIndex(),
                          gs_LevelList.GetMissionIndex());
    return SaveReplacing(pszFile, buffer.chars(), REPLAY_HEADER_SIZE + length);
}

eMCStatus TrainingSaver::LoadReplayData(const char* pszFile) {
    CardBuffer buffer;
    ReplayFileView view{};
    eMCStatus e = ReadSavedFile(*this, pszFile, kTrainingReplayMaxSize, buffer, view, ReplayFileParse);
    if (e == mcOK) e = GiveMissionTheReplay(view.pData, view.uDataSize, static_cast<int>(view.uLevel), static_cast<int>(view.uMission));
    if (e != mcOK) return e;
    // A training game's place goes into the career record, not the level list.
    Career.LevelNum = static_cast<int>(view.uLevel);
    Career.MissionNum = static_cast<int>(view.uMission);
    return mcOK;
}

eMCStatus TrainingSaver::CreateReplay(const char* pszName) {
    return CreateNamed(REPLAY_PREFIX, pszName, "training replay", [this](const char* f) { return SaveReplayData(f); });
}

eMCStatus TrainingSaver::OverwriteReplay(const char* pszName, const char*) { return CreateReplay(pszName); }

eMCStatus TrainingSaver::LoadReplay(const char* pszName) {
    return LoadNamed(REPLAY_PREFIX, pszName, "training replay", [this](const char* f) { return LoadReplayData(f); });
}

bool TrainingSaver::IsReplayDamaged(const char* pszName) {
    return IsNamedDamaged(REPLAY_PREFIX, pszName, kTrainingReplayMaxSize, ReplayFileParse);
}

eMCStatus TrainingSaver::DeleteReplay(const char* pszName) { return Delete(REPLAY_PREFIX, pszName, "training replay"); }

unsigned TrainingSaver::CalcReplaySpace() { return CalcSpace(GetReplaySize()); }

unsigned char TrainingSaver::GetReplayListing(MUEntry* pOut, unsigned char max) { return GetListing(REPLAY_PREFIX, pOut, max); }
