// 100 characters updated for one game frame, as the mission updates them: 60 walkers on ten
// looped paths and 40 standing about, on flat ground under the physics engine (their ground and
// wall probes are real line casts), with the player's car driving through the crowd at 12 m/s.
// The characters spread their probes (every 4th frame for the calm ones) and their perception
// (every 8th, every frame near the car) by creation number; the second run puts the car among
// them all, where everyone perceives every frame. Time is per frame for all 100, in microseconds.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "Actors/Character.h"
#include "Actors/CharacterWorld.h"
#include "Actors/NPCRand.h"
#include "Game/GameInitialisation.h"
#include "Level/TerrainGrid.h"
#include "Mission/HandleApi.h"
#include "Mission/Mission.h"
#include "Mission/ObjectApi.h"
#include "Mission/PropStreamIn.h"
#include "System/Heap/Heap.h"
#include "System/PhysicsSetup.h"
#include "System/System.h"
#include "grid/GridWriter.h"
#include "mdb/MdbWriter.h"
#include "mps/MpsCharacters.h"
#include "ped/PedFigures.h"

namespace {

bool s_carAmongAll = false;

void Cars(SCharacterCar& player, SCharacterCar& chase) {
    // Up and down the crowd's middle, or standing in the middle of a crowd packed round it.
    const float t = static_cast<float>(CBase::GetGameFrame() % 400) * 0.25f - 50.0f;
    player = s_carAmongAll ? SCharacterCar{1, MAv3(0.0f, 0.0f, 0.0f), MAv3(0.0f, 0.0f, 0.5f), nullptr}
                           : SCharacterCar{1, MAv3(0.5f, 0.0f, t), MAv3(0.0f, 0.0f, 12.5f), nullptr};
    chase = {0, MAv3(0.0f, 0.0f, 0.0f), MAv3(0.0f, 0.0f, 0.0f), nullptr};
}

class Props final : public IPropStreamIn {
public:
    Props(HOBJECT hPath, int skin) : m_hPath(hPath), m_skin(skin) {}
    BOOL ReadPropInt(const char*, int&) override { return 0; }
    BOOL ReadPropEnum(const char*, int&) override { return 0; }
    BOOL ReadPropBool(const char*, unsigned&) override { return 0; }
    BOOL ReadPropString(const char*, int&) override { return 0; }
    BOOL ReadPropFloat(const char*, float&) override { return 0; }
    BOOL ReadPropVector(const char*, MAv3&) override { return 0; }
    BOOL ReadPropVector(const char*, MAv4&) override { return 0; }
    BOOL ReadPropActorRef(const char* n, HOBJECT& h) override {
        if (!m_hPath || std::strcmp(n, "pPath") != 0) return 0;
        h = m_hPath;
        return 1;
    }
    BOOL ReadPropImageItem(const char*, _tagIMAGEITEM&) override { return 0; }
    BOOL ReadPropTextItem(const char* n, _tagTEXTITEM& item) override {
        if (std::strcmp(n, "pSkin") != 0) return 0;
        item.StringID = 0;
        item.iIndex = static_cast<s16>(m_skin);
        return 1;
    }
    BOOL ReadPropInputStreamRef(const char*, int&) override { return 0; }
    BOOL ReadPropAudioClip(const char*, _tagAUDIOCLIP&) override { return 0; }
    BOOL ReadPropInputStream(const char*, IInputStream**) override { return 0; }

private:
    HOBJECT m_hPath;
    int m_skin;
};

HOBJECT Create(const char* pszClass, void* pData = nullptr, u32 uSize = 0) {
    _tagCREATESTRUCT cs{};
    cs.uSize = CREATESTRUCT_SIZE_TAG;
    cs.iGeometry = -1;
    cs.pContext = pData;
    cs.uContext = uSize;
    return g_pSystem->CreateActor(pszClass, &cs);
}

void BM_CharactersPerFrame(benchmark::State& state) {
    HeapInit();
    s_carAmongAll = state.range(0) != 0;
    const std::vector<uint8_t> motions = mdb::WriteMdb(ped::PedMotions());
    auto* db = static_cast<s_ASMotionDatabaseHeader*>(HeapAllocate(static_cast<unsigned>(motions.size()), 16));
    const std::vector<uint8_t> grid = kvgrid::FlatSquare(64.0f);
    char* block = static_cast<char*>(HeapAllocate(static_cast<unsigned>(grid.size()), 16));
    if (!db || !block) {
        state.SkipWithError("no heap");
        return;
    }
    std::memcpy(db, motions.data(), motions.size());
    pedMotionDB = db;
    std::memcpy(block, grid.data(), grid.size());
    TCworldGrid* resolved = nullptr;
    if (tcGridResolve(block, &resolved) != 0 ||
        (g_pSystem->m_GameWorld.m_pTerrainGrid = resolved, g_pSystem->CreatePhysicsEngine(4, 1, false)) != 1) {
        state.SkipWithError("no physics");
        return;
    }
    const SCharacterWorld saved = CharacterWorld();
    CharacterWorld().ReadCars = &Cars;
    CBase::ResetGameFrame();
    npcGetNPCRand().setSeed(27);

    std::vector<std::vector<uint8_t>> paths;
    std::vector<HOBJECT> objects;
    const float spread = s_carAmongAll ? 0.3f : 4.0f;
    for (int p = 0; p < 10; ++p) {
        const float x = (static_cast<float>(p) - 4.5f) * spread * 1.5f;
        paths.push_back(mps::CharacterPathData({{x, 0, -20 * spread / 4}, {x + 2, 0, -20 * spread / 4},
                                                {x + 2, 0, 20 * spread / 4}, {x, 0, 20 * spread / 4}}));
    }
    for (std::vector<uint8_t>& path : paths)
        objects.push_back(Create("CCharacterPath", path.data(), static_cast<u32>(path.size())));
    std::vector<HOBJECT> people;
    for (int i = 0; i < 100; ++i) {
        const HOBJECT h = Create("CCharacter");
        const HOBJECT hPath = i < 60 ? objects[static_cast<size_t>(i % 10)] : nullptr;
        SetObjectPosition(h, MAv3((static_cast<float>(i % 10) - 4.5f) * spread, 0.0f,
                                  (static_cast<float>(i / 10) - 4.5f) * spread));
        Props props(hPath, (i * 7) % 49);
        SendMessage(h, MSG_READPROPERTIES, static_cast<IPropStreamIn*>(&props), 0);
        SendMessage(h, MSG_INITIALUPDATE);
        people.push_back(h);
    }
    for (auto _ : state) {
        CBase::IncreaseGameFrame();
        for (HOBJECT h : people) SendMessage(h, MSG_UPDATE);
    }
    for (HOBJECT h : people) g_pSystem->DeleteObject(h);
    for (HOBJECT h : objects) g_pSystem->DeleteObject(h);
    CMission::GetInstance()->Reset();
    CharacterWorld() = saved;
    pedMotionDB = nullptr;
    g_pSystem->DestroyPhysicsEngine();
    g_pSystem->m_GameWorld.m_pTerrainGrid = nullptr;
    CBase::ResetGameFrame();
}
BENCHMARK(BM_CharactersPerFrame)->Arg(0)->Arg(1)->ArgName("car_among_all")->Unit(benchmark::kMicrosecond);

} // namespace
