/*
 * Turns mission names into film and stunt numbers, reads the console clock, splits frame counts
 * into timer fields and offers small drawing, geometry and scratch-pad helpers. A name yields a
 * film and a zero-based mission, and the two stunt counters turn that pair into one running
 * number. A trailer's name carries no film, so its result depends on what SetCompletedMovie stored
 * last, with the front end's level as the fallback. Timers and game time share a rate of 50 frames
 * a second.
 */
#include "System/SystemUtilities.h"

#include "Frontend/FrontendGlobals.h"
#include "System/FontManager.h"

#include "Frontend/UserOptions.h"
#include "Game/LevelList.h"
#include "Mission/Base.h"
#include "Mission/Mission.h"
#include "Renderer/Substance.h"
#include "Renderer/TextureSet.h"
#include "SoundObj/SoundObj.h"
#include "System/System.h"
#include "physics/objects/phObject.h"
#include "sce/libcdvd.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

int s_iCompletedMovie = INVALID_FILM;

// Missions in films 0-5. GetStuntNum adds the counts of the films before the current one: film 2,
// mission 1 gives 5 + 3 + 1 = 9.
constexpr int kMissionsPerFilm[6] = {5, 3, 4, 3, 4, 5};
// Career order: the films with an arena stunt before each of films 1-5.
constexpr int kFullStuntFilmBase[6] = {0, 6, 10, 15, 19, 24};
constexpr int kFullStuntArena[5] = {5, 9, 14, 18, 23};

constexpr const char* kMonths[12] = {"January", "February", "March",     "April",   "May",      "June",
                                     "July",    "August",   "September", "October", "November", "December"};

// The clock packs one decimal digit into each half byte: 0x59 gives 5 * 10 + 9 = 59.
int FromBcd(u8 v) { return (v >> 4) * 10 + (v & 0x0F); }

// Stunt numbers 1-25 as (film, mission); stunt 15 has none.
int FilmOfStunt(int iStunt, int& mission) {
    struct Range { int first, last, film; };
    static const Range kRanges[] = {{1, 5, 0}, {6, 8, 1}, {9, 12, 2}, {13, 14, 3}, {16, 16, 3}, {17, 20, 4}, {21, 25, 5}};
    for (const Range& r : kRanges) {
        if (iStunt < r.first || iStunt > r.last) continue;
        // Stunt 16 comes straight after 14 in film 3, so it is mission 2; subtracting the start of
        // its own range would give 0.
        mission = r.film == 3 && iStunt == 16 ? 2 : iStunt - r.first;
        return r.film;
    }
    // Reached for 15 and for numbers outside 1-25, including the 0 atoi returns when no digits
    // follow. mission keeps the caller's value.
    return FILM_NONE;
}

} // namespace

int GetFilmAndMissionNumFromName(const char* pszName, int& mission) {
    if (!pszName) return FILM_NONE;
    if (std::strstr(pszName, "Stunt Arena")) {
        mission = 0;
        return FILM_NONE;
    }
    if (const char* p = std::strstr(pszName, "Arena Stunt")) {
        // atoi skips the space, so "Arena Stunt 3" gives ARENASTUNT1 + 2, which is ARENASTUNT3.
        int n = std::atoi(p + std::strlen("Arena Stunt"));
        if (n < 1 || n > 5) return FILM_NONE;
        mission = 0;
        return ARENASTUNT1 + n - 1;
    }
    if (const char* p = std::strstr(pszName, "stunt")) return FilmOfStunt(std::atoi(p + std::strlen("stunt")), mission);
    // mission is not written here, so the 0 that the stunt counters start from stands.
    if (std::strstr(pszName, "Trailer")) return s_iCompletedMovie != INVALID_FILM ? s_iCompletedMovie : GetFrontendFilmoLevel();
    return FILM_NONE;
}

int CSystem::GetFilmAndMissionNum(int& mission) { return GetFilmAndMissionNumFromName(gs_LevelList.GetMissionName(), mission); }

int CSystem::GetStuntNum() {
    int iMission = 0;
    int iFilm = GetFilmAndMissionNum(iMission);
    // The arena films have no mission counts: their stunts are numbered by the mission alone.
    if (iFilm <= 0 || iFilm > MONACO_FILM) return iMission;
    int iStunt = iMission;
    for (int f = 0; f < iFilm; ++f) iStunt += kMissionsPerFilm[f];
    return iStunt;
}

// Counts from 0 with the arena stunts included: film 3, mission 2 is 15 + 2 = 17, and the fourth
// arena stunt follows as 18. Without a film the mission alone is returned.
int CSystem::GetFullStuntNum() {
    int iMission = 0;
    int iFilm = GetFilmAndMissionNum(iMission);
    if (iFilm >= LONDON_FILM && iFilm <= MONACO_FILM) return iMission + kFullStuntFilmBase[iFilm];
    if (iFilm >= ARENASTUNT1 && iFilm <= ARENASTUNT5) return kFullStuntArena[iFilm - ARENASTUNT1];
    return iMission;
}

void SetCompletedMovie(eFilms eFilm) {
    // A slot count of -1 stores INVALID_FILM, which sends trailer names back to the front end's
    // level.
    s_iCompletedMovie = CMission::GetMovieSlotCount(eFilm) == -1 ? INVALID_FILM : eFilm;
}

int GetCompletedMovieID() { return s_iCompletedMovie; }

void PlaySound(int iSample) { TriggerSound()(IDB_FRONTEND, iSample, SF_UNPAUSABLE, GetEffectsVolume()); }

const char* GetVersionString() { return "Kestrava A2.3"; }

void DrawVersionString() {
    const char* pszVersion = GetVersionString();
    CPoint size = CalcStringSize(pszVersion);
    // Right-aligned to x = 512 and two text heights above y = 512: a text of 100 by 16 starts at
    // (412, 480).
    DrawText(CPoint(512 - size.x, 512 - 2 * size.y), pszVersion);
}

void GetTime(_tagTIME* pTime) {
    if (!pTime) return;
    sceCdCLOCK clock{};
    sceCdReadClock(&clock);
    pTime->wHour = FromBcd(clock.hour);
    pTime->wMinute = FromBcd(clock.minute);
    pTime->wSecond = FromBcd(clock.second);
    pTime->pad = 0;
}

void GetDate(_tagDATE* pDate) {
    if (!pDate) return;
    sceCdCLOCK clock{};
    sceCdReadClock(&clock);
    pDate->wDay = FromBcd(clock.day);
    // The clock counts months from 1 and kMonths from 0, so BCD 0x12 becomes 11, December.
    pDate->wMonth = FromBcd(clock.month) - 1;
    pDate->wYear = 2000 + FromBcd(clock.year);
}

void GetTimeString(char* pOut) {
    _tagTIME t;
    GetTime(&t);
    std::snprintf(pOut, 32, "%d:%d.%d", t.wHour, t.wMinute, t.wSecond);
}

void GetDateString(char* pOut) {
    _tagDATE d;
    GetDate(&d);
    // A clock month of 0 arrives here as -1, so the index is checked before the table is read.
    const char* pszMonth = d.wMonth >= 0 && d.wMonth < 12 ? kMonths[d.wMonth] : "";
    std::snprintf(pOut, 32, "%d %s %d", d.wDay, pszMonth, d.wYear);
}

void EchoTime() {}
void EchoDate() {}

// At 0.02 seconds a frame, 150 frames are 3 seconds.
float GetGameTime() { return static_cast<float>(CBase::GetGameFrame()) * 0.02f; }

int GetInitialFrameMargin() { return 50; }

namespace {
// The upper limit is the last frame of 99:59: 299999 / 50 is 5999 seconds, with 49 frames left
// over. It also keeps the minutes within a u8.
int ClampFrames(int iFrames) { return iFrames < 0 ? 0 : iFrames > 299999 ? 299999 : iFrames; }
// Two hundredths per frame, except that the last frame of a second shows 99, not 98.
u8 Hundredths(int iFrames) { return static_cast<u8>(iFrames % 50 == 49 ? 99 : 2 * (iFrames % 50)); }
} // namespace

u8 GetPrettyTimeFromUpdateFrames(u8* pMinutes, u8* pSeconds, u8* pHundredths, int iFrames) {
    iFrames = ClampFrames(iFrames);
    *pMinutes = static_cast<u8>(iFrames / 50 / 60);
    *pSeconds = static_cast<u8>(iFrames / 50 % 60);
    *pHundredths = Hundredths(iFrames);
    return *pHundredths;
}

// Has no minutes field; the seconds keep their last two digits, so 5000 frames, which are 100
// seconds, give 0.
u8 GetPrettyCountdownTimeFromUpdateFrames(u8* pSeconds, u8* pHundredths, int iFrames) {
    iFrames = ClampFrames(iFrames);
    *pSeconds = static_cast<u8>(iFrames / 50 % 100);
    *pHundredths = Hundredths(iFrames);
    return *pHundredths;
}

void DrawSprite(int x, int y, int w, int h, Material* pMaterial) {
    if (!pMaterial) return;
    // An installed recorder takes the call in whole pixels and replaces the renderer path
    // entirely.
    if (auto pfn = sysutilseam::Get().pfnAddSprite) return pfn(x, y, x + w, y + h, 127, pMaterial);
    Sprite s{};
    s.material = pMaterial;
    s.colour = {127, 127, 127, 127};
    // The whole image, edge to edge (texels in sixteenths), from the material's first texture.
    u32 uWidth = 0, uHeight = 0;
    // Each link is checked before it is followed. A material without a substance or texture leaves
    // the size at 0, so both corners get the same texel.
    const Substance* pSubstance = pMaterial->numSubstances ? pMaterial->substance[0].get() : nullptr;
    if (const Texture* t = pSubstance && pSubstance->numTextureReferences ? pSubstance->texture[0].texture.get() : nullptr) {
        // TEX0 stores width and height as powers of two in four bits each: a width field of 8
        // means 256 texels, or 4096 in sixteenths.
        uWidth = 1u << ((t->TEX0 >> 26) & 0xF);
        uHeight = 1u << ((t->TEX0 >> 30) & 0xF);
    }
    s.vertex[0].uv = {0, 0};
    s.vertex[1].uv = {static_cast<u16>(16 * uWidth), static_cast<u16>(16 * uHeight)};
    // Positions are in sixteenths of a pixel too, so a coordinate must stay below 2048 to fit an
    // s16.
    s.vertex[0].xyz = {static_cast<s16>(16 * x), static_cast<s16>(16 * y), 0xFFFFFFFFu};
    s.vertex[1].xyz = {static_cast<s16>(16 * (x + w)), static_cast<s16>(16 * (y + h)), 0xFFFFFFFFu};
    addSprite_renderer(&s);
}

// With centres 10 apart, r2 = 6 and r1 = 4, the gap is exactly 4 and counts as touching.
bool BoxIntersects(MAv3 p1, float r1, MAv3 p2, float r2) { return std::fabs((p2 - p1).length() - r2) <= r1; }

bool BoxContains(MAv3 p1, float r1, MAv3 p2, float r2) { return std::fabs((p2 - p1).length() - r2) + r2 <= r1; }

bool BoxIntersects(PHobject* pObject1, float r1, PHobject* pObject2, float r2) {
    return BoxIntersects(*phObjectPosition(&pObject1->head), r1, *phObjectPosition(&pObject2->head), r2);
}

bool BoxContains(PHobject* pObject1, float r1, PHobject* pObject2, float r2) {
    return BoxContains(*phObjectPosition(&pObject1->head), r1, *phObjectPosition(&pObject2->head), r2);
}

void ExtractRenderScaleFromTransform(MAm4& m, MAv3& scale) {
    float afLength[3];
    for (int i = 0; i < 3; ++i) {
        MAv4& col = m[i];
        afLength[i] = std::sqrt(col[0] * col[0] + col[1] * col[1] + col[2] * col[2]);
        // A column of length zero stays as it is, which avoids dividing by zero, and reports a
        // scale of 0. The fourth component of a column is never rescaled.
        if (afLength[i] > 0.0f)
            for (int k = 0; k < 3; ++k) col[k] /= afLength[i];
    }
    scale.Set(afLength[0], afLength[2], afLength[1]);
}

_tagSCRATCHPAD_LOCK g_ScratchPadLock = {0, 0, nullptr};

// Only records the holder: it neither waits nor refuses, and a second call replaces the first. The
// owner text is kept by pointer, so it must outlive the record.
void __DebugLockScratchPad(int iLine, const char* pszOwner) { g_ScratchPadLock = {1, iLine, pszOwner}; }

void __DebugReleaseScratchPad() { g_ScratchPadLock = {0, 0, nullptr}; }

namespace sysutilseam {
// Built on the first call with null hooks and shared by later callers, so an installed hook stays
// until it is reset.
Seams& Get() {
    static Seams s;
    return s;
}
} // namespace sysutilseam
