// A small world for character tests: the game heap, a handle table and actor records wired into
// the object model, a pedestrian motion database whose moving motions cover 0.05 per update, and
// a scripted world in place of the physics: a floor (with an optional drop beyond a gap edge), an
// optional wall across the way, and the player's and the chase car as plain positions and
// velocities. Characters are made as the mission makes them: created, given their properties,
// placed, initialised.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Actors/AnimatedNPC.h"
#include "Actors/Character.h"
#include "Actors/CharacterPath.h"
#include "Actors/CharacterWorld.h"
#include "Actors/NPCRand.h"
#include "Game/GameInitialisation.h"
#include "Mission/HandleApi.h"
#include "Mission/ObjectApi.h"
#include "Mission/ObjectRecord.h"
#include "Mission/ObjectWorld.h"
#include "Mission/PropStreamIn.h"
#include "System/HandleManager.h"
#include "System/Heap/Heap.h"
#include "mdb/MdbWriter.h"

namespace kvtest {

// The properties a mission gives a character; unset ones are absent from its block.
struct CharacterProps {
    std::optional<int> initialAction = {};
    std::optional<HOBJECT> path = {};
    std::optional<float> turnRate = {}, walkSpeed = {};
    std::optional<int> skin = {};
    std::optional<float> twitchiness = {};
    std::optional<int> flags = {};
};

class FakeProps final : public IPropStreamIn {
public:
    explicit FakeProps(const CharacterProps& p) : m_p(p) {}
    BOOL ReadPropInt(const char* n, int& v) override { return Take(n, "pFlags", m_p.flags, v); }
    BOOL ReadPropEnum(const char* n, int& v) override { return Take(n, "pInitialAction", m_p.initialAction, v); }
    BOOL ReadPropBool(const char*, unsigned&) override { return 0; }
    BOOL ReadPropString(const char*, int&) override { return 0; }
    BOOL ReadPropFloat(const char* n, float& v) override
    {
        return Take(n, "pTurnRate", m_p.turnRate, v) || Take(n, "pWalkSpeed", m_p.walkSpeed, v) ||
               Take(n, "pTwitchiness", m_p.twitchiness, v);
    }
    BOOL ReadPropVector(const char*, MAv3&) override { return 0; }
    BOOL ReadPropVector(const char*, MAv4&) override { return 0; }
    BOOL ReadPropActorRef(const char* n, HOBJECT& v) override { return Take(n, "pPath", m_p.path, v); }
    BOOL ReadPropImageItem(const char*, _tagIMAGEITEM&) override { return 0; }
    BOOL ReadPropTextItem(const char* n, _tagTEXTITEM& v) override
    {
        if (std::strcmp(n, "pSkin") != 0 || !m_p.skin) return 0;
        v.StringID = 0;
        v.iIndex = static_cast<s16>(*m_p.skin);
        return 1;
    }
    BOOL ReadPropInputStreamRef(const char*, int&) override { return 0; }
    BOOL ReadPropAudioClip(const char*, _tagAUDIOCLIP&) override { return 0; }
    BOOL ReadPropInputStream(const char*, IInputStream**) override { return 0; }

private:
    template <class T>
    static BOOL Take(const char* n, const char* want, const std::optional<T>& have, T& v)
    {
        if (std::strcmp(n, want) != 0 || !have) return 0;
        v = *have;
        return 1;
    }
    CharacterProps m_p;
};

// The scripted world. Downward casts meet the floor: height `floorY` (material `floorMaterial`)
// up to x = gapX and `dropY` beyond it. Casts along the ground meet the wall, the plane z = wallZ
// facing -z, when there is one.
struct ScriptedWorld {
    float floorY = 0.0f;
    int floorMaterial = 1;
    MAv3 floorNormal = MAv3(0.0f, 1.0f, 0.0f);
    float gapX = 1e9f;
    float dropY = -100.0f;
    std::optional<float> wallZ;
    int wallMaterial = 2;
    MAv3 wallNormal = MAv3(0.0f, 0.0f, -1.0f);
    OBobject* wallBody = nullptr;
    float wallBodySpeed = 0.0f;
    SCharacterCar player{0, MAv3(0.0f, 0.0f, 0.0f), MAv3(0.0f, 0.0f, 0.0f), nullptr};
    SCharacterCar chase{0, MAv3(0.0f, 0.0f, 0.0f), MAv3(0.0f, 0.0f, 0.0f), nullptr};
    int casts = 0;
    int downCasts = 0;
};

class PedestrianTest : public ::testing::Test {
protected:
    static inline PedestrianTest* s_pCurrent = nullptr;

    void SetUp() override
    {
        HeapInit();
        s_pCurrent = this;
        m_pHandles = new CHandleManager;
        ObjectWorld& w = GetObjectWorld();
        m_savedObjects = w;
        w = ObjectWorld{};
        w.pHandles = m_pHandles;
        w.IsWorldActive = [] { return BOOL(0); };
        w.AllocateActor = []() -> _tagOBJECT* {
            auto* t = s_pCurrent;
            if (t->m_nActors >= kActors) return nullptr;
            _tagOBJECT* r = &t->m_Actors[t->m_nActors++];
            *r = _tagOBJECT{};
            r->matOrientation.setId();
            r->vectPosition = MAv4(0, 0, 0, 1);
            return r;
        };
        w.ReleaseActor = [](_tagOBJECT*) {};
        CBase::ResetGameFrame();
        npcGetNPCRand().setSeed(27);
        CCharacter::explosionFrame = -250;
        CCharacter::pedCounter = 0;
        m_savedWorld = CharacterWorld();
        CharacterWorld() = {&Cast, &Cars, &Speed};
        m_savedMotions = pedMotionDB;
        UseMotions(Motions());
    }

    void TearDown() override
    {
        for (auto it = m_objects.rbegin(); it != m_objects.rend(); ++it) m_pHandles->DeleteObject(*it);
        m_objects.clear();
        for (CClassInfo* c = GetClassList(); c != nullptr; c = c->pNextInfo) c->pObject = nullptr;
        GetObjectWorld() = m_savedObjects;
        delete m_pHandles;
        CharacterWorld() = m_savedWorld;
        pedMotionDB = m_savedMotions;
        CAnimatedNPC::s_pSharedSkinBank = nullptr;
        CCharacter::explosionFrame = -250;
        CBase::ResetGameFrame();
        s_pCurrent = nullptr;
    }

    // 39 motions of 10 frames and one joint; each moves the body 4/80 (0.05) per update.
    static std::vector<uint8_t> Motions(float eightieths = 4.0f)
    {
        std::vector<mdb::Motion> all(39);
        for (mdb::Motion& m : all) {
            m.frames = 10;
            m.bones = 1;
            m.distances.assign(10, eightieths);
            m.keys.assign(10, mdb::Key{});
        }
        return mdb::WriteMdb(all);
    }
    void UseMotions(const std::vector<uint8_t>& bytes)
    {
        void* p = HeapAllocate(static_cast<unsigned>(bytes.size()), 16);
        ASSERT_NE(p, nullptr);
        std::memcpy(p, bytes.data(), bytes.size());
        pedMotionDB = static_cast<s_ASMotionDatabaseHeader*>(p);
    }

    // A path block of the points (and the count claimed, when it differs).
    static std::vector<uint8_t> PathBlock(const std::vector<MAv3>& points, std::optional<int> claimed = {})
    {
        std::vector<uint8_t> b(16 + 16 * points.size(), 0);
        const s32 n = claimed.value_or(static_cast<int>(points.size()));
        std::memcpy(b.data(), &n, 4);
        for (size_t i = 0; i < points.size(); ++i) {
            const float v[4] = {points[i].x(), points[i].y(), points[i].z(), 1.0f};
            std::memcpy(b.data() + 16 + 16 * i, v, 16);
        }
        return b;
    }

    HOBJECT Create(const char* pszClass, std::vector<uint8_t>* pData = nullptr)
    {
        _tagCREATESTRUCT cs{};
        cs.uSize = CREATESTRUCT_SIZE_TAG;
        cs.iGeometry = -1;
        if (pData && !pData->empty()) {
            cs.pContext = pData->data();
            cs.uContext = static_cast<u32>(pData->size());
        }
        HOBJECT h = m_pHandles->CreateActor(pszClass, &cs);
        if (h) m_objects.push_back(h);
        return h;
    }

    HOBJECT Path(const std::vector<MAv3>& points, std::optional<int> claimed = {})
    {
        m_blocks.push_back(PathBlock(points, claimed));
        return Create("CCharacterPath", &m_blocks.back());
    }

    // A character made as the mission makes one, standing at `at` facing +z.
    CCharacter* Make(const CharacterProps& props, MAv3 at = MAv3(0.0f, 0.0f, 0.0f))
    {
        HOBJECT h = Create("CCharacter");
        if (!h) return nullptr;
        SetObjectPosition(h, at);
        FakeProps stream(props);
        SendMessage(h, MSG_READPROPERTIES, static_cast<IPropStreamIn*>(&stream), 0);
        SendMessage(h, MSG_INITIALUPDATE);
        return static_cast<CCharacter*>(__GetClassPointer(h));
    }

    // n game frames: the frame count moves on, then every character named updates.
    void Frames(int n, std::initializer_list<CCharacter*> who)
    {
        for (int f = 0; f < n; ++f) {
            CBase::IncreaseGameFrame();
            for (CCharacter* c : who) SendMessage(c->GetThisObject(), MSG_UPDATE);
        }
    }

    void PlayerCar(MAv3 at, MAv3 velocity = MAv3(0.0f, 0.0f, 0.0f))
    {
        world.player = SCharacterCar{1, at, velocity, nullptr};
    }

    ScriptedWorld world;

    static SCharacterLineHit Cast(OBobject*, const MAv3& start, const MAv3& dir, float length)
    {
        ScriptedWorld& w = s_pCurrent->world;
        ++w.casts;
        SCharacterLineHit none{0, length, MAv3(0.0f, 0.0f, 0.0f), -1, nullptr};
        if (dir.y() < -0.5f) {
            ++w.downCasts;
            const float floor = start.x() > w.gapX ? w.dropY : w.floorY;
            const float d = start.y() - floor;
            if (d < 0.0f) return {1, 0.0f, w.floorNormal, w.floorMaterial, nullptr};
            if (d > length) return none;
            return {1, d, w.floorNormal, w.floorMaterial, nullptr};
        }
        if (!w.wallZ || !(std::fabs(dir.z()) > 1e-6f)) return none;
        const float t = (*w.wallZ - start.z()) / dir.z();
        if (t < 0.0f || t > length) return none;
        return {1, t, w.wallNormal, w.wallMaterial, w.wallBody};
    }
    static void Cars(SCharacterCar& player, SCharacterCar& chase)
    {
        player = s_pCurrent->world.player;
        chase = s_pCurrent->world.chase;
    }
    static float Speed(OBobject* body) { return body ? s_pCurrent->world.wallBodySpeed : 0.0f; }

    static constexpr int kActors = 300;
    CHandleManager* m_pHandles = nullptr;
    int m_nActors = 0;
    _tagOBJECT m_Actors[kActors];
    std::vector<HOBJECT> m_objects;
    std::vector<std::vector<uint8_t>> m_blocks;
    SCharacterWorld m_savedWorld{};
    ObjectWorld m_savedObjects{};
    s_ASMotionDatabaseHeader* m_savedMotions = nullptr;
};

} // namespace kvtest
