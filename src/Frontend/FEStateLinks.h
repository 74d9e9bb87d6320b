// The front end's calls on the career saver, and what the menus ask of the career. The career is
// the game's one record, ::Career: the menus read it and change it, the saver writes and reads it,
// and play updates it as it scores, so the menus always show the career as it stands. Each saver
// call goes to g_careerSaver unless a link is set: tests set links to stand in for a saver that
// fails or a card that holds six careers.
#pragma once

#include <cstddef>

namespace felink {

enum { MAX_CAREERS = 6, MAX_REPLAYS = 6 };

struct Links {
    // Career saver: 0 (mcOK) or an error status.
    int (*pfnCreateCareer)(const char* pszName) = nullptr;
    int (*pfnOverwriteCareer)(const char* pszName) = nullptr;
    int (*pfnLoadCareer)(const char* pszName) = nullptr;
    int (*pfnLoadReplay)(const char* pszCareer, int iFilm, const char* pszReplay) = nullptr;
    unsigned (*pfnCalcCareerSpace)(const char* pszName) = nullptr;
    // Career names on the card (at most MAX_CAREERS), written as NUL-ended names.
    int (*pfnCareerListing)(char (*pNames)[32], int nMax) = nullptr;
    int (*pfnReplayListing)(const char* pszCareer, int iFilm, char (*pNames)[32], int nMax) = nullptr;
    bool (*pfnIsTrailerValid)(const char* pszCareer, int iFilm) = nullptr;
    // The replay (named as the film's listing gives it) is on the card but its load would refuse it.
    bool (*pfnIsReplayDamaged)(const char* pszCareer, int iFilm, const char* pszReplay) = nullptr;
    // The saver's record is the career in play; autosave is switched on with it.
    void (*pfnMarkCareerValid)() = nullptr;
};
Links& Get();

// The career has reached that stunt of the film launcher table: its place in the level list is at
// or before the career's (the first stunt is always open).
bool IsStuntOpen(int iFilm, int iStunt);
// The stunt's level package and mission file are both in the disc's archive.
bool IsStuntOnDisc(int iFilm, int iStunt);
// The career has won that arena car (SAECTcarTypeId).
bool HasCar(int iCarType);

// Calls through the links, with the career saver when no link is set.
int CreateCareer(const char* pszName);
int OverwriteCareer(const char* pszName);
int LoadCareer(const char* pszName);
int LoadReplay(const char* pszCareer, int iFilm, const char* pszReplay);
unsigned CalcCareerSpace(const char* pszName);
int CareerListing(char (*pNames)[32], int nMax);
int ReplayListing(const char* pszCareer, int iFilm, char (*pNames)[32], int nMax);
bool IsTrailerValid(const char* pszCareer, int iFilm);
bool IsReplayDamaged(const char* pszCareer, int iFilm, const char* pszReplay);
void MarkCareerValid();
// A career has been loaded or started in this run (the replay list and the trailer need one).
bool IsCareerValid();
// No career loaded (a test starts afresh).
void ForgetCareer();

} // namespace felink
