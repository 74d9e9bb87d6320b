// The sample disc's stunt (data/missions/London/stunt1.txt through the mission writer), played
// from its start and left alone: it fails on time, tells every object, plays prompt 15, asks for
// the scoring state with -3 and is over 201 updates later; two runs give the same trace.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "MissionFixture.h"
#include "hw/trace.h"
#include "mps/MpsText.h"

namespace kvtest {
namespace {

mps::Mission SampleStunt() {
    std::ifstream in(std::string(KV_SOURCE_DIR) + "/data/missions/London/stunt1.txt");
    std::stringstream text;
    text << in.rdbuf();
    return mps::ParseText(text.str());
}

struct Outcome {
    int failedAt = -1;
    int overAt = -1;
    std::vector<std::string> trace;
};

class SampleMission : public MissionTest {
protected:
    Outcome Play() {
        Outcome r;
        WriteArchive({{"stunts\\London\\stunt1.mps", mps::Write(SampleStunt())}});
        EXPECT_TRUE(mission()->LoadMission("London\\stunt1.mps"));
        for (int n = 0; n < 1000 && !mission()->HasLoaded() && mission()->IsValid(); ++n)
            g_pSystem->UpdateASyncOperation();
        EXPECT_TRUE(mission()->HasLoaded()) << mission()->GetLoadRefusal();
        CBase::m_uGameFrame = 0;
        mission()->Initialize(1);
        mission()->Begin();
        hw::trace::Enable(true);
        hw::trace::Take();
        for (int f = 0; f < 3000 && r.overAt < 0; ++f) {
            CBase::IncreaseGameFrame();
            if (mission()->OnUpdate()) r.overAt = f;
            if (r.failedAt < 0 && mission()->IsComplete()) r.failedAt = f;
        }
        const std::vector<std::string> taken = hw::trace::Take();
        hw::trace::Enable(false);
        for (const std::string& s : taken)
            // The sound driver's own calls (it comes up with the first prompt) are not the mission's.
            if (s != "CMission::OnUpdate" && s.rfind("sceSif", 0) != 0) r.trace.push_back(s);
        return r;
    }
};

TEST_F(SampleMission, LeftAloneItFailsOnTime) {
    const mps::Mission m = SampleStunt();
    EXPECT_EQ(m.settings.level, 1);
    EXPECT_EQ(m.playerVehicles, std::vector<int32_t>{0});
    const Outcome first = Play();
    EXPECT_NE(mission()->GetPlayer(), nullptr);
    EXPECT_EQ(first.failedAt, 30 * 50 - 1) << "the 1500th update finds no time left";
    EXPECT_EQ(first.overAt - first.failedAt, 201);
    EXPECT_EQ(mission()->GetEndStatus(), 3u);
    EXPECT_EQ(PromptsStarted(), (Prompts{1, 15}));
    EXPECT_EQ(gs_dwPendingGameState, CMission::STATE_SCORING);
    EXPECT_EQ(gs_dwStateParam, static_cast<DWORD>(-3));
    EXPECT_EQ(first.trace, (std::vector<std::string>{"CMission::StuntFailed", "CMission::StuntOver"}));
    mission()->Unload();
    const Outcome second = Play();
    EXPECT_EQ(second.failedAt, first.failedAt);
    EXPECT_EQ(second.overAt, first.overAt);
    EXPECT_EQ(second.trace, first.trace);
}

} // namespace
} // namespace kvtest
