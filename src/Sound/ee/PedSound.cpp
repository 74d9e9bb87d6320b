/*
 * Turns an event near a pedestrian into a shout in two stages. The voice first maps the skin to a
 * row and a random number to a column of the film's table, which gives a sample number; a -1 for
 * either the row or the cell means silence. The manager then decides whether that sample may sound
 * now, from a short list that its update() ages. The stages meet only through PedSoundManager::me,
 * so get() must have run before a shout can be heard.
 */
#include "Sound/ee/PedSound.h"

#include <cstring>
#include <strings.h>

#include "Actors/AnimatedNPC.h"
#include "Game/LevelList.h"
#include "Mission/Mission.h"
#include "Mission/PropSeams.h"
#include "Sound/ee/CrashSound.h"
#include "SoundObj/SoundLoader.h"
#include "System/System.h"

PedSoundManager* PedSoundManager::me = nullptr;

namespace {

using Vocals = signed char[CPedSound::GROUPS][CPedSound::CHOICES];
#define KV_NONE {-1, -1, -1, -1, -1, -1, -1, -1}

// Rows are the groups SkinGroup returns, columns the random choice made in CPedSound::Trigger. A
// -1 is a silent choice and a repeated number a likelier one: in Bangkok's first row sample 3
// fills three of the eight columns, sample 1 only one.
const Vocals LondonVocals = {
    {0, -1, 1, 2, -1, 3, 4, 6}, {-1, 5, 3, -1, 0, 6, 7, -1}, KV_NONE, KV_NONE, {8, -1, 9, -1, -1, 10, 11, -1},
    KV_NONE, KV_NONE, KV_NONE, KV_NONE, KV_NONE,
};
const Vocals LouisVocals = {
    {0, 1, 0, 1, 0, 1, 0, 1}, {2, 3, 2, 3, 2, 3, 2, 3}, {4, 5, 4, 5, 4, 5, 4, 5}, {6, 7, 6, 7, 6, 7, 6, 7},
    {8, 9, 8, 9, 8, 9, 8, 9}, {10, 11, 10, 11, 10, 11, 10, 11}, KV_NONE, KV_NONE, KV_NONE, KV_NONE,
};
const Vocals BangkokVocals = {
    {0, 3, 1, 2, 3, 0, 2, 3}, KV_NONE, KV_NONE, KV_NONE, {4, 5, 6, 4, 5, 6, 4, 5},
    KV_NONE, KV_NONE, {7, 8, 7, 8, 7, 8, 7, 8}, KV_NONE, KV_NONE,
};
const Vocals EgyptVocals = {
    {0, 1, 2, 3, -1, 1, -1, -1}, {4, 5, 6, -1, -1, 5, -1, 7}, KV_NONE, KV_NONE, KV_NONE,
    KV_NONE, KV_NONE, {8, 9, 10, -1, 8, 9, 10, -1}, {11, 12, 13, -1, 11, -1, 12, -1}, KV_NONE,
};
const Vocals NoVocals = {KV_NONE, KV_NONE, KV_NONE, KV_NONE, KV_NONE, KV_NONE, KV_NONE, KV_NONE, KV_NONE, KV_NONE};
#undef KV_NONE

constexpr int kChildren = 7;

bool InFlyby() {
    const CMission* pMission = CMission::GetInstance();
    return pMission && pMission->IsFlyBy();
}

} // namespace

// ---- A pedestrian's voice ---------------------------------------------------------------------------------

const signed char (*CPedSound::FilmVocals(int iFilm))[CHOICES] {
    switch (iFilm) {
    case 0: return LondonVocals;
    case 1: return LouisVocals;
    case 2: return BangkokVocals;
    case 4: return EgyptVocals;
    // Film 3 lands here, and so does the -1 the constructor passes when there is no g_pSystem.
    default: return NoVocals;
    }
}

int CPedSound::SkinGroup(int iSkin) {
    switch (iSkin) {
    case A1_MALE: case A2_MALE: case A3_MALE: case A7_MALE: case B1_MALE: case B2_MALE: case B3_MALE:
    case B4_MALE: case E1_MALE: case E2_MALE: case F2_MALE: case F3_MALE: case F5_MALE: case LON1_MALE:
    case LON2_MALE: case LOU4_MALE: case LOU9_MALE: case M1_MALE: case M2_MALE: case M3_MALE: case M4_MALE:
        return 0;
    case E3_MALE: case E4_MALE: case F1_FAT: case LON3_MALE: case LON4_MALE: case LOU3_FAT:
        return 1;
    case LOU1_FAT: return 2;
    case LOU2_FAT: return 3;
    case A4_FEMALE: case A5_FEMALE: case B5_FEMALE: case B6_FEMALE: case B7_FEMALE: case E5_FEMALE:
    case F4_FEMALE: case LOU5_FEMALE: case M5_FEMALE: case M6_FEMALE:
        return 4;
    case LOU6_FAT: return 5;
    case A6_CHILD: case B8_CHILD: case B9_CHILD: case E6_CHILD: case LOU7_CHILD:
        return kChildren;
    case E7_DOG: return 8;
    case LON5_BIRD: case LOU8_BIRD: return 9;
    default: return -1;
    }
}

CPedSound::CPedSound() {
    int iMission = 0;
    const int iFilm = g_pSystem ? g_pSystem->GetFilmAndMissionNum(iMission) : -1;
    std::memcpy(CurrentVocals, FilmVocals(iFilm), sizeof CurrentVocals);
}

// Without a position the old point and velocity stay, but the wait still runs down.
void CPedSound::Update(const MAv3* pPosition) {
    if (pPosition) {
        velocity = *pPosition - position;
        position = *pPosition;
    }
    if (delay > 0) --delay;
}

void CPedSound::Trigger(int iSkin) {
    if (delay > 0 || InFlyby()) return;
    // The remainder is 0 to 11 for a row of eight, so a draw of 100 gives column 4 while 200 gives
    // 8 and ends in silence. That return leaves delay at 0, and the next call may try again.
    const int choice = (GameRand() & 255) % 12;
    if (choice >= CHOICES) return;
    // The division is the float one: pitches from 0.99 to 1.04.
    const float pitch = 1.0f + static_cast<float>((GameRand() & 15) - 4) / 300.0f;
    // Both random draws come before this test, so even a skin without a voice advances the
    // GameRand sequence.
    const int group = SkinGroup(iSkin);
    if (group < 0) return;
    const int sample = CurrentVocals[group][choice];
    if (sample < 0) return;
    if (PedSoundManager::me)
        PedSoundManager::me->Trigger(sample, &position, &velocity, pitch, group == kChildren ? 0.5f : 1.0f);
    // Set even when the manager is absent or turned the shout down; a silent table cell returns
    // earlier and costs no wait.
    delay = kRetriggerDelay;
}

// ---- The level's vocal bank ---------------------------------------------------------------------------

PedSoundManager* PedSoundManager::get() {
    if (!me) me = new PedSoundManager;
    return me;
}

void PedSoundManager::release() {
    delete me;
    me = nullptr;
}

int PedSoundManager::BankForLevel(const char* pszName) {
    if (!pszName) return -1;
    struct Prefix {
        const char* text;
        int bank;
    };
    // Only the prefix counts, in either case: "london_2" matches on its first six letters.
    for (const Prefix& p : {Prefix{"EGYPT", OFFB_EGYPT_PEDS}, Prefix{"LONDON", OFFB_LONDON_PEDS},
                            Prefix{"LOUIS", OFFB_LOUISIANA_PEDS}, Prefix{"BANG", OFFB_BANGKOK_PEDS}})
        if (strncasecmp(pszName, p.text, std::strlen(p.text)) == 0) return p.bank;
    return -1;
}

PedSoundManager::PedSoundManager() {
    reg(this);
    for (PED_SAMPLE_LIST& e : m_list) e = {-1, 0};
    // The bank is chosen once, here, so another level's vocals need release() and then get().
    m_offset = BankForLevel(gs_LevelList.GetLevelName());
    if (m_offset >= 0) {
        m_bank = IDB_PEDVOCALS;
        m_loaded = SoundLoader<BLK_FILE_COMMON>()(m_bank, m_offset);
    }
}

PedSoundManager::~PedSoundManager() {
    if (me == this) me = nullptr;
    if (m_loaded) snd()->bank_clear(m_bank);
}

void PedSoundManager::update() {
    for (PED_SAMPLE_LIST& e : m_list) {
        if (e.delay > 0) --e.delay;
        // Trigger compares samples without looking at delay, so a number left in an expired entry
        // would go on blocking that sample.
        if (e.delay == 0) e.sample = -1;
    }
}

void PedSoundManager::Trigger(int sample, const MAv3* pos, const MAv3* vel, float pitch, float vol) {
    // Tested before the list, so a shout out of earshot takes no entry.
    if (!m_loaded || !snd()->camera_query_audible(pos)) return;
    PED_SAMPLE_LIST* free = nullptr;
    // The scan goes on past a free entry because a later one may already hold this sample.
    for (PED_SAMPLE_LIST& e : m_list) {
        if (e.sample == sample) return;
        if (e.delay == 0) free = &e;
    }
    if (!free) return;
    *free = {static_cast<signed char>(sample), static_cast<unsigned char>(SAME_SAMPLE_FRAMES)};
    // The shout stays where it began: the pedestrian may be gone before it ends.
    new PointSound(m_bank, sample, *pos, *vel, pitch, vol, false);
}
