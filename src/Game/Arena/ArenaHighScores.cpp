/*
 * Stores the best runs of every arena course, ranks new ones and moves all of it to and from one
 * byte block. The scores lie in plain arrays; the table objects only point into them and add the
 * compare and validate rules, so a load into the arrays shows at once through the tables. Defaults
 * are set during static initialisation, and a later load overwrites them. Saving, loading and
 * sizing share a single walk, which keeps the three in step.
 */
#include "Game/Arena/ArenaHighScores.h"

#include <cstring>

SBarrelChaseScore g_aBarrelChaseScoreTable[AG_BARREL_CHASE_COURSES][3];
SRaceTrackScore g_aRaceTrackScoreTable[AG_RACE_TRACK_COURSES][3];
SRaceTrackLap raceTrackFastestLap[AG_RACE_TRACK_COURSES];
SAutoTestScore g_aAutoTestScoreTable[AG_AUTO_TEST_COURSES][3];

namespace {

SHighScoreName l_defaultHighScoreName = {{'U', 'l', 'o', 0, 0, 0, 0, 0}};

// Row i must point at course i's entries, since the lookups below index by course. The table type
// has no default constructor, so raising the course count without adding a row does not compile.
CBarrelChaseHighScores l_barrelChaseHighScoreTable[AG_BARREL_CHASE_COURSES] = {
    {g_aBarrelChaseScoreTable[0], barrelChaseScoreCompare, barrelChaseScoreValidate},
    {g_aBarrelChaseScoreTable[1], barrelChaseScoreCompare, barrelChaseScoreValidate},
    {g_aBarrelChaseScoreTable[2], barrelChaseScoreCompare, barrelChaseScoreValidate},
};
CRaceTrackHighScores l_raceTrackHighScoreTable[AG_RACE_TRACK_COURSES] = {
    {g_aRaceTrackScoreTable[0], raceTrackScoreCompare, raceTrackScoreValidate},
    {g_aRaceTrackScoreTable[1], raceTrackScoreCompare, raceTrackScoreValidate},
    {g_aRaceTrackScoreTable[2], raceTrackScoreCompare, raceTrackScoreValidate},
    {g_aRaceTrackScoreTable[3], raceTrackScoreCompare, raceTrackScoreValidate},
    {g_aRaceTrackScoreTable[4], raceTrackScoreCompare, raceTrackScoreValidate},
    {g_aRaceTrackScoreTable[5], raceTrackScoreCompare, raceTrackScoreValidate},
    {g_aRaceTrackScoreTable[6], raceTrackScoreCompare, raceTrackScoreValidate},
};
CAutoTestHighScores l_autoTestHighScoreTable[AG_AUTO_TEST_COURSES] = {
    {g_aAutoTestScoreTable[0], autoTestScoreCompare, autoTestScoreValidate},
    {g_aAutoTestScoreTable[1], autoTestScoreCompare, autoTestScoreValidate},
    {g_aAutoTestScoreTable[2], autoTestScoreCompare, autoTestScoreValidate},
    {g_aAutoTestScoreTable[3], autoTestScoreCompare, autoTestScoreValidate},
    {g_aAutoTestScoreTable[4], autoTestScoreCompare, autoTestScoreValidate},
};

// Gives 1 when a comes first. Equality is tested before the zeros, so two runs without a time tie;
// after that a zero loses to any time. 2500 against 3000 gives 1, and 0 against 3000 gives -1.
int isFirstFastestTime(u32 a, u32 b) {
    if (a == b) return 0;
    if (b == 0) return 1;
    if (a == 0) return -1;
    return a < b ? 1 : -1;
}
int isFirstMost(int a, int b) { return a == b ? 0 : a > b ? 1 : -1; }

// The block is little-endian whatever the host: every field is put and got byte by byte.
class CSwap {
public:
    // The cursor stays at the block's start and m_iBytes is the offset from it. In count mode the
    // cursor is never read through, so it may be null.
    CSwap(u8* pCursor, ESwapDataMode mode) : m_pCursor(pCursor), m_Mode(mode) {}

    void U32(u32& v) {
        if (m_Mode == ESwapDataMode_save)
            for (int k = 0; k < 4; ++k) m_pCursor[m_iBytes + k] = static_cast<u8>(v >> (8 * k));
        else if (m_Mode == ESwapDataMode_load)
            v = m_pCursor[m_iBytes] | (m_pCursor[m_iBytes + 1] << 8) | (m_pCursor[m_iBytes + 2] << 16) |
                (static_cast<u32>(m_pCursor[m_iBytes + 3]) << 24);
        // The offset advances in every mode, which is how count mode measures the block.
        m_iBytes += 4;
    }
    void S16(s16& v) {
        // The bits go through u16 so that negative values split cleanly: -2 is stored as FE FF.
        u16 u = static_cast<u16>(v);
        if (m_Mode == ESwapDataMode_save) {
            m_pCursor[m_iBytes] = static_cast<u8>(u);
            m_pCursor[m_iBytes + 1] = static_cast<u8>(u >> 8);
        } else if (m_Mode == ESwapDataMode_load) {
            v = static_cast<s16>(m_pCursor[m_iBytes] | (m_pCursor[m_iBytes + 1] << 8));
        }
        m_iBytes += 2;
    }
    void Bytes(void* p, int n) {
        if (m_Mode == ESwapDataMode_save) std::memcpy(m_pCursor + m_iBytes, p, n);
        else if (m_Mode == ESwapDataMode_load) std::memcpy(p, m_pCursor + m_iBytes, n);
        m_iBytes += n;
    }
    void Player(SScorePlayerInfo& p) {
        U32(p.vehicleId);
        Bytes(p.name.szName, 8);
        // A name from the card without its NUL would make every later use of it read on past it.
        if (m_Mode == ESwapDataMode_load) p.name.szName[7] = 0;
    }
    // The overloads let swapData pick the layout from the type of the entry's rank. This one takes
    // 4 + 1 + 3 bytes, and the reserved bytes travel too, so the size stays at 8.
    void Rank(SBarrelChaseScoreRank& r) {
        U32(r.raceTime);
        Bytes(&r.tokensHit, 1);
        Bytes(r.reserved, 3);
    }
    void Rank(SRaceTrackScoreRank& r) {
        U32(r.raceTime);
        S16(r.gatesPassed);
        Bytes(r.reserved, 2);
    }
    void Rank(SAutoTestScoreRank& r) {
        U32(r.raceTime);
        S16(r.gatesPassed);
        S16(r.penaltiesAwarded);
    }
    void Rank(SRaceTrackLapRank& r) { U32(r.lapTime); }
    template <class Score>
    void swapData(Score& s) {
        Player(s.player);
        Rank(s.rank);
    }
    int Bytes() const { return m_iBytes; }

private:
    u8* m_pCursor;
    ESwapDataMode m_Mode;
    int m_iBytes = 0;
};

// The comma expression exists for its call: initialising this constant fills the tables with their
// defaults, with no call needed from elsewhere.
[[maybe_unused]] const bool s_bDefaults = (agSetDefaultHighscores(), true);

} // namespace

CBarrelChaseHighScores* agGetHSbarrelChase(unsigned i) {
    // The index is unsigned, so a negative number passed in becomes a huge one and gives null as
    // well.
    return i < AG_BARREL_CHASE_COURSES ? &l_barrelChaseHighScoreTable[i] : nullptr;
}
CRaceTrackHighScores* agGetHSraceTrack(unsigned i) { return i < AG_RACE_TRACK_COURSES ? &l_raceTrackHighScoreTable[i] : nullptr; }
CAutoTestHighScores* agGetHSautoTest(unsigned i) { return i < AG_AUTO_TEST_COURSES ? &l_autoTestHighScoreTable[i] : nullptr; }
SRaceTrackLap* agGetHSraceTrackFastLap(unsigned i) { return i < AG_RACE_TRACK_COURSES ? &raceTrackFastestLap[i] : nullptr; }

int barrelChaseScoreCompare(const SBarrelChaseScoreRank& a, const SBarrelChaseScoreRank& b) {
    const int r = isFirstFastestTime(a.raceTime, b.raceTime);
    // Tokens count only when the times tie, which includes two failed runs: both have time 0, and
    // 5 tokens rank before 3.
    return r ? r : isFirstMost(a.tokensHit, b.tokensHit);
}

int raceTrackScoreCompare(const SRaceTrackScoreRank& a, const SRaceTrackScoreRank& b) {
    const int r = isFirstFastestTime(a.raceTime, b.raceTime);
    return r ? r : isFirstMost(a.gatesPassed, b.gatesPassed);
}

int autoTestScoreCompare(const SAutoTestScoreRank& a, const SAutoTestScoreRank& b) {
    int r = isFirstFastestTime(a.raceTime, b.raceTime);
    if (!r) r = isFirstMost(a.gatesPassed, b.gatesPassed);
    return r ? r : isFirstMost(b.penaltiesAwarded, a.penaltiesAwarded); // fewer penalties first
}

// An entry is filled once it has a token, whatever its time, so a failed run with some tokens
// still counts while the zeroed defaults do not.
bool barrelChaseScoreValidate(const SBarrelChaseScoreRank& r) { return r.tokensHit != 0; }
bool raceTrackScoreValidate(const SRaceTrackScoreRank& r) { return r.gatesPassed != 0; }
bool autoTestScoreValidate(const SAutoTestScoreRank& r) { return r.gatesPassed != 0; }

void agSetHighScoreName(SHighScoreName* pEntry, const char* pszText) {
    // The name is built apart and zero-filled, so at most 7 characters leave the NUL in place and
    // the text may even be the entry's own name. A null text gives an empty name; a null entry
    // still changes the offered one.
    SHighScoreName name = {};
    for (int i = 0; i < 7 && pszText && pszText[i]; ++i) name.szName[i] = pszText[i];
    if (pEntry) *pEntry = name;
    l_defaultHighScoreName = name;
}

// Points at the live name, so what it shows changes with the next agSetHighScoreName or
// agSetDefaultHighscores.
const SHighScoreName* agGetDefaultHighScoreName() { return &l_defaultHighScoreName; }

void agSetDefaultHighscores() {
    static const u32 kBarrel[3] = {1, 2, 0}, kOthers[3] = {1, 0, 2}, kLaps[AG_RACE_TRACK_COURSES] = {0, 2, 1, 0, 1, 2, 0};
    std::memset(static_cast<void*>(g_aBarrelChaseScoreTable), 0, sizeof g_aBarrelChaseScoreTable);
    std::memset(static_cast<void*>(g_aRaceTrackScoreTable), 0, sizeof g_aRaceTrackScoreTable);
    std::memset(static_cast<void*>(raceTrackFastestLap), 0, sizeof raceTrackFastestLap);
    std::memset(static_cast<void*>(g_aAutoTestScoreTable), 0, sizeof g_aAutoTestScoreTable);
    // Only the vehicle ids differ from zero. With time and count at 0, an entry ranks behind any
    // run that has a time or at least one token or gate.
    for (int i = 0; i < 3; ++i) {
        for (auto& table : g_aBarrelChaseScoreTable) table[i].player.vehicleId = kBarrel[i];
        for (auto& table : g_aRaceTrackScoreTable) table[i].player.vehicleId = kOthers[i];
        for (auto& table : g_aAutoTestScoreTable) table[i].player.vehicleId = kOthers[i];
    }
    for (int c = 0; c < AG_RACE_TRACK_COURSES; ++c) raceTrackFastestLap[c].player.vehicleId = kLaps[c];
    l_defaultHighScoreName = {{'U', 'l', 'o', 0, 0, 0, 0, 0}};
}

// The order of these loops is the block's format, so changing it would misread blocks saved
// before. An entry is 12 bytes of player and 8 of rank, a fastest lap 12 + 4: 9 * 20 + 21 * 20 + 7
// * 16 + 15 * 20 = 1012.
int highscoreBufferOperation(void* pBuffer, ESwapDataMode mode) {
    // A null buffer turns any mode into counting, so the size is still returned and the tables
    // stay untouched.
    CSwap swap(static_cast<u8*>(pBuffer), pBuffer ? mode : ESwapDataMode_count);
    for (auto& table : g_aBarrelChaseScoreTable)
        for (SBarrelChaseScore& s : table) swap.swapData(s);
    for (auto& table : g_aRaceTrackScoreTable)
        for (SRaceTrackScore& s : table) swap.swapData(s);
    for (SRaceTrackLap& s : raceTrackFastestLap) swap.swapData(s);
    for (auto& table : g_aAutoTestScoreTable)
        for (SAutoTestScore& s : table) swap.swapData(s);
    return swap.Bytes();
}

int agGetHighscoresSize() { return highscoreBufferOperation(nullptr, ESwapDataMode_count); }
int agCopyHighscoresToBuffer(void* pBuffer) { return highscoreBufferOperation(pBuffer, ESwapDataMode_save); }
int agCopyBufferToHighscores(const void* pBuffer) {
    // The cast is needed because the shared walk takes a writable buffer; in load mode it only
    // reads from it.
    return highscoreBufferOperation(const_cast<void*>(pBuffer), ESwapDataMode_load);
}
