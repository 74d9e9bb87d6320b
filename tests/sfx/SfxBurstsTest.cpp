// The one-shot bursts: set off by Booom, each runs its schedule in updates (emission on at 0, off
// at its off frame, idle again at its last) and is then ready again; sparks are aimed and sped by
// their collision.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <memory>
#include <vector>

#include "Sfx/SfxBursts.h"
#include "Sfx/SfxRand.h"
#include "System/Heap/Heap.h"
#include "hw/memory.h"

namespace {

// Each test starts from cleared main memory, a fresh heap and the same random seed, so a burst's
// random draws repeat from run to run and no test depends on another.
class SfxBurstsTest : public ::testing::Test {
protected:
    // The order matters: the heap is set up in memory that has just been reset, and both come
    // before a test body constructs a burst.
    void SetUp() override {
        hw::ResetMainMemory();
        HeapInit();
        SfxSeedRand(1);
    }
};

// One kind of burst driven through its interface, and the emitters it runs.
struct Kind {
    // More than a label for failures: two tests compare it with "debris smoke" to pick out the
    // kind that restarts, so renaming that row changes what they expect.
    const char* name;
    // Frame numbers counted from 0, not update counts: update u runs frame u - 1, so with off = 20
    // the burst emits through update 20 and stops in update 21.
    int off, idle;
    std::function<void(const Vector3_32&)> booom;
    std::function<void()> update, reset;
    std::function<bool()> running;
    // Raw pointers taken from the burst. The first is the one whose position and particle count
    // the tests read.
    std::vector<CParticlesEmitter*> emitters;
    // Holds the burst with its type erased, so the pointers in emitters don't outlive it while the
    // Kind exists.
    std::shared_ptr<void> keep;
};

template <typename T, typename F> Kind Make(const char* name, int off, int idle, F emitters) {
    auto e = std::make_shared<T>(nullptr);
    Kind k{name, off, idle, nullptr, [e] { e->Update(); }, [e] { e->Reset(); }, [e] { return e->m_bRunning; }, {}, e};
    // Chosen at compile time: a burst whose Booom takes two points gets a second one 4 units along
    // x from the first, so all kinds can be driven by a single position.
    if constexpr (requires { e->Booom(Vector3_32(), Vector3_32()); })
        k.booom = [e](const Vector3_32& p) { e->Booom(p, Vector3_32(p.x + 4.0f, p.y, p.z)); };
    else
        k.booom = [e](const Vector3_32& p) { e->Booom(p); };
    k.emitters = emitters(*e);
    return k;
}

std::vector<Kind> Kinds() {
    using V = std::vector<CParticlesEmitter*>;
    return {
        Make<CSfxDustImpact>("dust impact", 20, 100, [](auto& e) { return V{e.m_Dust, e.m_Smoke}; }),
        Make<CSfxRoadImpact>("road impact", 20, 100, [](auto& e) { return V{e.m_Dust, e.m_Smoke}; }),
        Make<CSfxRoadImpactDark>("dark road impact", 20, 100, [](auto& e) { return V{e.m_Dust, e.m_Smoke}; }),
        Make<CSfxSnowImpact>("snow impact", 20, 100, [](auto& e) { return V{e.m_Snow, e.m_Smoke}; }),
        Make<CSfxSplash>("splash", 20, 100, [](auto& e) { return V{e.m_Water, e.m_Smoke}; }),
        Make<CSfxDustCloud>("dust cloud", 20, 200, [](auto& e) { return V{e.m_Dust}; }),
        Make<CSfxSmokeCloud>("smoke cloud", 20, 200, [](auto& e) { return V{e.m_Smoke}; }),
        Make<CSfxSnowCloud>("snow cloud", 20, 200, [](auto& e) { return V{e.m_Snow}; }),
        Make<CSfxSnowCloudLine>("snow cloud line", 20, 250, [](auto& e) { return V{e.m_Snow}; }),
        Make<CSfxDebrisSmoke>("debris smoke", 5, 50, [](auto& e) { return V{e.m_Smoke}; }),
    };
}

// With no emitters, all stays true and any false, so the check below would fail. A mismatch is
// reported but doesn't stop the test, which goes on with any.
bool Emitting(const Kind& k) {
    bool all = true, any = false;
    for (const CParticlesEmitter* e : k.emitters) {
        all = all && e->m_bEmitterIsEmitting == 1;
        any = any || e->m_bEmitterIsEmitting == 1;
    }
    EXPECT_EQ(all, any) << k.name << ": the emitters switch together";
    return any;
}

TEST_F(SfxBurstsTest, EachBurstEmitsFromItsFirstUpdateToItsOffFrameAndIsReadyAfterItsIdleFrame) {
    for (Kind& k : Kinds()) {
        k.booom(Vector3_32(1, 2, 3));
        EXPECT_TRUE(k.running()) << k.name;
        float most = 0.0f;
        // One update past the idle frame, to see the run end. For the debris smoke (5, 50),
        // updates 1 to 5 emit, 6 to 50 run without emitting, and 51 finds it idle.
        for (int u = 1; u <= k.idle + 1; ++u) {
            k.update();
            // The peak is kept because the count has fallen again by the time the run is over.
            most = std::max(most, k.emitters[0]->m_fParticlesCurrentNumber);
            // Update u runs frame u - 1: on at frame 0, off at the off frame.
            ASSERT_EQ(Emitting(k), u <= k.off) << k.name << " update " << u;
            ASSERT_EQ(k.running(), u <= k.idle) << k.name << " update " << u;
        }
        EXPECT_GT(most, 5.0f) << k.name << " gave off particles";
        // Ready again: the next Booom moves it.
        k.booom(Vector3_32(9, 9, 9));
        // A kind that ignores Booom while running would still be at x = 1 here.
        EXPECT_EQ(k.emitters[0]->GetEmitterPosition().x, 9.0f) << k.name;
        k.update();
        EXPECT_TRUE(Emitting(k)) << k.name << " starts at once";
    }
}

TEST_F(SfxBurstsTest, ABooomDuringARunIsIgnoredExceptByTheDebrisSmokeWhichStartsAgainThere) {
    for (Kind& k : Kinds()) {
        const bool restarts = std::string(k.name) == "debris smoke";
        k.booom(Vector3_32(1, 2, 3));
        for (int u = 0; u < 4; ++u) k.update();
        k.booom(Vector3_32(7, 8, 9));
        EXPECT_EQ(k.emitters[0]->GetEmitterPosition().x, restarts ? 7.0f : 1.0f) << k.name;
        // Brings the total to off + 3 updates since the first Booom but only off - 1 since the
        // second. With off = 5 that is 8 and 4: an ignored Booom leaves the emitter off, a
        // restarted one still has it on.
        for (int u = 0; u < k.off - 1; ++u) k.update();
        EXPECT_EQ(Emitting(k), restarts) << k.name << ": four updates later for a restarted puff";
    }
}

// Reset leaves the counter at -1: the next run starts one update late (but the debris smoke's
// Booom always starts its puff from frame 0).
TEST_F(SfxBurstsTest, AfterAResetTheNextRunStartsOneUpdateLater) {
    for (Kind& k : Kinds()) {
        const bool restarts = std::string(k.name) == "debris smoke";
        k.booom(Vector3_32(1, 2, 3));
        // Lets the run get under way, so that Reset has to cut off an active emitter.
        for (int u = 0; u < 3; ++u) k.update();
        k.reset();
        EXPECT_FALSE(k.running()) << k.name;
        EXPECT_FALSE(Emitting(k)) << k.name;
        for (const CParticlesEmitter* e : k.emitters) EXPECT_EQ(e->m_fParticlesCurrentNumber, 0.0f) << k.name;
        k.booom(Vector3_32(1, 2, 3));
        k.update();
        EXPECT_EQ(Emitting(k), restarts) << k.name;
        k.update();
        // By now the late starters have run frame 0 and the debris smoke frame 1, so both emit.
        EXPECT_TRUE(Emitting(k)) << k.name;
    }
}

TEST_F(SfxBurstsTest, TheSnowCloudLineThrowsSnowAlongItsTwoPoints) {
    CSfxSnowCloudLine line(nullptr);
    line.Booom(Vector3_32(0, 5, 0), Vector3_32(10, 5, 0));
    line.Update();
    int born = 0;
    for (u32 i = 0; i < line.m_Snow->numParticles(); ++i) {
        // A life counter of 0 marks an unused pool slot, whose position means nothing.
        if (!line.m_Snow->m_pParticlePool[i].uiLifeCounter) continue;
        ++born;
        const Vector3_32 p = line.m_Snow->position(i);
        EXPECT_EQ(p.y, 5.0f);
        // One unit of spread is allowed beyond each end and to either side in z, while the height
        // must match exactly.
        EXPECT_GE(p.x, -1.0f);
        EXPECT_LE(p.x, 11.0f);
        EXPECT_LE(std::fabs(p.z), 1.0f);
    }
    // Without this the checks in the loop would pass with no particles at all.
    EXPECT_GE(born, 15);
}

TEST_F(SfxBurstsTest, SparksFlyAlongTheirDirectionForFiveUpdatesAndAgeEveryUpdate) {
    CSfxSparks sparks(nullptr);
    // Straight up, hence the pitch of half pi expected next.
    sparks.Booom(Vector3_32(1, 2, 3), Vector3_32(0, 1, 0), 2.0f);
    EXPECT_FLOAT_EQ(sparks.m_Sparks->m_fParticlesPitch, 1.57079633f);
    EXPECT_FLOAT_EQ(sparks.m_Sparks->m_fParticlesStartSpeed, 0.1f);
    EXPECT_FLOAT_EQ(sparks.m_Sparks->m_fParticlesStartSpeedVariation, 0.07f);
    EXPECT_FLOAT_EQ(sparks.m_Sparks->m_fParticlesEndSpeed, 0.1f);
    sparks.Booom(Vector3_32(5, 5, 5), Vector3_32(1, 0, 0), 9.0f);
    EXPECT_EQ(sparks.m_Sparks->GetEmitterPosition().x, 1.0f) << "a second collision during a burst is ignored";
    // Here emission and the burst end together in the sixth update, with no idle stretch between
    // them as in the other bursts.
    for (int u = 1; u <= 6; ++u) {
        sparks.Update();
        EXPECT_EQ(sparks.m_Sparks->m_bEmitterIsEmitting == 1, u <= 5) << u;
        EXPECT_EQ(sparks.m_bExploding, u <= 5) << u;
    }
    // Read after the burst has ended, so the drop to 0 below can only come from Update ageing
    // particles while idle.
    const float live = sparks.m_Sparks->m_fParticlesCurrentNumber;
    ASSERT_GT(live, 0.0f);
    for (int u = 0; u < 60; ++u) sparks.Update();
    EXPECT_EQ(sparks.m_Sparks->m_fParticlesCurrentNumber, 0.0f) << "aged out with no burst running";
}

TEST_F(SfxBurstsTest, SparksAtSpeedZeroOnlyFall) {
    CSfxSparks sparks(nullptr);
    // The direction leans towards x, so any speed left in it would show as sideways movement.
    sparks.Booom(Vector3_32(0, 10, 0), Vector3_32(0.6f, 0.8f, 0), 0.0f);
    sparks.Update();
    // Only sparks with more than 3 left on their life counter are followed, so that they last
    // through the two further updates.
    std::vector<u32> born;
    for (u32 i = 0; i < sparks.m_Sparks->numParticles(); ++i)
        if (sparks.m_Sparks->m_pParticlePool[i].uiLifeCounter > 3) born.push_back(i);
    ASSERT_FALSE(born.empty());
    for (u32 i : born) {
        const tParticle& p = sparks.m_Sparks->m_pParticlePool[i];
        EXPECT_EQ(p.Direction.x, 0.0f);
        EXPECT_EQ(p.Direction.z, 0.0f);
    }
    std::vector<Vector3_32> at;
    for (u32 i : born) at.push_back(sparks.m_Sparks->position(i));
    sparks.Update();
    sparks.Update();
    for (size_t n = 0; n < born.size(); ++n) {
        const Vector3_32 p = sparks.m_Sparks->position(born[n]);
        EXPECT_EQ(p.x, at[n].x);
        // The drop is the total over both updates, not per update.
        EXPECT_FLOAT_EQ(p.y, at[n].y - 0.002f) << "one frame of the fall's acceleration";
    }
}

} // namespace
