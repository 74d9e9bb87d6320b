// A replay reproduces its run only if the draws that feed the world (the spin of debris and of a
// prop's parts) repeat: every run of a stunt starts them from one seed, whatever the runs before
// it drew.
#include <gtest/gtest.h>

#include <vector>

#include "Mission/PropSeams.h"
#include "MissionFixture.h"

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

} // namespace
} // namespace kvtest
