#include "Game/Arena/ArenaSoundbank.h"

#include "Sound/ee/SoundTypes.h"
#include "SoundObj/SoundLoader.h"

CArenaSoundbank* g_pArenaSoundbank = nullptr;
CArenaSoundbankFx* g_pArenaSoundbankFx = nullptr;

namespace {
// The commentator block's arena banks and the driver slots they share with the non-player cars
// (the arena's toy cars use no car banks of their own).
constexpr int kFirstCommentatorBank = 13;
constexpr int kFirstCommentatorSlot = 2;
constexpr int kCommentatorBanks = 3;
} // namespace

const SCommentatorSample g_aCommentatorSample[CArenaSoundbank::EACS__Final] = {
    // Exclamations, impacts and rolls: slot 2, the sample of the same number.
    {2, 0},  {2, 1},  {2, 2},  {2, 3},  {2, 4},  {2, 5},  {2, 6},  {2, 7},  {2, 8},  {2, 9},  {2, 10}, {2, 11},
    {2, 12}, {2, 13}, {2, 14}, {2, 15}, {2, 16}, {2, 17}, {2, 18}, {2, 19}, {2, 20}, {2, 21}, {2, 22}, {2, 23},
    // Pyros, loops, hoops 1 to 3; hoop 4.
    {3, 0}, {3, 1}, {3, 2}, {3, 3}, {3, 4}, {3, 5}, {3, 6}, {3, 7}, {3, 8}, {3, 9}, {4, 21},
    // Parts off, door off, wheel off.
    {3, 10}, {3, 11}, {3, 12}, {3, 14},
    // Roof landings, spins 1 to 4; spin 5.
    {3, 15}, {3, 16}, {3, 17}, {3, 18}, {3, 19}, {3, 20}, {3, 21}, {3, 22}, {3, 23}, {3, 13},
    // Car launcher, accelerate 1; accelerate 2.
    {4, 0}, {4, 1}, {4, 2}, {4, 22},
    // Ramps and good landings.
    {4, 3}, {4, 4}, {4, 5}, {4, 6}, {4, 7}, {4, 8}, {4, 9}, {4, 10}, {4, 11}, {4, 12}, {4, 13}, {4, 14}, {4, 15},
    {4, 16}, {4, 17}, {4, 18}, {4, 19}, {4, 20},
};

CArenaSoundbank::CArenaSoundbank() {
    SoundLoader<BLK_FILE_COMMENTATOR> load;
    for (int i = 0; i < kCommentatorBanks; ++i) load(kFirstCommentatorSlot + i, kFirstCommentatorBank + i);
}

CArenaSoundbank::~CArenaSoundbank() {
    SoundHack hold;
    for (int i = 0; i < kCommentatorBanks; ++i) hold.snd()->bank_clear(kFirstCommentatorSlot + i);
}

const SCommentatorSample* CArenaSoundbank::GetCommentatorSample(EACScommentatorSample e) {
    return e >= 0 && e < EACS__Final ? &g_aCommentatorSample[e] : nullptr;
}

CArenaSoundbankFx::~CArenaSoundbankFx() {
    if (m_bCreated) release();
}

void CArenaSoundbankFx::init() {
    if (m_bCreated || !SoundObjBase::snd()) return; // no driver: a silent arena (see ArenaSingletons)
    SoundLoader<BLK_FILE_COMMON> load;
    load(IDB_ARENACONSTRUCTOR, OFFB_ARENA_FX);
    m_bCreated = true;
}

void CArenaSoundbankFx::release() {
    if (!m_bCreated) return;
    SoundHack hold;
    hold.snd()->bank_clear(IDB_ARENACONSTRUCTOR);
    m_bCreated = false;
}
