// A replay reproduces its run only if what the run's world took repeats: the draws that feed the
// world (the spin of debris and of a prop's parts), which every run starts from one seed whatever
// the runs before it drew, and the recording variant of each disc-recorded car, which a replay's
// index picks (a negative index too, as a damaged replay may carry).
#include <gtest/gtest.h>

#include <vector>

#include "Mission/PropSeams.h"
#include "MissionFixture.h"
#include "Mission/ObjectApi.h"
#include "crdp/CrdpWriter.h"

namespace kvtest {
namespace {

TEST_F(MissionTest, EveryRunDrawsTheSameValuesForTheWorld) {
    ASSERT_TRUE(Load(mps::Drive()));
    auto draws = [] {
        std::vector<int> v;
        for (int i = 0; i < 8; ++i) v.push_back(GameRand());
        return v;
    };
    mission()->Initialize(1);
    const std::vector<int> live = draws();
    // The run's debris drew more, then the replay starts (recording off) and a retry after it.
    for (int i = 0; i < 37; ++i) GameRand();
    mission()->Initialize(0);
    EXPECT_EQ(draws(), live);
    GameSrand(12345);
    mission()->Initialize(1);
    EXPECT_EQ(draws(), live);
}

TEST_F(MissionTest, TheReplayIndexPicksTheRecordingVariantEvenWhenNegative) {
    mps::Mission m = mps::Drive();
    m.streams.push_back(mps::Stream{-1, 3, {8, 8}, mps::DiscRecording(4, "rec%d.rec")});
    std::vector<kvarchive::Entry> entries = {{"stunts\\test.mps", mps::Write(m)}};
    // Variant v starts its car at x = v.
    for (int v = 0; v < 4; ++v) {
        kvcrdp::Recording r;
        r.position = {static_cast<float>(v), 0, 0, 0};
        entries.push_back({"Recorded\\rec" + std::to_string(v) + ".rec", kvcrdp::Write(r)});
    }
    WriteArchive(entries);
    ASSERT_TRUE(mission()->LoadMission("test.mps"));
    for (int n = 0; n < 1000 && !mission()->HasLoaded() && mission()->IsValid(); ++n) g_pSystem->UpdateASyncOperation();
    ASSERT_TRUE(mission()->HasLoaded());
    const std::pair<int, float> cases[] = {{5, 1.0f}, {0, 0.0f}, {-1, 3.0f}, {-3, 1.0f}, {-8, 0.0f}};
    for (auto [index, x] : cases) {
        mission()->Initialize(0);
        mission()->m_iReplayIndex = index;
        const HOBJECT car = mission()->GetPlayer();
        ASSERT_NE(mission()->ResolveInputStream(1, car), nullptr) << index;
        EXPECT_EQ(GetObjectPosition(car).x(), x) << "replay index " << index;
    }
}

} // namespace
} // namespace kvtest
