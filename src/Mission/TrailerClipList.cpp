/*
 * Draws one clip for each trailer slot of a film from fixed candidate lists and answers questions
 * about the result. GenerateCareerClipList seeds the generator, then has GenerateMovieClipList
 * fill each film's part of the record through GetCareerMovieSlots. All draws advance one shared
 * seed, so the order of films and slots decides which random number each slot gets. Lookups take
 * the film together with the clip, because the same clip numbers recur in different films.
 */
#include "Mission/TrailerClipList.h"

#include <cstring>

#include "hw/clock.h"

namespace {

u32 gs_RandSeed = 0;

// Within a film no number appears in two slots, so a draw cannot give the same clip twice. The -1
// ends a list and can never be a clip.
const int gs_LondonSlot1[] = {1, 8, -1};
const int gs_LondonSlot2[] = {2, 4, -1};
const int gs_LondonSlot3[] = {1024, 16, -1};
const int gs_LondonSlot4[] = {4096, 256, -1};
const int gs_LondonSlot5[] = {64, 32, -1};
const int gs_LondonSlot6[] = {2048, 8192, -1};
const int gs_LouisianaSlot1[] = {512, -1};
const int gs_LouisianaSlot2[] = {64, 16, -1};
const int gs_LouisianaSlot3[] = {1, -1};
const int gs_LouisianaSlot4[] = {2, 8, 32, -1};
const int gs_LouisianaSlot5[] = {4, 128, 256, -1};
const int gs_BangkokSlot1[] = {1, 2, -1};
const int gs_BangkokSlot2[] = {64, 128, -1};
const int gs_BangkokSlot3[] = {8, 16, -1};
const int gs_BangkokSlot4[] = {4, 32, -1};
const int gs_SwitzerlandSlot1[] = {4, 64, -1};
const int gs_SwitzerlandSlot2[] = {1, 16, 128, -1};
const int gs_SwitzerlandSlot3[] = {8, 512, -1};
const int gs_SwitzerlandSlot4[] = {32, 1024, 2048, -1};
const int gs_EgyptSlot1[] = {4, 32, -1};
const int gs_EgyptSlot2[] = {1, 256, -1};
const int gs_EgyptSlot3[] = {2, 128, -1};
const int gs_EgyptSlot4[] = {16, 512, -1};
const int gs_EgyptSlot5[] = {8, 64, -1};
const int gs_MonacoSlot1[] = {2, 4, -1};
const int gs_MonacoSlot2[] = {1, 32, -1};
const int gs_MonacoSlot3[] = {8, -1};
const int gs_MonacoSlot4[] = {16, -1};

// Rows are indexed by the film's value, so their order must follow eFilms, and each row needs as
// many lists as GetMovieSlotCount reports. Null fills the columns past that count.
const int* const kLists[6][6] = {
    {gs_LondonSlot1, gs_LondonSlot2, gs_LondonSlot3, gs_LondonSlot4, gs_LondonSlot5, gs_LondonSlot6},
    {gs_LouisianaSlot1, gs_LouisianaSlot2, gs_LouisianaSlot3, gs_LouisianaSlot4, gs_LouisianaSlot5, nullptr},
    {gs_BangkokSlot1, gs_BangkokSlot2, gs_BangkokSlot3, gs_BangkokSlot4, nullptr, nullptr},
    {gs_SwitzerlandSlot1, gs_SwitzerlandSlot2, gs_SwitzerlandSlot3, gs_SwitzerlandSlot4, nullptr, nullptr},
    {gs_EgyptSlot1, gs_EgyptSlot2, gs_EgyptSlot3, gs_EgyptSlot4, gs_EgyptSlot5, nullptr},
    {gs_MonacoSlot1, gs_MonacoSlot2, gs_MonacoSlot3, gs_MonacoSlot4, nullptr, nullptr},
};

} // namespace

int GetMovieSlotCount(eFilms eFilm) {
    switch (eFilm) {
    case LONDON_FILM: return LONDON_SLOTS;
    case LOUISIANA_FILM: return LOUISIANA_SLOTS;
    case BANGKOK_FILM: return BANGKOK_SLOTS;
    case SWITZ_FILM: return SWITZERLAND_SLOTS;
    case EGYPT_FILM: return EGYPT_SLOTS;
    case MONACO_FILM: return MONACO_SLOTS;
    default: return -1;
    }
}

const int* GetClipList(eFilms eFilm, int slot) {
    int n = GetMovieSlotCount(eFilm);
    // The film is checked through its count before it is used as an index; an unknown film gives
    // -1 and never reaches the table.
    if (n < 0 || slot < 0 || slot >= n) return nullptr;
    return kLists[eFilm][slot];
}

int GetClipCount(const int* pList) {
    int n = 0;
    // A null list counts as empty; {2, 8, 32, -1} counts 3.
    if (pList)
        while (pList[n] != -1) ++n;
    return n;
}

// The result points into the caller's record, so writing through it changes the career. The switch
// is needed because the record stores films in a different order from kLists.
int* GetCareerMovieSlots(CareerTrailerClips& clips, eFilms eFilm) {
    switch (eFilm) {
    case LONDON_FILM: return clips.LondonClips;
    case LOUISIANA_FILM: return clips.LouisianaClips;
    case BANGKOK_FILM: return clips.BangkokClips;
    case SWITZ_FILM: return clips.SwitzerlandClips;
    case EGYPT_FILM: return clips.EgyptClips;
    case MONACO_FILM: return clips.MonacoClips;
    default: return nullptr;
    }
}

void localSeed() { gs_RandSeed = static_cast<u32>(hw::CycleCount()); }

int localRand() {
    gs_RandSeed = gs_RandSeed * 1664525u + 1013904223u;
    // The low 23 bits become the mantissa of a float from 1 up to but not including 2. Subtracting
    // 1 and scaling by 511 gives whole numbers from 0 to 510. From seed 0 the first step leaves
    // 7271263 in those bits, about 0.8668 of the range, and returns 442.
    u32 bits = 0x3F800000u | (gs_RandSeed & 0x007FFFFFu);
    float f;
    std::memcpy(&f, &bits, sizeof f);
    float r = (f - 1.0f) * 511.0f;
    if (r < 0.0f) r = -r;
    return static_cast<int>(r);
}

// To repeat a draw, set the seed and call GenerateMovieClipList directly; GenerateCareerClipList
// replaces the seed with the cycle counter.
void SetTrailerClipSeed(u32 seed) { gs_RandSeed = seed; }
u32 GetTrailerClipSeed() { return gs_RandSeed; }

void GenerateMovieClipList(int* pOut, eFilms eFilm) {
    int n = GetMovieSlotCount(eFilm);
    if (!pOut || n < 0) return;
    for (int i = 0; i < n; ++i) {
        const int* pList = GetClipList(eFilm, i);
        int count = GetClipCount(pList);
        // The remainder picks the candidate: 442 takes index 0 of two or index 1 of three. A list
        // with one clip still uses up a draw, while an empty one would leave pOut[i] unchanged.
        if (count >= 1) pOut[i] = pList[localRand() % count];
    }
}

void GenerateCareerClipList(CareerTrailerClips& clips) {
    localSeed();
    // This order hands out the 28 draws, so changing it gives films different clips for the same
    // starting seed.
    static const eFilms kOrder[] = {BANGKOK_FILM, EGYPT_FILM, LONDON_FILM, SWITZ_FILM, LOUISIANA_FILM, MONACO_FILM};
    for (eFilms f : kOrder) GenerateMovieClipList(GetCareerMovieSlots(clips, f), f);
}

bool IsClipInCareer(CareerTrailerClips& clips, eFilms eFilm, int clip) {
    const int* pSlots = GetCareerMovieSlots(clips, eFilm);
    // The null test also covers unknown films, whose slot count would be -1.
    if (!pSlots) return false;
    for (int i = 0; i < GetMovieSlotCount(eFilm); ++i)
        if (pSlots[i] == clip) return true;
    return false;
}

int GetFilmClip(CareerTrailerClips& clips, eFilms eFilm, int slot) {
    const int* pSlots = GetCareerMovieSlots(clips, eFilm);
    // The -1 cannot be mistaken for a clip, since the lists use it as their end mark.
    if (!pSlots || slot < 0 || slot >= GetMovieSlotCount(eFilm)) return -1;
    return pSlots[slot];
}
