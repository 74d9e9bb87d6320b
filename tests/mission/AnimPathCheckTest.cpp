// kvcheck on missions with animated props and target animators: each one's path is checked by
// the game's own AnimPathCheck and reported with its pose count, or with the reason it is refused
// (the mission still loads: the actor stays still).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "Check.h"
#include "mps/MpsAnimProp.h"
#include "mps/MpsWriter.h"

namespace kvtest {
namespace {

TEST(AnimPathCheck, KvcheckReportsEachAnimatedActorsPathOrWhyItIsRefused) {
    mps::Mission m = mps::AnimFixture();
    std::vector<std::vector<props::PropRecord>> properties(m.instances.size());
    mps::AddTargetAnimator(m, properties, {0, 1, -1}, {mps::TurnedPose(0.0f, 0, 1, 0), mps::TurnedPose(1.0f, 0, 2, 0)});
    m.instances.back().properties = props::WritePropertyBlock(properties.back());
    // Instance 3: a path whose count runs past its data.
    mps::AddAnimProp(m, properties, {0, 1, 0, -1}, {mps::TurnedPose(0.0f, 0, 1, 0), mps::TurnedPose(1.0f, 0, 2, 0)});
    const int32_t tooMany = 9;
    std::memcpy(m.instances.back().creation.data() + 8, &tooMany, 4);
    m.instances.back().properties = props::WritePropertyBlock(properties.back());

    const kvcheck::Format* mps = kvcheck::Find("mps");
    ASSERT_NE(mps, nullptr);
    const mps::Bytes bytes = mps::Write(m);
    kvcheck::Report report;
    ASSERT_TRUE(mps->check("anim.mps", bytes, report)) << report.error;
    const std::string expected[] = {
        "instance 0: class 18 creation data 96 bytes, a path of 2 poses",
        "instance 1: class 18 creation data 128 bytes, a path of 4 poses",
        "instance 2: class 29 creation data 96 bytes, a path of 2 poses",
        "instance 3: class 18 creation data 96 bytes, its path refused: the animation's poses run past its creation data",
    };
    for (const std::string& line : expected)
        EXPECT_NE(std::find(report.records.begin(), report.records.end(), line), report.records.end())
            << line << "\nnot among:\n" << [&] {
                   std::string all;
                   for (const std::string& r : report.records) all += r + "\n";
                   return all;
               }();
}

} // namespace
} // namespace kvtest
