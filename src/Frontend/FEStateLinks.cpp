// TEMPORARY: see FEStateLinks.h.
#include "Frontend/FEStateLinks.h"

#include <cstring>

#include "Frontend/FrontendGlobals.h"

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


int CreateCareer(const char* pszName) { return Get().pfnCreateCareer ? Get().pfnCreateCareer(pszName) : 0; }
int OverwriteCareer(const char* pszName) { return Get().pfnOverwriteCareer ? Get().pfnOverwriteCareer(pszName) : 0; }
int LoadCareer(const char* pszName) { return Get().pfnLoadCareer ? Get().pfnLoadCareer(pszName) : 3; }
int LoadReplay(const char* pszCareer, int iFilm, const char* pszReplay) {
    return Get().pfnLoadReplay ? Get().pfnLoadReplay(pszCareer, iFilm, pszReplay) : 3;
}
unsigned CalcCareerSpace(const char* pszName) {
    return Get().pfnCalcCareerSpace ? Get().pfnCalcCareerSpace(pszName) : 16 * 1024;
}
int CareerListing(char (*pNames)[32], int nMax) {
    return Get().pfnCareerListing ? Get().pfnCareerListing(pNames, nMax) : 0;
}
int ReplayListing(const char* pszCareer, int iFilm, char (*pNames)[32], int nMax) {
    return Get().pfnReplayListing ? Get().pfnReplayListing(pszCareer, iFilm, pNames, nMax) : 0;
}
bool IsTrailerValid(const char* pszCareer, int iFilm) {
    return Get().pfnIsTrailerValid ? Get().pfnIsTrailerValid(pszCareer, iFilm) : false;
}
void MarkCareerValid() {
    s_bCareerValid = true;
    if (Get().pfnMarkCareerValid) Get().pfnMarkCareerValid();
}
bool IsCareerValid() { return s_bCareerValid; }
} // namespace felink
