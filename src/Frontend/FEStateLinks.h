// The front end's calls on the career: its own view of the career record (the rows the menus
// show) and the career saver's operations. Each call goes to the game's career record and
// g_careerSaver unless a link is set: tests set links to stand in for a saver that fails or a card
// that holds six careers. A career made or read by the saver becomes the front end's view.
#pragma once

#include <cstddef>

namespace felink {

enum { MAX_CAREERS = 6, MAX_REPLAYS = 6, NAME_BYTES = 8 };

struct Links {
    // Career saver: 0 (mcOK) or an error status.
    int (*pfnCreateCareer)(const char* pszName) = nullptr;
    int (*pfnOverwriteCareer)(const char* pszName) = nullptr;
    int (*pfnLoadCareer)(const char* pszName) = nullptr;
    int (*pfnLoadReplay)(const char* pszCareer, int iFilm, const char* pszReplay) = nullptr;
    unsigned (*pfnCalcCareerSpace)(const char* pszName) = nullptr;
    // Career names on the card (at most MAX_CAREERS), written as NUL-ended names of NAME_BYTES.
    int (*pfnCareerListing)(char (*pNames)[32], int nMax) = nullptr;
    int (*pfnReplayListing)(const char* pszCareer, int iFilm, char (*pNames)[32], int nMax) = nullptr;
    bool (*pfnIsTrailerValid)(const char* pszCareer, int iFilm) = nullptr;
    // The saver's record is the career in play; autosave is switched on with it.
    void (*pfnMarkCareerValid)() = nullptr;
};
Links& Get();

// The career record as the front end sees it (a plain copyable block).
struct CareerView {
    char PlayerName[NAME_BYTES];
    int LevelNum, MissionNum;
    int StuntPercentage[7][8]; // per film and stunt
    int CarLock[52];           // 0 locked, 1 unlocked, 2 newly unlocked
    int ToyLock[34];
    int TrainingLock[3][8];
};
CareerView& Career();
void SetGameDefaults();
void SetToyAndCarDefaults();
void CheatUnlockAllCars();
void CheatUnlockAllToys();
void CheatUnlockAllTrainingGames();
// The career has opened that stunt (the first stunt of the first film always).
bool IsStuntOpen(int iFilm, int iStunt);

// Calls through the links, with the defaults when no link is set.
int CreateCareer(const char* pszName);
int OverwriteCareer(const char* pszName);
int LoadCareer(const char* pszName);
int LoadReplay(const char* pszCareer, int iFilm, const char* pszReplay);
unsigned CalcCareerSpace(const char* pszName);
int CareerListing(char (*pNames)[32], int nMax);
int ReplayListing(const char* pszCareer, int iFilm, char (*pNames)[32], int nMax);
bool IsTrailerValid(const char* pszCareer, int iFilm);
void MarkCareerValid();
bool IsCareerValid();

} // namespace felink
