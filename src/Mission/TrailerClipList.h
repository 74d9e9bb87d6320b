// Career trailer clip lists: each film's trailer has a fixed number of slots, each filled by one of
// a few candidate clips drawn at random when a career starts. The choice is stored in the career
// record (CareerTrailerClips, stored order London, Louisiana, Egypt, Switzerland, Bangkok, Monaco).
// The draw uses a private linear congruential generator so a seeded draw always gives one record.
#pragma once

#include "System/SystemUtilities.h"
#include "system/Types.h"

enum TRAILER_SLOT_COUNT {
    LONDON_SLOTS = 6,
    LOUISIANA_SLOTS = 5,
    BANGKOK_SLOTS = 4,
    SWITZERLAND_SLOTS = 4,
    EGYPT_SLOTS = 5,
    MONACO_SLOTS = 4,
    MAX_TRAILER_SLOTS = 10,
};

struct CareerTrailerClips {
    int LondonClips[LONDON_SLOTS];
    int LouisianaClips[LOUISIANA_SLOTS];
    int EgyptClips[EGYPT_SLOTS];
    int SwitzerlandClips[SWITZERLAND_SLOTS];
    int BangkokClips[BANGKOK_SLOTS];
    int MonacoClips[MONACO_SLOTS];
};
static_assert(sizeof(CareerTrailerClips) == 112);

// Slot count of a film; -1 for anything that is not one of the six city films.
int GetMovieSlotCount(eFilms eFilm);
// Candidate list of a slot (slot from 0), ended by -1; 0 for a film above 5 or a slot out of range.
const int* GetClipList(eFilms eFilm, int slot);
int GetClipCount(const int* pList);
// The film's part of the record; 0 for a film outside 0-5.
int* GetCareerMovieSlots(CareerTrailerClips& clips, eFilms eFilm);
void GenerateMovieClipList(int* pOut, eFilms eFilm);
void GenerateCareerClipList(CareerTrailerClips& clips);
bool IsClipInCareer(CareerTrailerClips& clips, eFilms eFilm, int clip);
// -1 when the slot is below 0 or not below the film's slot count.
int GetFilmClip(CareerTrailerClips& clips, eFilms eFilm, int slot);

// Seeds from the processor's cycle counter.
void localSeed();
int localRand();
// Tests seed the draw.
void SetTrailerClipSeed(u32 seed);
u32 GetTrailerClipSeed();
