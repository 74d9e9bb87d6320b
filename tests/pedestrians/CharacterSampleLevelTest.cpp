// The characters of the sample disc's second London stunt (data/missions/London/stunt2.txt),
// made by the real mission on the sample level over the real physics engine: each wears its skin
// from the stunt's own skin bank and stands or walks as its line says; the player's car driven at
// them makes the man in its way jump clear, run, stroll and stand again, the same way on every run;
// an explosion alerts the idle ones; a walker led over the edge of the ramp into the pit falls and
// stands again on its floor.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "vehicles/CarDriveFixture.h"

#include "Actors/Character.h"
#include "Actors/NPCRand.h"
#include "Game/GameInitialisation.h"
#include "Mission/ObjectApi.h"
#include "PedestrianFixture.h"
#include "mps/MpsCharacters.h"
#include "mps/MpsText.h"
#include "ped/PedFigures.h"

namespace kvtest {
namespace {

// The instances of the stunt's characters: two walkers, two men standing, the pigeon.
constexpr int kFirstCharacter = 11, kCharacters = 5;
constexpr int kManInTheWay = 13;

struct Outcome {
    std::vector<std::vector<e_AIState>> states; // per character, each state it entered in turn
    std::vector<float> track;                   // every character's x, y, z, frame by frame
};

class CharacterSampleLevel : public CarDrive {
protected:
    void SetUp() override
    {
        CarDrive::SetUp();
        m_savedMotions = pedMotionDB;
        const std::vector<uint8_t> motions = mdb::WriteMdb(ped::PedMotions());
        m_motions.assign(motions.begin(), motions.end());
        pedMotionDB = reinterpret_cast<s_ASMotionDatabaseHeader*>(m_motions.data());
        std::ifstream in(std::string(KV_SOURCE_DIR) + "/data/missions/London/stunt2.txt");
        std::stringstream text;
        text << in.rdbuf();
        SampleLevel(van::Write(van::CanonicalCar()), {{"stunts\\London\\stunt2.mps", mps::Write(mps::ParseText(text.str()))}});
    }
    void TearDown() override
    {
        for (HOBJECT h : m_extra) g_pSystem->DeleteObject(h);
        CMission::GetInstance()->Unload();
        gs_pPlayerCar = nullptr;
        pedMotionDB = m_savedMotions;
        CCharacter::explosionFrame = -250;
        CarDrive::TearDown();
    }

    CMission* Load()
    {
        CMission* m = CMission::GetInstance();
        m->Unload();
        CBase::ResetGameFrame();
        npcGetNPCRand().setSeed(0);
        CCharacter::pedCounter = 0;
        CCharacter::explosionFrame = -250;
        EXPECT_TRUE(m->LoadMission("London\\stunt2.mps"));
        for (int n = 0; n < 1000 && !m->HasLoaded() && m->IsValid(); ++n) g_pSystem->UpdateASyncOperation();
        EXPECT_TRUE(m->HasLoaded()) << m->GetLoadRefusal();
        m->Initialize(1);
        m->Begin();
        gs_pPlayerCar = static_cast<Car*>(__GetClassPointer(m->ResolveInstance(0)));
        return m;
    }

    static CCharacter* Character(CMission* m, int instance)
    {
        return dynamic_cast<CCharacter*>(__GetClassPointer(m->ResolveInstance(instance)));
    }

    // `frames` game frames as play runs them: the physics step, the player's car, the characters.
    // While `drive` holds, the player's car is pushed up the flat at 9 m/s until it reaches z 27.
    Outcome Play(CMission* m, int frames, bool drive)
    {
        Outcome r;
        r.states.resize(kCharacters);
        std::vector<CCharacter*> who;
        for (int i = 0; i < kCharacters; ++i) {
            who.push_back(Character(m, kFirstCharacter + i));
            r.states[static_cast<size_t>(i)].push_back(who.back()->currentState);
        }
        Car* car = gs_pPlayerCar;
        // Out of its parked start, as the pads' first touch takes it.
        if (drive && car) SendMessage(car->GetThisObject(), 386);
        for (int f = 0; f < frames; ++f) {
            if (drive && car && car->body && At(*car).z() < 27.0f) {
                MAv3 v(0.0f, 0.0f, 9.0f);
                phObjectVelocitySet(car->body, &v);
            }
            phEngineRun(g_pPhysicsEngine, 0.02f);
            CBase::IncreaseGameFrame();
            if (car) SendMessage(car->GetThisObject(), MSG_UPDATE);
            for (int i = 0; i < kCharacters; ++i) {
                SendMessage(who[static_cast<size_t>(i)]->GetThisObject(), MSG_UPDATE);
                std::vector<e_AIState>& s = r.states[static_cast<size_t>(i)];
                if (who[static_cast<size_t>(i)]->currentState != s.back()) s.push_back(who[static_cast<size_t>(i)]->currentState);
                const MAv3 p = who[static_cast<size_t>(i)]->animation.current_position;
                r.track.insert(r.track.end(), {p.x(), p.y(), p.z()});
            }
        }
        return r;
    }

    std::vector<u8> m_motions;
    s_ASMotionDatabaseHeader* m_savedMotions = nullptr;
    std::vector<HOBJECT> m_extra;
    std::vector<uint8_t> m_blocks;
};

TEST_F(CharacterSampleLevel, TheStuntsCharactersWearTheirSkinsAndStandOrWalkOnTheGround)
{
    CMission* m = Load();
    struct Expected {
        e_Skin skin;
        e_AIState state;
    } expected[kCharacters] = {{LON2_MALE, WALK_STATE}, {LOU5_FEMALE, WALK_STATE}, {LON1_MALE, IDLE_STATE},
                              {LON3_MALE, IDLE_STATE}, {LON5_BIRD, IDLE_STATE}};
    for (int i = 0; i < kCharacters; ++i) {
        const CCharacter* ch = Character(m, kFirstCharacter + i);
        ASSERT_NE(ch, nullptr) << "instance " << kFirstCharacter + i;
        EXPECT_EQ(ch->animation.current_skin, expected[i].skin) << i;
        EXPECT_NE(ch->animation.current_skin_pointer, nullptr) << i << ": its skin is in the stunt's bank";
        EXPECT_EQ(ch->currentState, expected[i].state) << i;
        EXPECT_TRUE(ch->m_placedOnFloor) << i;
        EXPECT_NEAR(ch->animation.current_position.y(), 0.0f, 0.01f) << i << ": on the flat";
    }
    EXPECT_EQ(Character(m, kFirstCharacter)->currentWayPoint, 0) << "the walker starts at the point nearest to it";
    EXPECT_EQ(Character(m, kFirstCharacter + 1)->currentWayPoint, 2);
}

TEST_F(CharacterSampleLevel, TheCarDrivenAtAManMakesHimJumpClearRunStrollAndStandTheSameEveryRun)
{
    const Outcome a = Play(Load(), 500, true);
    const std::vector<e_AIState>& man = a.states[kManInTheWay - kFirstCharacter];
    EXPECT_EQ(man, (std::vector<e_AIState>{IDLE_STATE, JUMP_STATE, RUN_STATE, STROLL_STATE, IDLE_STATE}));
    // Out of the car's line (x 6.5), to either side.
    const float x = a.track[a.track.size() - 3 * (kCharacters - (kManInTheWay - kFirstCharacter))];
    EXPECT_GT(std::fabs(x - 6.5f), 1.0f);
    // The pigeon flies off.
    EXPECT_EQ(a.states.back().back(), FLY_STATE);

    const Outcome b = Play(Load(), 500, true);
    EXPECT_EQ(a.states, b.states);
    ASSERT_EQ(a.track.size(), b.track.size());
    EXPECT_EQ(std::memcmp(a.track.data(), b.track.data(), a.track.size() * sizeof(float)), 0) << "two runs are bit-identical";
}

TEST_F(CharacterSampleLevel, AnExplosionWithin25MakesTheIdleOnesJump)
{
    CMission* m = Load();
    // The player's car stands where the stunt puts it, at (6.5, 10). The blast is 10 from the man
    // at (7.5, 26), nearer than the car; from the man at (6.5, 18) it is further than the car.
    CCharacter::pedExplosionAlert(MAv3(7.5f, 0.0f, 36.0f), 30.0f);
    const Outcome r = Play(m, 16, false);
    EXPECT_EQ(r.states[kManInTheWay + 1 - kFirstCharacter], (std::vector<e_AIState>{IDLE_STATE, JUMP_STATE}));
    EXPECT_EQ(r.states[kManInTheWay - kFirstCharacter], (std::vector<e_AIState>{IDLE_STATE}));
}

TEST_F(CharacterSampleLevel, AWalkerLedOverTheRampsEdgeFallsIntoThePitAndStandsOnItsFloor)
{
    Load();
    // A path from the ramp's top (x 32, 8 up) into the pit, whose floor lies 2 below the start.
    m_blocks = mps::CharacterPathData({{29.0f, 6.5f, 20.0f}, {38.0f, -2.0f, 20.0f}});
    _tagCREATESTRUCT cs{};
    cs.uSize = CREATESTRUCT_SIZE_TAG;
    cs.iGeometry = -1;
    cs.pContext = m_blocks.data();
    cs.uContext = static_cast<u32>(m_blocks.size());
    const HOBJECT hPath = g_pSystem->CreateActor("CCharacterPath", &cs);
    cs.pContext = nullptr;
    cs.uContext = 0;
    const HOBJECT hPed = g_pSystem->CreateActor("CCharacter", &cs);
    ASSERT_TRUE(hPath && hPed);
    m_extra = {hPed, hPath};
    SetObjectPosition(hPed, MAv3(29.0f, 7.0f, 20.0f));
    FakeProps props({.path = hPath});
    SendMessage(hPed, MSG_READPROPERTIES, static_cast<IPropStreamIn*>(&props), 0);
    SendMessage(hPed, MSG_INITIALUPDATE);
    auto* ped = static_cast<CCharacter*>(__GetClassPointer(hPed));
    ASSERT_EQ(ped->currentState, WALK_STATE);
    EXPECT_NEAR(ped->animation.current_position.y(), 6.5f, 0.05f) << "placed on the ramp";

    std::vector<e_AIState> states{ped->currentState};
    for (int f = 0; f < 1500 && states.size() < 3; ++f) {
        phEngineRun(g_pPhysicsEngine, 0.02f);
        CBase::IncreaseGameFrame();
        SendMessage(hPed, MSG_UPDATE);
        if (ped->currentState != states.back()) states.push_back(ped->currentState);
    }
    EXPECT_EQ(states, (std::vector<e_AIState>{WALK_STATE, FALL_STATE, IDLE_STATE}));
    EXPECT_GT(ped->animation.current_position.x(), 32.0f);
    EXPECT_NEAR(ped->animation.current_position.y(), -2.0f, 0.05f) << "standing on the pit's floor";
}

} // namespace
} // namespace kvtest
