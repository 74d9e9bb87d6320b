// Small services of the system layer: stunt numbering from the mission's name, the completed
// movie, version and clock texts, game time and timer formatting, a screen sprite, sphere tests,
// the scale of a transform and the scratch-pad owner record. Timer texts cap at 99:59.99.
#pragma once

#include "physics/interface/phTypes.h"
#include "system/Maths.h"
#include "system/Types.h"

struct Material;
struct FE_SPRITE;
struct externalTextureInfo;

enum eFilms {
    INVALID_FILM = -1,
    LONDON_FILM = 0,
    LOUISIANA_FILM = 1,
    BANGKOK_FILM = 2,
    SWITZ_FILM = 3,
    EGYPT_FILM = 4,
    MONACO_FILM = 5,
    ARENASTUNT1 = 6,
    ARENASTUNT2 = 7,
    ARENASTUNT3 = 8,
    ARENASTUNT4 = 9,
    ARENASTUNT5 = 10,
};

// The film result that names no film.
constexpr int FILM_NONE = -2;

struct _tagTIME {
    int wHour;
    int wMinute;
    int wSecond;
    int pad;
};

struct _tagDATE {
    int wDay;
    int wMonth; // 0 = January
    int wYear;
};

// The film of a mission name as CSystem::GetFilmAndMissionNum reads it (mission set as that
// function sets it); the system object's calls take the name of the current mission.
int GetFilmAndMissionNumFromName(const char* pszName, int& mission);

void SetCompletedMovie(eFilms eFilm);
int GetCompletedMovieID();

// Plays a sample of the front end's sound bank once at the player's effects volume, heard while
// the game's sounds are paused.
void PlaySound(int iSample);

const char* GetVersionString();
void DrawVersionString();

void GetTime(_tagTIME* pTime);
void GetDate(_tagDATE* pDate);
// pOut holds at least 32 characters.
void GetTimeString(char* pOut);
void GetDateString(char* pOut);
void EchoTime();
void EchoDate();

float GetGameTime();
int GetInitialFrameMargin();

// Frame counts below 0 count as 0 and above 299,999 as 299,999. Returns the hundredths.
u8 GetPrettyTimeFromUpdateFrames(u8* pMinutes, u8* pSeconds, u8* pHundredths, int iFrames);
u8 GetPrettyCountdownTimeFromUpdateFrames(u8* pSeconds, u8* pHundredths, int iFrames);

void DrawSprite(int x, int y, int w, int h, Material* pMaterial);

// Sphere 1 touches the surface of sphere 2: ||p2 - p1| - r2| <= r1 (so not when one lies wholly
// inside the other).
bool BoxIntersects(MAv3 p1, float r1, MAv3 p2, float r2);
bool BoxContains(MAv3 p1, float r1, MAv3 p2, float r2);
// The same tests about the positions of two physics objects.
bool BoxIntersects(PHobject* pObject1, float r1, PHobject* pObject2, float r2);
bool BoxContains(PHobject* pObject1, float r1, PHobject* pObject2, float r2);

// Normalises the first three columns of m and returns their lengths as (x, z, y).
void ExtractRenderScaleFromTransform(MAm4& m, MAv3& scale);

struct _tagSCRATCHPAD_LOCK {
    BOOL bLocked;
    int iLine;
    const char* pszOwner;
};
extern _tagSCRATCHPAD_LOCK g_ScratchPadLock;
void __DebugLockScratchPad(int iLine, const char* pszOwner);
void __DebugReleaseScratchPad();

// Recorders a test may put in front of the services the game calls: the renderer's sprite list
// (which DrawSprite feeds otherwise), the card screen's blanking (the renderer's frame clear
// otherwise) and the front end's sprite hook (the renderer's sprite list otherwise).
namespace sysutilseam {
struct Seams {
    void (*pfnAddSprite)(int x0, int y0, int x1, int y1, int iColour, Material* pMaterial) = nullptr; // null: the renderer
    // One of the two blank frames the card screen asks for when the pad is pulled.
    void (*pfnBlankFrame)() = nullptr;
    void (*pfnFEDrawSprite)(FE_SPRITE* pSprite, externalTextureInfo* pInfo, Material* pMaterial) = nullptr;
};
Seams& Get();
} // namespace sysutilseam
