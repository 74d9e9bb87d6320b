/*
 * Saves and loads careers, their trailers and replays, and the options on a memory card, with one
 * folder for each career and one for the options. An operation applies its folder with Setup, then
 * finds files by name in that folder, so helpers that take no name depend on the Setup done before
 * them. Writes that may make a folder run inside SaveCreatingFolder, and results go through Report
 * with a text for the player's action. The stamps in careerInfo and configInfo record the file
 * last loaded or saved, and the update methods compare them with the card before writing over
 * anything.
 */
#include "Game/Savers.h"

#include <cstdio>
#include <cstring>

#include "Frontend/UserOptions.h"
#include "Game/Arena/ArenaHighScores.h"
#include "Game/CareerState.h"
#include "Game/LevelList.h"
#include "Game/SaverSupport.h"
#include "Mission/Mission.h"
#include "Mission/Trailer.h"
#include "System/FileCache.h"
#include "System/Heap/Heap.h"
#include "System/MemorySettings.h"
#include "System/MemoryStream.h"
#include "System/System.h"

CareerSaver g_careerSaver;
ConfigSaver g_configSaver;

namespace {

constexpr unsigned kNewFolderBytes = 2048;
constexpr int kTrailerFilms = 6;
// A career replay is read whatever its length: its own check refuses what the mission cannot take.
constexpr unsigned kAnyReplaySize = ~0u;

// The stamp is no finer than a second, so two writes within the same second compare equal.
bool SameStamp(const sceMcStDateTime& a, const sceMcStDateTime& b) {
    return a.Sec == b.Sec && a.Min == b.Min && a.Hour == b.Hour && a.Day == b.Day && a.Month == b.Month && a.Year == b.Year;
}

// An empty name is refused along with null, since Setup would turn either into the bare folder
// name "C".
bool CareerMissing(const char* pszName) { return !pszName || !*pszName; }

// Adds one file's share of a save's space: a new file its clusters, an existing one of another
// size the difference.
void AddFileSpace(const char* pszFile, unsigned size, long long& total, unsigned& newFiles) {
    MUEntry e;
    if (!g_IMemory->FileExists(pszFile, &e)) {
        total += g_IMemory->CalcFileSize(size);
        ++newFiles;
    } else if (e.size != size) {
        // Widened to a signed type before the subtraction, so a file that shrinks gives a negative
        // share and offsets the growth of others. A file of unchanged size adds nothing, as it is
        // written over in place.
        total += static_cast<long long>(g_IMemory->CalcFileSize(size)) - g_IMemory->CalcFileSize(e.size);
    }
}

// Nothing to add, or a net shrink, needs no space at all. Otherwise the folder allowance is added
// once: a total of 3000 asks for 5048 bytes.
unsigned FinishSpace(long long total, unsigned newFiles) {
    if (total <= 0) return 0;
    return g_IMemory->CalcSpaceRequired(newFiles, static_cast<unsigned>(total + kNewFolderBytes));
}

} // namespace

// ---- CareerSaver -----------------------------------------------------------------------------

bool CareerSaver::Setup(const char* pszName) {
    char dir[32], title[32];
    // "C", 30 characters and the terminator fill the 32 bytes exactly. The career "ACE" gets the
    // folder "CACE"; GetCareerListing searches for that C, so the two must change together.
    std::snprintf(dir, sizeof dir, "C%.30s", pszName ? pszName : ""); // a career name is at most eight letters
    std::snprintf(title, sizeof title, "%s%.16s", CAREER_TITLE, pszName ? pszName : "");
    return SetCardSettings(dir, "career.ico", title, 30);
}

unsigned char CareerSaver::GetCareerListing(MUDirectory* pOut, unsigned char max) {
    if (!g_IMemory || !g_IMemorySettings || !pOut || !max) return 0;
    char pattern[32];
    // The code the device names folders with (the system's full code, set with the card settings).
    const char* pszCode = g_IMemorySettings->GetProductCode();
    std::snprintf(pattern, sizeof pattern, "%sC", pszCode ? pszCode : "");
    WaitForCompletion();
    MUDirectory found[MC_DIRLIST_ENTRIES];
    // Capped by both the caller's limit and the local array, whichever is smaller.
    unsigned n = g_IMemory->GetDirectoryList(pattern, found, max < MC_DIRLIST_ENTRIES ? max : MC_DIRLIST_ENTRIES);
    size_t len = std::strlen(pattern);
    unsigned count = 0;
    for (unsigned i = 0; i < n && count < max; ++i) {
        // A folder named by the bare prefix carries no career name. What is left after the prefix
        // is the name Setup takes, so a listed name can be passed straight back to it.
        if (std::strlen(found[i].dirName) <= len) continue;
        std::snprintf(pOut[count].dirName, sizeof pOut[count].dirName, "%s", found[i].dirName + len);
        ++count;
    }
    return static_cast<unsigned char>(count);
}

namespace {

// Prints the folder applied last, so it has to be called before another Setup. pszWhat brings its
// own article, as in "a career".
void LogRemoval(bool bRemoved, const char* pszWhat) {
    const char* pszCode = g_IMemorySettings->GetProductCode();
    std::printf("memory card: %s %s%s, left by %s creation that did not finish\n", bRemoved ? "removed" : "could not remove",
                pszCode ? pszCode : "", CMemCardSaver::lastDirName, pszWhat);
}

} // namespace

// Collects the names first and then applies each folder in turn. The last folder tried stays
// applied on return, so a caller must run Setup again before using its own.
unsigned CareerSaver::RemoveUnfinishedCareers() {
    if (!g_IMemory || !g_IMemorySettings) return 0;
    MUDirectory names[MC_DIRLIST_ENTRIES];
    const unsigned n = GetCareerListing(names, MC_DIRLIST_ENTRIES);
    unsigned removed = 0;
    for (unsigned i = 0; i < n; ++i) {
        // A name that cannot be applied ends the whole scan, while a folder that fails the test
        // below is just skipped.
        if (!Setup(names[i].dirName)) break;
        // Only the mark tells a creation cut short: a folder without it holds what a player saved,
        // however damaged or incomplete, and stays for the player to see.
        if (!OnAppliedFolder() || !FolderExists() || !IsFolderMarkedUnfinished()) continue;
        const bool bRemoved = RemoveFolder();
        LogRemoval(bRemoved, "a career");
        removed += bRemoved;
    }
    return removed;
}

// Answers FILE_DAMAGED only when the card responded and the career file is absent, has the wrong
// size or is refused by the parser. Doubt about the card or the folder gives FILE_UNKNOWN, so a
// pulled card is not taken for a damaged career.
CareerSaver::EFileState CareerSaver::GetCareerFileState(const char* pszName) {
    if (CareerMissing(pszName) || !Setup(pszName) || !OnAppliedFolder()) return FILE_UNKNOWN;
    RefreshListing();
    // A folder the card does not hold says nothing of a career.
    if (!g_IMemory->IsDevicePresent() || !FolderExists()) return FILE_UNKNOWN;
    MUEntry entry;
    if (!g_IMemory->FileExists(FILE_CAREER, &entry) || entry.size != CAREER_FILE_SIZE) return FILE_DAMAGED;
    u8 image[CAREER_FILE_SIZE];
    const eMCStatus e = LoadFile(FILE_CAREER, reinterpret_cast<char*>(image), sizeof image);
    // A card that did not answer says nothing of the file.
    if (e != mcOK) return FILE_UNKNOWN;
    // Parsed into a scratch object so that checking a listed career leaves the one in play,
    // Career, untouched.
    static CCareer s_Parsed;
    return CareerFileParse(image, sizeof image, s_Parsed, nullptr) == mcOK ? FILE_SOUND : FILE_DAMAGED;
}

eMCStatus CareerSaver::MakeInitialData() {
    // One empty image, sized for London, is written for all six films. No film's trailer may
    // therefore be larger than London's, or WriteFile would read past the buffer.
    CardBuffer buffer(GetTrailerSize(LONDON_FILM));
    if (!buffer) return mcOutOfMemory;
    TrailerFileBuildEmpty(buffer.get(), GetTrailerSize(LONDON_FILM));
    eMCStatus e = SaveSystemFiles();
    if (e != mcOK) return e;
    for (int f = 0; f < kTrailerFilms; ++f) {
        e = OpenFile(GetTrailerName(f), ACCESS_WRITE);
        if (e != mcOK) return e;
        e = WriteFile(buffer.chars(), static_cast<int>(GetTrailerSize(f)));
        // Closed before the write result is looked at, so a failed write does not leave the file
        // open. The write's error is returned ahead of the close's.
        eMCStatus c = CloseFile();
        if (e != mcOK) return e;
        if (c != mcOK) return c;
    }
    return mcOK;
}

eMCStatus CareerSaver::SaveCareerData() {
    u8 image[CAREER_FILE_SIZE];
    CareerFileBuild(Career, image);
    eMCStatus e = SaveFile(FILE_CAREER, reinterpret_cast<const char*>(image), sizeof image);
    // A read-back that differs is a failed save: the player must not be told it saved.
    if (e != mcOK) return e;
    // The listing must be read again to get the stamp of the file just written. IsSameCareer
    // compares against it, so with the old stamp the next UpdateCareer would refuse this very
    // card.
    RefreshListing();
    return g_IMemory->FileExists(FILE_CAREER, &careerInfo) ? mcOK : mcCardError;
}

eMCStatus CareerSaver::LoadCareerData() {
    MUEntry entry;
    if (!g_IMemory->FileExists(FILE_CAREER, &entry)) return mcCardRemoved;
    if (entry.size != CAREER_FILE_SIZE) return mcCorruptData;
    u8 image[CAREER_FILE_SIZE];
    eMCStatus e = LoadFile(FILE_CAREER, reinterpret_cast<char*>(image), sizeof image);
    if (e != mcOK) return e;
    e = CareerFileParse(image, sizeof image, Career, nullptr);
    if (e != mcOK) return e;
    // Recorded only after the parse succeeded, so a refused file's stamp does not become that of
    // the career in use.
    careerInfo = entry;
    return mcOK;
}

// Writes the system files, then six empty trailers, then the career file from Career. A missing
// name or a failed Setup is reported as mcCardRemoved without touching the card.
eMCStatus CareerSaver::CreateCareer(const char* pszName) {
    NoteFile(FILE_CAREER);
    eMCStatus e = mcCardRemoved;
    if (!CareerMissing(pszName) && Setup(pszName)) {
        // A new folder carries the unfinished mark from before its first write to after its last.
        e = SaveCreatingFolder([this] {
            eMCStatus r = MakeInitialData();
            return r != mcOK ? r : SaveCareerData();
        });
    }
    return Report(e, "save the new career \"%s\"", NameOf(pszName));
}

eMCStatus CareerSaver::OverwriteCareer(const char* pszName) {
    // Each file is written over the old one rather than deleted first: a failure part-way leaves
    // the previous career file whole.
    return CreateCareer(pszName);
}

eMCStatus CareerSaver::LoadCareer(const char* pszName) {
    NoteFile(FILE_CAREER);
    if (CareerMissing(pszName) || !Setup(pszName))
        return Report(mcCardRemoved, "load the career \"%s\"", NameOf(pszName));
    RefreshListing();
    return Report(LoadCareerData(), "load the career \"%s\"", NameOf(pszName));
}

// Compares the file's time stamp with that of the last career load or save. The name alone would
// not do, because another card can hold a career of the same name. The named folder stays applied,
// which UpdateCareer relies on for the saves that follow.
bool CareerSaver::IsSameCareer(const char* pszName) {
    if (CareerMissing(pszName) || !Setup(pszName)) return false;
    RefreshListing();
    MUEntry e;
    if (!g_IMemory->FileExists(FILE_CAREER, &e)) return false;
    return SameStamp(e.modification, careerInfo.modification);
}

eMCStatus CareerSaver::UpdateCareer(const char* pszName, eFilms eFilm) {
    NoteFile(FILE_CAREER);
    if (CareerMissing(pszName) || !Setup(pszName) || !IsSameCareer(pszName))
        return Report(mcCardRemoved, "save the career \"%s\" (not the card it was saved on)", NameOf(pszName));
    // The trailer goes first, so if it fails the career file on the card is still the previous
    // one. In FILMOGRAPHY mode the stored trailer is left alone.
    if (CareerMode != FILMOGRAPHY) {
        eMCStatus e = SaveTrailer(eFilm);
        if (e != mcOK) return Report(e, "save the career \"%s\"", NameOf(pszName));
    }
    return Report(SaveCareerData(), "save the career \"%s\"", NameOf(pszName));
}

// mcOK alone does not mean that clips were read: a film without a trailer and a stored empty
// trailer both return it with *pbLoaded false. The career's folder must already be applied.
eMCStatus CareerSaver::LoadTrailerData(eFilms eFilm, CTrailer& into, bool* pbLoaded) {
    *pbLoaded = false;
    unsigned size = GetTrailerSize(eFilm);
    if (!size) return mcOK;
    MUEntry entry;
    RefreshListing();
    if (!g_IMemory->FileExists(GetTrailerName(eFilm), &entry)) return mcCardRemoved;
    if (entry.size != size) return mcCorruptData;
    CardBuffer buffer(size);
    if (!buffer) return mcOutOfMemory;
    eMCStatus e = LoadFile(GetTrailerName(eFilm), buffer.chars(), size);
    if (e != mcOK) return e;
    TrailerFileView view;
    e = TrailerFileParse(eFilm, buffer.get(), size, view, nullptr);
    if (e != mcOK || view.bEmpty) return e;
    CMemoryStream stream;
    // uUsed counts the header too, so the header size comes off to leave the clip bytes.
    stream.Open(const_cast<u8*>(view.pData), view.uUsed - TRAILER_HEADER_SIZE);
    if (!into.Load(&stream)) return mcCardError;
    *pbLoaded = true;
    return mcOK;
}

// The stored trailer is merged with the clips of this run and written whole over the old file; a
// stored trailer that does not load stops the save, so it is never replaced by part of itself.
eMCStatus CareerSaver::SaveTrailer(eFilms eFilm) {
    unsigned size = GetTrailerSize(eFilm);
    if (!size) return mcOK;
    bool bLoaded = false;
    CTrailer* pStored = new CTrailer;
    if (!pStored) return mcOutOfMemory;
    // Deletes the stored trailer on each of the returns below.
    struct Drop {
        CTrailer* p;
        ~Drop() { delete p; }
    } drop{pStored};
    // Loaded before anything is written; a stored empty trailer passes with mcOK and leaves
    // *pStored as constructed.
    eMCStatus e = LoadTrailerData(eFilm, *pStored, &bLoaded);
    if (e != mcOK) return e;
    CMission* pMission = CMission::GetInstance();
    unsigned length = pMission->GetTrailerLength(*pStored);
    // With no clips to store the file on the card stays as it is, and the career save goes on.
    if (length == 0) return mcOK;
    // A trailer longer than its film's file would overrun it or be cut short under a header
    // that claims the whole: refuse it.
    if (length > size - TRAILER_HEADER_SIZE) return mcOutOfMemory;
    CardBuffer buffer(size);
    if (!buffer) return mcOutOfMemory;
    // Clears the tail as well: the file is written at its full fixed size, and the part past the
    // clips would otherwise hold old heap contents.
    std::memset(buffer.get(), 0, size);
    CMemoryStream stream;
    stream.Open(buffer.get() + TRAILER_HEADER_SIZE, length);
    // If the mission cannot write exactly the length it announced, the trailer is skipped: the
    // stored file stays and mcOK lets the career save continue.
    if (!pMission->WriteTrailer(&stream, *pStored) || stream.GetPosition() != length) return mcOK;
    // Done last because the header is sealed over the clip data already in the buffer.
    TrailerFileSeal(buffer.get(), size, length);
    return SaveFile(GetTrailerName(eFilm), buffer.chars(), size);
}

eMCStatus CareerSaver::LoadTrailer(const char* pszName, eFilms eFilm) {
    NoteFile(GetTrailerName(eFilm));
    if (CareerMissing(pszName) || !Setup(pszName))
        return Report(mcCardRemoved, "load the trailer of the career \"%s\"", NameOf(pszName));
    bool bLoaded = false;
    CTrailer* pStored = new CTrailer;
    if (!pStored) return Report(mcOutOfMemory, "load the trailer of the career \"%s\"", NameOf(pszName));
    // Read into a separate object, so the mission's own trailer is not touched unless the whole
    // file loaded.
    eMCStatus e = LoadTrailerData(eFilm, *pStored, &bLoaded);
    if (e == mcOK && !CMission::GetInstance()->CopyTrailer(*pStored)) e = mcCorruptData;
    delete pStored;
    return Report(e, "load the trailer of the career \"%s\"", NameOf(pszName));
}

bool CareerSaver::IsCityComplete(eFilms eFilm) {
    int n = 0;
    if (eFilm < LONDON_FILM || eFilm > MONACO_FILM) return false;
    int* p = CareerFilmPercentages(Career, eFilm, &n);
    // Looks only at the film's last entry, and anything above zero will do: with five entries,
    // p[4] at 40 counts and p[4] at 0 does not, whatever the other four are.
    return p && n > 0 && p[n - 1] > 0;
}

bool CareerSaver::IsTrailerValid(const char* pszName, eFilms eFilm) {
    if (!IsCityComplete(eFilm)) return false;
    if (CareerMissing(pszName) || !Setup(pszName)) return false;
    RefreshListing();
    unsigned size = GetTrailerSize(eFilm);
    MUEntry entry;
    if (!g_IMemory->FileExists(GetTrailerName(eFilm), &entry) || entry.size != size) return false;
    // Only the first six words are read, which keeps this cheaper than loading the whole trailer.
    // The clip data itself is not checked here.
    u8 head[24];
    if (OpenFile(GetTrailerName(eFilm), ACCESS_READ) != mcOK) return false;
    eMCStatus e = ReadFile(reinterpret_cast<char*>(head), sizeof head);
    CloseFile();
    if (e != mcOK) return false;
    auto word = [&](int k) { return head[4 * k] | (head[4 * k + 1] << 8) | (head[4 * k + 2] << 16) | (static_cast<u32>(head[4 * k + 3]) << 24); };
    // Word 0 has to lie between the header size and the file size, and word 5, bytes 20 to 23, has
    // to match the film's slot count.
    return word(1) != TRAILER_HACK && word(0) <= size && word(0) >= TRAILER_HEADER_SIZE &&
           static_cast<int>(word(5)) == GetMovieSlotCount(eFilm);
}

// Ignores the name and looks in the folder applied last, so the caller must have run Setup.
// Trailers are checked for presence and size, the career file for presence alone;
// GetCareerFileState is the one that reads it.
bool CareerSaver::IsCareerOK(const char*) {
    if (!g_IMemory) return false;
    RefreshListing();
    MUEntry e;
    for (int f = 0; f < kTrailerFilms; ++f)
        if (!g_IMemory->FileExists(GetTrailerName(f), &e) || e.size != GetTrailerSize(f)) return false;
    return g_IMemory->FileExists(FILE_CAREER, &e);
}

unsigned CareerSaver::CalcCareerSpace(const char* pszName) {
    if (!g_IMemory || !g_IMemorySettings) return 0;
    Setup(pszName);
    RefreshListing();
    unsigned newFiles = 0;
    // Starts with the system files' share and their count of new files; the six trailers and the
    // career file are then added to both.
    long long total = g_IMemorySettings->CalcPS2DataSize(&newFiles);
    for (int f = 0; f < kTrailerFilms; ++f) AddFileSpace(GetTrailerName(f), GetTrailerSize(f), total, newFiles);
    AddFileSpace(FILE_CAREER, CAREER_FILE_SIZE, total, newFiles);
    return FinishSpace(total, newFiles);
}

namespace {

// False when nothing was written or the name was cut: 31 characters fit, 32 do not. Even a cut
// name is terminated, so callers can still pass it to NoteFile.
bool ReplayFileName(char (&out)[32], int film, const char* pszReplay) {
    int n = std::snprintf(out, sizeof out, "%s%s", CareerSaver::GetReplayTag(film), pszReplay ? pszReplay : "");
    return n > 0 && static_cast<size_t>(n) < sizeof out;
}

} // namespace

eMCStatus CareerSaver::SaveReplayData(const char* pszFile) {
    CMission* pMission = CMission::GetInstance();
    // Has to come before the stream's length is taken, since the buffer and the header are sized
    // from that length.
    pMission->SaveReplay();
    IStream* pStream = pMission->GetReplayStream();
    const unsigned length = pStream->GetLength();
    CardBuffer buffer(REPLAY_HEADER_SIZE + length);
    if (!buffer) return mcOutOfMemory;
    // The whole stream from its start, leaving it where the mission had it.
    const unsigned position = pStream->GetPosition();
    pStream->MoveTo(0);
    const unsigned got = pStream->Read(buffer.get() + REPLAY_HEADER_SIZE, length);
    // Restored before the short-read check, so the mission gets its position back on failure too.
    pStream->MoveTo(position);
    if (got != length) return mcCardError;
    ReplayFileBuildHeader(buffer.get(), buffer.get() + REPLAY_HEADER_SIZE, length, gs_LevelList.GetLevelIndex(),
                          gs_LevelList.GetMissionIndex());
    RefreshListing();
    // Asked before the save, because afterwards a file left by a failed write could not be told
    // from a replay that was there already. Only the former is deleted.
    const bool bExisted = g_IMemory->FileExists(pszFile, nullptr);
    const eMCStatus e = SaveFile(pszFile, buffer.chars(), REPLAY_HEADER_SIZE + length);
    // A new replay the card failed to write is not left in the listing as one.
    if (e != mcOK && !bExisted) g_IMemory->Delete(pszFile);
    return e;
}

eMCStatus CareerSaver::LoadReplayData(const char* pszFile) {
    CardBuffer buffer;
    ReplayFileView view;
    const eMCStatus e = ReadSavedFile(*this, pszFile, kAnyReplaySize, buffer, view, ReplayFileParse);
    if (e != mcOK) return e;
    CMemoryStream stream;
    if (view.uDataSize == 0) stream.Open(nullptr, 0);
    else if (!stream.Open(MEMSTREAM_DATA, view.uDataSize)) return mcOutOfMemory;
    if (view.uDataSize && stream.Write(view.pData, view.uDataSize) != view.uDataSize) return mcOutOfMemory;
    const int level = static_cast<int>(view.uLevel), mission = static_cast<int>(view.uMission);
    // The level and mission are set before the mission loads the replay, and they stay set if it
    // refuses it.
    gs_LevelList.SetLevel(level);
    gs_LevelList.SetMission(mission);
    return CMission::GetInstance()->LoadReplay(&stream, level, mission) ? mcOK : mcCorruptData;
}

eMCStatus CareerSaver::CreateReplay(const char* pszName, eFilms eFilm, const char* pszReplay) {
    char file[32];
    const bool bNamed = ReplayFileName(file, eFilm, pszReplay);
    NoteFile(file);
    eMCStatus e = mcCardRemoved;
    if (!CareerMissing(pszName) && Setup(pszName)) {
        // A name too long to store gives mcCardError, while a missing career keeps mcCardRemoved.
        // The career's folder is made here if the card does not have it.
        e = !bNamed ? mcCardError : SaveCreatingFolder([&] {
            const eMCStatus r = SaveSystemFiles();
            return r != mcOK ? r : SaveReplayData(file);
        });
    }
    return Report(e, "save the replay \"%s\" of the career \"%s\"", NameOf(pszReplay), NameOf(pszName));
}

eMCStatus CareerSaver::OverwriteReplay(const char* pszName, eFilms eFilm, const char* pszReplay, const char* pszOld) {
    // The new replay is saved before the old one is deleted, so a failed save leaves the old one
    // in place. The delete below relies on the folder this call applied.
    eMCStatus e = CreateReplay(pszName, eFilm, pszReplay);
    if (e != mcOK) return e;
    char file[32], old[32];
    ReplayFileName(file, eFilm, pszReplay);
    // pszOld is the file name without its leading "r", the form a listing for film 255 returns, so
    // the letter is put back here.
    std::snprintf(old, sizeof old, "r%s", pszOld ? pszOld : "");
    // With equal names the save has already replaced the old replay, and deleting it would remove
    // the new one.
    if (!std::strcmp(file, old)) return mcOK;
    NoteFile(old);
    e = g_IMemory->Delete(old) ? mcOK : GetErrorReason();
    return Report(e, "delete the replaced replay of the career \"%s\"", NameOf(pszName));
}

eMCStatus CareerSaver::DeleteReplay(const char* pszName, const char* pszOld) {
    char old[32];
    std::snprintf(old, sizeof old, "r%s", pszOld ? pszOld : "");
    NoteFile(old);
    if (CareerMissing(pszName) || !Setup(pszName))
        return Report(mcCardRemoved, "delete a replay of the career \"%s\"", NameOf(pszName));
    return Report(g_IMemory->Delete(old) ? mcOK : GetErrorReason(), "delete a replay of the career \"%s\"",
                  NameOf(pszName));
}

eMCStatus CareerSaver::LoadReplay(const char* pszName, eFilms eFilm, const char* pszReplay) {
    char file[32];
    const bool bNamed = ReplayFileName(file, eFilm, pszReplay);
    NoteFile(file);
    eMCStatus e = mcCardRemoved;
    if (bNamed && !CareerMissing(pszName) && Setup(pszName)) e = LoadReplayData(file);
    return Report(e, "load the replay \"%s\" of the career \"%s\"", NameOf(pszReplay), NameOf(pszName));
}

bool CareerSaver::IsReplayDamaged(const char* pszName, eFilms eFilm, const char* pszReplay) {
    char file[32];
    if (!ReplayFileName(file, eFilm, pszReplay) || CareerMissing(pszName) || !Setup(pszName)) return false;
    // Only a replay that was read and refused counts as damaged. False is also the answer for a
    // bad name, a missing file or a card that failed.
    return IsSavedFileDamaged(*this, file, kAnyReplaySize, ReplayFileParse);
}

unsigned char CareerSaver::GetReplayListing(const char* pszName, eFilms eFilm, MUEntry* pOut, unsigned char max) {
    if (CareerMissing(pszName) || !Setup(pszName)) return 1;
    if (!pOut) return 0;
    RefreshListing();
    const char* pszTag = GetReplayTag(eFilm);
    size_t len = std::strlen(pszTag);
    unsigned count = 0;
    for (unsigned i = 0; i < g_IMemory->GetNumFiles() && count < max; ++i) {
        MUEntry e;
        // The length test matters: comparing zero characters matches everything, so an unknown
        // film's empty tag would list every file in the folder.
        if (!g_IMemory->GetFileEntry(i, &e) || !len || std::strncmp(e.filename, pszTag, len) != 0) continue;
        pOut[count] = e;
        // Drops the tag and moves the terminator along with the rest, leaving the replay name that
        // CreateReplay and LoadReplay take.
        std::memmove(pOut[count].filename, e.filename + len, std::strlen(e.filename + len) + 1);
        ++count;
    }
    return static_cast<unsigned char>(count);
}

unsigned CareerSaver::GetReplaySize() { return REPLAY_HEADER_SIZE + CMission::GetInstance()->GetReplayStream()->GetLength(); }

// Counts the replay as a wholly new file even when it replaces one, since OverwriteReplay keeps
// the old and the new on the card together until the old one is deleted.
unsigned CareerSaver::CalcReplaySpace(const char* pszName) {
    if (!g_IMemory || !g_IMemorySettings) return 0;
    Setup(pszName);
    unsigned newFiles = 0;
    unsigned system = g_IMemorySettings->CalcPS2DataSize(&newFiles);
    return g_IMemory->CalcSpaceRequired(1 + newFiles, system + g_IMemory->CalcFileSize(GetReplaySize()) + kNewFolderBytes);
}

const char* CareerSaver::GetReplayTag(int film) {
    switch (film) {
    case LONDON_FILM: return PREFIX_REPLAY_LON;
    case LOUISIANA_FILM: return PREFIX_REPLAY_LOU;
    case BANGKOK_FILM: return PREFIX_REPLAY_BAN;
    case SWITZ_FILM: return PREFIX_REPLAY_SWI;
    case EGYPT_FILM: return PREFIX_REPLAY_EGY;
    case MONACO_FILM: return PREFIX_REPLAY_MON;
    // The tag for replays of whatever film: a listing strips just this letter, so entries keep the
    // rest of their film tag and can go to DeleteReplay as they are.
    case 255: return "r";
    // The five arena stunts share one tag; other numbers get an empty one, for which a listing
    // finds nothing.
    default: return film >= ARENASTUNT1 && film <= ARENASTUNT5 ? PREFIX_REPLAY_ARN : "";
    }
}

const char* CareerSaver::GetReplayPrefix(int film) {
    const char* pszTag = GetReplayTag(film);
    // Skips the first letter of the tag, but does not step past the end of an empty one.
    return *pszTag ? pszTag + 1 : pszTag;
}

// The file name here and the icon name given in Setup belong together; change both or neither.
void CareerSaver::CacheIconFiles() { AddCachedFile("media\\career.ico"); }
void CareerSaver::ClearIconCache() { FlushFileFromCache("media\\career.ico"); }
void ConfigSaver::CacheIconFiles() { AddCachedFile("media\\config.ico"); }
void ConfigSaver::ClearIconCache() { FlushFileFromCache("media\\config.ico"); }

// ---- ConfigSaver -----------------------------------------------------------------------------

bool ConfigSaver::Setup() { return SetCardSettings("KVCONFIG", "config.ico", "KestravaConfiguration", 16); }

// Saves the tables in use; SaveWithCareer calls the other overload with a copy that already has
// the new entries.
eMCStatus ConfigSaver::SaveConfigFile() { return SaveConfigFile(SaveGameFiles); }

eMCStatus ConfigSaver::SaveConfigFile(const CSaveGameFiles& tables) {
    unsigned size = ConfigFileSize();
    CardBuffer buffer(size);
    if (!buffer) return mcOutOfMemory;
    static ConfigFileContents s_Contents;
    std::memcpy(s_Contents.userOptions, UserOptionsBytes(), USER_OPTIONS_RECORD_SIZE);
    SaveGameFilesToBytes(tables, buffer.get() + 60);
    agCopyHighscoresToBuffer(s_Contents.arenaHighScores);
    // The tables pass through bytes, with the buffer as scratch space, rather than being assigned:
    // HighScoreNode's assignment copies only the digest, while this carries the whole MD5 state.
    // ConfigFileBuild then builds the image in the same buffer.
    SaveGameFilesFromBytes(buffer.get() + 60, s_Contents.saveGameFiles);
    ConfigFileBuild(s_Contents, buffer.get());
    const eMCStatus e = SaveFile(CONFIG_FILE_NAME, buffer.chars(), size);
    // The stamp moves only after a good save, so that UpdateConfig goes on accepting this file.
    if (e == mcOK) NoteConfigOnCard();
    return e;
}

void ConfigSaver::NoteConfigOnCard() {
    RefreshListing();
    // If the listing does not show the file, it counts as unknown and UpdateConfig will not write
    // over whatever turns up later.
    bConfigKnown = g_IMemory->FileExists(CONFIG_FILE_NAME, &configInfo);
}

bool ConfigSaver::IsSameConfig() {
    // configInfo means nothing until a load or save has filled it, so the flag is tested first.
    if (!bConfigKnown || !g_IMemory || !Setup()) return false;
    RefreshListing();
    MUEntry e;
    return g_IMemory->FileExists(CONFIG_FILE_NAME, &e) && e.size == configInfo.size &&
           SameStamp(e.modification, configInfo.modification);
}

eMCStatus ConfigSaver::CreateConfig() {
    NoteFile(CONFIG_FILE_NAME);
    eMCStatus e = mcCardRemoved;
    if (g_IMemory && Setup()) {
        e = SaveCreatingFolder([this] {
            const eMCStatus r = SaveSystemFiles();
            return r != mcOK ? r : SaveConfigFile();
        });
    }
    return Report(e, "save the options");
}

eMCStatus ConfigSaver::OverwriteConfig() {
    // Written over the old file, never deleted first: a failed save keeps the previous options.
    return CreateConfig();
}

eMCStatus ConfigSaver::LoadConfig() {
    NoteFile(CONFIG_FILE_NAME);
    return Report(LoadConfigFile(), "load the options");
}

eMCStatus ConfigSaver::LoadConfigFile() {
    if (!g_IMemory || !Setup()) return mcCardRemoved;
    RefreshListing();
    unsigned size = ConfigFileSize();
    MUEntry entry;
    if (!g_IMemory->FileExists(CONFIG_FILE_NAME, &entry)) return mcCardRemoved;
    if (entry.size != size) return mcCorruptData;
    CardBuffer buffer(size);
    if (!buffer) return mcOutOfMemory;
    eMCStatus e = LoadFile(CONFIG_FILE_NAME, buffer.chars(), size);
    if (e != mcOK) return e;
    static ConfigFileContents s_Contents;
    // Parsed into scratch contents first, so a refused file leaves the options, tables and arena
    // scores in use unchanged.
    e = ConfigFileParse(buffer.get(), size, s_Contents, nullptr);
    if (e != mcOK) return e;
    std::memcpy(UserOptionsBytes(), s_Contents.userOptions, USER_OPTIONS_RECORD_SIZE);
    // Read from the buffer at offset 60, the place SaveConfigFile uses for the tables. Assigning
    // from s_Contents would lose the MD5 fields other than the digest.
    SaveGameFilesFromBytes(buffer.get() + 60, SaveGameFiles);
    agCopyBufferToHighscores(s_Contents.arenaHighScores);
    // From here on the file counts as this run's own, which allows UpdateConfig and SaveWithCareer
    // to write over it.
    configInfo = entry;
    bConfigKnown = true;
    return mcOK;
}

bool ConfigSaver::RemoveUnfinishedConfig() {
    if (!g_IMemory || !g_IMemorySettings || !g_IMemory->IsDevicePresent() || !g_IMemory->IsDeviceFormatted())
        return false;
    // Needs the unfinished mark, as for careers: an options folder without it stays, even if its
    // file is damaged.
    if (!Setup() || !OnAppliedFolder() || !FolderExists() || !IsFolderMarkedUnfinished()) return false;
    const bool bRemoved = RemoveFolder();
    LogRemoval(bRemoved, "an options");
    return bRemoved;
}

// Tests for presence only, so a damaged file counts as present. It leaves the options folder
// applied.
bool ConfigSaver::IsConfigPresent() {
    if (!g_IMemory || !g_IMemory->IsDevicePresent() || !g_IMemory->IsDeviceFormatted()) return false;
    if (!Setup()) return false;
    RefreshListing();
    MUEntry entry;
    return g_IMemory->FileExists(CONFIG_FILE_NAME, &entry);
}

eMCStatus ConfigSaver::UpdateConfig() {
    // The card check at start-up makes the file where there is room; one it could not make is not
    // forced on the card from the middle of play. Nor is a file this run did not load or write (a
    // damaged one, another card's) written over: its own rows and options would be lost.
    NoteFile(CONFIG_FILE_NAME);
    if (!IsConfigPresent()) return mcCardRemoved;
    if (!IsSameConfig()) return Report(mcCardRemoved, "save the options (not the file loaded or saved in this run)");
    return OverwriteConfig();
}

eMCStatus ConfigSaver::SaveWithCareer(const HighScoreNode* pFilm, const HighScoreNode* pOverall) {
    NoteFile(CONFIG_FILE_NAME);
    if (!g_IMemory || !Setup()) return Report(mcCardRemoved, "save the options with the career");
    // The film's entries go in as the play will enter them when it leaves the film; the tables in
    // use are left to that, so they are entered once.
    static CSaveGameFiles s_Tables;
    // Copied afresh on each call, because the static still holds the entries registered by the
    // previous one.
    s_Tables = SaveGameFiles;
    if (pFilm || pOverall) s_Tables.HighScoreRegister(pFilm, pOverall);
    if (!IsConfigPresent()) {
        // A card without room for the file never held one: nothing it held is lost.
        const unsigned free = g_IMemory->GetBlockSize() * g_IMemory->GetNumBlocksFree();
        // Only a need above the free space is refused: with 10 free blocks of 1024 bytes, 10240
        // still fits and 10241 does not.
        if (CalcConfigSpace() > free) {
            // Report is given the reason, but the caller gets mcOK, so options that were skipped
            // do not turn a good career save into a failed one. The mismatch case below does the
            // same.
            Report(mcCardRemoved, "save the options with the career (no room for them)");
            return mcOK;
        }
    } else if (!IsSameConfig()) {
        Report(mcCardRemoved, "save the options with the career (not the file loaded or saved in this run; left as it is)");
        return mcOK;
    }
    // s_Tables is static, so the lambda can use it without capturing it.
    const eMCStatus e = SaveCreatingFolder([this] {
        const eMCStatus r = SaveSystemFiles();
        return r != mcOK ? r : SaveConfigFile(s_Tables);
    });
    return Report(e, "save the options with the career");
}

// Returns 0 when the files are already there at their present sizes, and also when the card
// services are absent, so 0 alone does not show that a card is ready. Applies the options folder
// as a side effect.
unsigned ConfigSaver::CalcConfigSpace() {
    if (!g_IMemory || !g_IMemorySettings) return 0;
    Setup();
    RefreshListing();
    unsigned newFiles = 0;
    long long total = g_IMemorySettings->CalcPS2DataSize(&newFiles);
    AddFileSpace(CONFIG_FILE_NAME, ConfigFileSize(), total, newFiles);
    return FinishSpace(total, newFiles);
}
