// TEMPORARY: see ArenaServices.h.
#include "Game/Arena/ArenaServices.h"

#include <cstring>

#include "Game/SaveGameFiles.h"
#include "Mission/HandleApi.h"
#include "System/Heap/Heap.h"
#include "physics/objects/phObject.h"

namespace {

const int g_aFreeToys[9] = {0, 1, 2, 3, 4, 5, 6, 7, 8};
const int g_aPrizeToys[25] = {9, 10, 11, 12, 13, 14, 15, 16, 33, 17, 18, 19, 20,
                              21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32};
constexpr int kHighscoresSize = 1012;
u8 s_HighScores[kHighscoresSize];

} // namespace

int saGetNumFreeToys() { return 9; }
int saGetFreeToy(int i) { return i >= 0 && i < 9 ? g_aFreeToys[i] : 0; }

const int* saGetWhichToyPrizeForMission(unsigned int mission, unsigned int* pCount) {
    static int s_List[2];
    if (mission > 23) {
        if (pCount) *pCount = 0;
        return nullptr;
    }
    if (mission == 0) {
        s_List[0] = g_aPrizeToys[0];
        s_List[1] = g_aPrizeToys[1];
        if (pCount) *pCount = 2;
    } else {
        s_List[0] = g_aPrizeToys[mission + 1];
        if (pCount) *pCount = 1;
    }
    return s_List;
}

namespace {

void Put32(u8* p, u32 v) {
    for (int k = 0; k < 4; ++k) p[k] = static_cast<u8>(v >> (8 * k));
}
u32 Get32(const u8* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<u32>(p[3]) << 24); }
s16 Get16(const u8* p) { return static_cast<s16>(p[0] | (p[1] << 8)); }

char s_DefaultName[8] = "Ulo";

int TimeOrder(u32 a, u32 b) {
    if (a == b) return 0;
    if (b == 0) return 1;
    if (a == 0) return -1;
    return a < b ? 1 : -1;
}
int MostOrder(int a, int b) { return a == b ? 0 : a > b ? 1 : -1; }

// The defaults of a fresh program: zeros but for the vehicle ids.
[[maybe_unused]] bool s_bDefaults = (agResetHighscores(), true);

} // namespace

void agResetHighscores() {
    std::memset(s_HighScores, 0, sizeof s_HighScores);
    static const u32 kBarrel[3] = {1, 2, 0}, kTrack[3] = {1, 0, 2}, kLaps[7] = {0, 2, 1, 0, 1, 2, 0};
    for (unsigned c = 0; c < 3; ++c)
        for (int i = 0; i < 3; ++i) Put32(agHighScoreEntry(AG_BARREL_CHASE, c, i), kBarrel[i]);
    for (unsigned c = 0; c < 7; ++c) {
        for (int i = 0; i < 3; ++i) Put32(agHighScoreEntry(AG_RACE_TRACK, c, i), kTrack[i]);
        Put32(agGetHSraceTrackFastLap(c), kLaps[c]);
    }
    for (unsigned c = 0; c < 5; ++c)
        for (int i = 0; i < 3; ++i) Put32(agHighScoreEntry(AG_AUTO_TEST, c, i), kTrack[i]);
    std::memcpy(s_DefaultName, "Ulo\0\0\0\0", 8);
}

u8* agHighScoreEntry(unsigned gameType, unsigned course, int i) {
    if (i < 0 || i > 2) return nullptr;
    switch (gameType) {
    case AG_BARREL_CHASE: return course < 3 ? s_HighScores + (course * 3 + i) * AG_ENTRY_SIZE : nullptr;
    case AG_RACE_TRACK: return course < 7 ? s_HighScores + 180 + (course * 3 + i) * AG_ENTRY_SIZE : nullptr;
    case AG_AUTO_TEST: return course < 5 ? s_HighScores + 712 + (course * 3 + i) * AG_ENTRY_SIZE : nullptr;
    default: return nullptr;
    }
}

u8* agGetHSraceTrackFastLap(unsigned course) { return course < 7 ? s_HighScores + 600 + course * AG_LAP_SIZE : nullptr; }

int agCompareScores(unsigned gameType, const u8* a, const u8* b) {
    int r = TimeOrder(Get32(a), Get32(b));
    if (r) return r;
    if (gameType == AG_BARREL_CHASE) return MostOrder(static_cast<s8>(a[4]), static_cast<s8>(b[4]));
    r = MostOrder(Get16(a + 4), Get16(b + 4));
    if (r || gameType != AG_AUTO_TEST) return r;
    return MostOrder(-Get16(a + 6), -Get16(b + 6));
}

void agSetHighScoreName(u8* pName, const char* pszText) {
    char name[8] = {};
    for (int i = 0; i < 7 && pszText && pszText[i]; ++i) name[i] = pszText[i];
    std::memcpy(pName, name, 8);
    std::memcpy(s_DefaultName, name, 8);
}

const char* agGetDefaultHighScoreName() { return s_DefaultName; }

ArenaGamesStandIn& agGetArenaGames() {
    static ArenaGamesStandIn s_Games;
    return s_Games;
}

int agGetHighscoresSize() { return kHighscoresSize; }
void agCopyHighscoresToBuffer(u8* pBuffer) { std::memcpy(pBuffer, s_HighScores, kHighscoresSize); }
void agCopyBufferToHighscores(const u8* pBuffer) { std::memcpy(s_HighScores, pBuffer, kHighscoresSize); }
u8* agHighscoreBlock() { return s_HighScores; }

u32* agCourseLock(unsigned gameType, unsigned course) {
    switch (gameType) {
    case AG_BARREL_CHASE: return course < 3 ? &SaveGameFiles.m_aBarrelGameLockStatus[course] : nullptr;
    case AG_AUTO_TEST: return course < 5 ? &SaveGameFiles.m_aAutoTestGameLockStatus[course] : nullptr;
    case AG_RACE_TRACK: return course < 7 ? &SaveGameFiles.m_aTrackGameLockStatus[course] : nullptr;
    default: return nullptr;
    }
}

namespace {

using I = SAStoyModelInstance;
const I kOne[] = {{nullptr, MAv3(0.0f, 0.0f, 0.0f), SA_TMI_STATIC}};
const I kCrate[] = {{nullptr, MAv3(0.0f, 0.4f, 0.0f), 0}};
const I kBarrel[] = {{nullptr, MAv3(0.0f, 0.386f, 0.0f), 0}};
const I kCrateStack[] = {{nullptr, MAv3(0.0f, 0.4f, 0.0f), 0},
                             {nullptr, MAv3(0.03f, 1.2f, -0.07f), 0},
                             {nullptr, MAv3(-0.02f, 2.0f, 0.04f), 0},
                             {nullptr, MAv3(0.0f, 2.8f, -0.02f), 0},
                             {nullptr, MAv3(-0.06f, 3.6f, -0.06f), 0}};
const I kBarrelStack[] = {{nullptr, MAv3(-0.6f, 0.386f, 0.0f), 0}, {nullptr, MAv3(0.0f, 0.386f, 0.0f), 0},
                              {nullptr, MAv3(0.6f, 0.386f, 0.0f), 0},  {nullptr, MAv3(-0.3f, 1.158f, 0.0f), 0},
                              {nullptr, MAv3(0.3f, 1.158f, 0.0f), 0},  {nullptr, MAv3(0.0f, 1.93f, 0.0f), 0}};
const I kVan[] = {{nullptr, MAv3(0.0f, 1.05f, 0.0f), 0}};
const I kBus[] = {{nullptr, MAv3(0.0f, 1.52f, 0.0f), 0}};
const I kCarStack[] = {{nullptr, MAv3(0.0f, 0.48f, 0.0f), 0},
                           {nullptr, MAv3(0.0f, 1.313f, 0.0f), 0x40},
                           {nullptr, MAv3(0.0f, 2.332f, 0.0f), 0x40},
                           {nullptr, MAv3(0.0f, 3.165f, 0.0f), 0x40}};
const I kGate[] = {{nullptr, MAv3(0.0f, 0.0f, 0.0f), 0}};
const I kTrailerPyro[] = {{nullptr, MAv3(0.0f, 1.465f, 0.0f), SA_TMI_STATIC}};
const I kBillboard[] = {{nullptr, MAv3(0.0f, 1.825f, 0.0f), 0x10}, {nullptr, MAv3(0.0f, 4.104f, -1.921f), 0x20}};
const I kTrailer[] = {{nullptr, MAv3(0.0f, 1.476f, 0.0f), SA_TMI_STATIC},
                          {nullptr, MAv3(0.0f, 3.386f, 6.528f), SA_TMI_SLEEPING}};
const I kLauncher[] = {{nullptr, MAv3(0.0f, 0.575f, 0.0f), SA_TMI_LAUNCHER}, {nullptr, MAv3(0.0f, 0.575f, 0.0f), 0x31}};
const I kCarH1[] = {{nullptr, MAv3(0.0f, 0.575f, 0.0f), 0}};
const I kCarH2[] = {{nullptr, MAv3(0.0f, 0.807f, 0.0f), 0}};
const I kCarH3[] = {{nullptr, MAv3(0.0f, 0.622f, 0.0f), 0}};
const I kCarV1[] = {{nullptr, MAv3(0.0f, 2.196f, 0.0f), SA_TMI_ON_END}};
const I kCarV2[] = {{nullptr, MAv3(0.0f, 2.493f, 0.0f), SA_TMI_ON_END}};
const I kCarV3[] = {{nullptr, MAv3(0.0f, 2.036f, 0.0f), SA_TMI_ON_END}};

template <size_t N> SAStoyGroupType Group(const I (&a)[N], u8 extra = 0) {
    return {static_cast<u8>(N), a, 0, 0, extra};
}
const SAStoyGroupType kNone = {0, nullptr, 0, 0, 0};

} // namespace

SAStoyGroupType saToyGroups[SA_ETG__Group_Count] = {
    Group(kOne),         Group(kOne),       Group(kOne),       Group(kCrate),        Group(kBarrel),
    Group(kOne),         Group(kCrateStack), kNone,            Group(kOne),          Group(kOne),
    Group(kOne),         Group(kBarrelStack), Group(kOne),     Group(kOne),          kNone,
    Group(kVan),         Group(kOne),       Group(kOne),       Group(kBus),          Group(kOne, 1),
    Group(kCarStack),    Group(kOne, 1),    Group(kGate),      Group(kTrailerPyro, 1), Group(kOne, 1),
    Group(kOne),         Group(kOne, 1),    Group(kOne, 2),    Group(kOne, 1),       Group(kBillboard),
    Group(kOne, 1),      Group(kTrailer),   Group(kOne, 2),    Group(kLauncher),     Group(kCarH1),
    Group(kCarH2),       Group(kCarH3),     Group(kCarV1),     Group(kCarV2),        Group(kCarV3),
};

IMPLEMENT_CREATECLASS(CArenaPropActor, "CBaseObject", 0)

CArenaPropActor::~CArenaPropActor() {
    // The first body is the prop's, which kills it itself.
    for (unsigned i = 1; i < m_nStaticObjects; ++i)
        if (m_ppStaticObjects[i]) phObjectKill(m_ppStaticObjects[i]);
    HeapFree(m_ppStaticObjects);
    m_ppStaticObjects = nullptr;
    m_nStaticObjects = m_nStaticRoom = 0;
}

bool CArenaPropActor::AllocStaticObject(unsigned n) {
    if (m_ppStaticObjects || n == 0) return false;
    m_ppStaticObjects = static_cast<PHbaseObj**>(HeapAllocate(n * sizeof(PHbaseObj*), 16, __LINE__, "Unspecified"));
    if (!m_ppStaticObjects) return false;
    m_nStaticRoom = n;
    return true;
}

bool CArenaPropActor::AttachGeoObject(PHbaseObj* pObject) {
    if (m_nStaticObjects >= m_nStaticRoom) return false;
    m_ppStaticObjects[m_nStaticObjects++] = pObject;
    return true;
}

CArenaPropActor* saGetArenaPropActor(HOBJECT hObject) {
    _tagHANDLE* h = GetLiveHandle(hObject);
    CCmdTarget* p = h ? h->pClass : nullptr;
    return p && p->IsKindOf(RUNTIME_CLASS(CArenaPropActor)) ? static_cast<CArenaPropActor*>(p) : nullptr;
}
