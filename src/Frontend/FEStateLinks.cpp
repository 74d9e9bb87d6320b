// The front end's career calls: by default the game's career record and career saver; a link set
// by a test stands in for the saver.
#include "Frontend/FEStateLinks.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "Frontend/FrontendGlobals.h"
#include "Game/Career.h"
#include "Game/Savers.h"

namespace felink {

namespace {
CareerView s_career;
bool s_bCareerValid = false;
} // namespace

Links& Get() {
    static Links s_links;
    return s_links;
}

CareerView& Career() { return s_career; }

void SetGameDefaults() {
    s_career.LevelNum = s_career.MissionNum = 0;
    std::memset(s_career.StuntPercentage, 0, sizeof s_career.StuntPercentage);
}

void SetToyAndCarDefaults() {
    if (!IsGameLocked()) return;
    for (int& c : s_career.CarLock) c = 0;
    for (int& t : s_career.ToyLock) t = 0;
    s_career.CarLock[0] = 2;
}

void CheatUnlockAllCars() {
    for (int& c : s_career.CarLock)
        if (c == 0) c = 2;
}
void CheatUnlockAllToys() {
    for (int& t : s_career.ToyLock)
        if (t == 0) t = 2;
}
void CheatUnlockAllTrainingGames() {
    for (auto& row : s_career.TrainingLock)
        for (int& t : row)
            if (t == 0) t = 2;
}

bool IsStuntOpen(int iFilm, int iStunt) {
    if (iFilm == 0 && iStunt == 0) return true;
    // A stunt opens once the one before it in its film has a result, or the film before is done.
    if (iFilm < 0 || iFilm > 6 || iStunt < 0 || iStunt > 7) return false;
    if (iStunt > 0) return s_career.StuntPercentage[iFilm][iStunt - 1] > 0;
    return iFilm > 0 && s_career.StuntPercentage[iFilm - 1][0] > 0;
}


namespace {

// The front end's rows of stunt results: one per city film, the arena shows in the last.
void ViewFromRecord(const CCareer& record, CareerView& view) {
    std::memcpy(view.PlayerName, record.PlayerName, sizeof view.PlayerName);
    view.PlayerName[NAME_BYTES - 1] = 0;
    view.LevelNum = record.LevelNum;
    view.MissionNum = record.MissionNum;
    std::memset(view.StuntPercentage, 0, sizeof view.StuntPercentage);
    CCareer& r = const_cast<CCareer&>(record);
    for (int film = LONDON_FILM; film <= MONACO_FILM; ++film) {
        int n = 0;
        const int* p = CareerFilmPercentages(r, film, &n);
        for (int i = 0; i < n && i < 8; ++i) view.StuntPercentage[film][i] = p[i];
    }
    for (int show = 0; show < 5; ++show) view.StuntPercentage[6][show] = *CareerFilmPercentages(r, ARENASTUNT1 + show, nullptr);
    for (int i = 0; i < NUM_ARENA_CARS; ++i) view.CarLock[i] = static_cast<int>(record.m_aCarLockStatus[i]);
    for (int i = 0; i < NUM_TOY_GROUPS; ++i) view.ToyLock[i] = static_cast<int>(record.m_aToyLockStatus[i]);
}

// A new career record under that name, with the unlocks the front end's cheats have made.
void NewRecordFromView(const char* pszName) {
    ::Career.SetGameDefaults();
    ::Career.SetToyAndCarDefaults();
    std::snprintf(::Career.PlayerName, sizeof ::Career.PlayerName, "%s", pszName ? pszName : "");
    for (int i = 0; i < NUM_ARENA_CARS; ++i)
        if (s_career.CarLock[i] > 0 && s_career.CarLock[i] <= 2 && ::Career.m_aCarLockStatus[i] == 0)
            ::Career.m_aCarLockStatus[i] = static_cast<u32>(s_career.CarLock[i]);
    for (int i = 0; i < NUM_TOY_GROUPS; ++i)
        if (s_career.ToyLock[i] > 0 && s_career.ToyLock[i] <= 2 && ::Career.m_aToyLockStatus[i] == 0)
            ::Career.m_aToyLockStatus[i] = static_cast<u32>(s_career.ToyLock[i]);
}

// The saver's result for the front end: the record it made or read becomes the front end's.
int Saved(eMCStatus status) {
    if (status == mcOK) ViewFromRecord(::Career, s_career);
    return status;
}

} // namespace

int CreateCareer(const char* pszName) {
    if (Get().pfnCreateCareer) return Get().pfnCreateCareer(pszName);
    const CCareer before = ::Career;
    NewRecordFromView(pszName);
    const eMCStatus status = g_careerSaver.CreateCareer(pszName);
    if (status != mcOK) ::Career = before;
    return Saved(status);
}
int OverwriteCareer(const char* pszName) {
    if (Get().pfnOverwriteCareer) return Get().pfnOverwriteCareer(pszName);
    const CCareer before = ::Career;
    NewRecordFromView(pszName);
    const eMCStatus status = g_careerSaver.OverwriteCareer(pszName);
    if (status != mcOK) ::Career = before;
    return Saved(status);
}
int LoadCareer(const char* pszName) {
    if (Get().pfnLoadCareer) return Get().pfnLoadCareer(pszName);
    return Saved(g_careerSaver.LoadCareer(pszName));
}
int LoadReplay(const char* pszCareer, int iFilm, const char* pszReplay) {
    if (Get().pfnLoadReplay) return Get().pfnLoadReplay(pszCareer, iFilm, pszReplay);
    return g_careerSaver.LoadReplay(pszCareer, static_cast<eFilms>(iFilm), pszReplay);
}
unsigned CalcCareerSpace(const char* pszName) {
    return Get().pfnCalcCareerSpace ? Get().pfnCalcCareerSpace(pszName) : g_careerSaver.CalcCareerSpace(pszName);
}
int CareerListing(char (*pNames)[32], int nMax) {
    if (Get().pfnCareerListing) return Get().pfnCareerListing(pNames, nMax);
    MUDirectory found[MAX_CAREERS];
    const int n = g_careerSaver.GetCareerListing(found, static_cast<unsigned char>(std::clamp(nMax, 0, int(MAX_CAREERS))));
    for (int i = 0; i < n; ++i) std::snprintf(pNames[i], 32, "%s", found[i].dirName);
    return n;
}
int ReplayListing(const char* pszCareer, int iFilm, char (*pNames)[32], int nMax) {
    if (Get().pfnReplayListing) return Get().pfnReplayListing(pszCareer, iFilm, pNames, nMax);
    MUEntry found[MAX_REPLAYS]{};
    const unsigned char max = static_cast<unsigned char>(std::clamp(nMax, 0, int(MAX_REPLAYS)));
    const int n = std::min<int>(g_careerSaver.GetReplayListing(pszCareer, static_cast<eFilms>(iFilm), found, max), max);
    // A career the card does not hold answers with an entry it has not filled in.
    int named = 0;
    for (int i = 0; i < n; ++i)
        if (found[i].filename[0]) std::snprintf(pNames[named++], 32, "%s", found[i].filename);
    return named;
}
bool IsTrailerValid(const char* pszCareer, int iFilm) {
    if (Get().pfnIsTrailerValid) return Get().pfnIsTrailerValid(pszCareer, iFilm);
    return iFilm >= LONDON_FILM && iFilm <= MONACO_FILM && g_careerSaver.IsTrailerValid(pszCareer, static_cast<eFilms>(iFilm));
}
void MarkCareerValid() {
    s_bCareerValid = true;
    if (Get().pfnMarkCareerValid) Get().pfnMarkCareerValid();
    else g_careerSaver.EnableAutoSave(true);
}
bool IsCareerValid() { return s_bCareerValid; }
} // namespace felink
