// The sound node on the node bench: which runs hear it, with which play flag, and only once.
#include <gtest/gtest.h>

#include "NodeBench.h"
#include "Mission/SimpleNodes.h"

namespace kvtest {
namespace {

using Samples = std::vector<MissionSound::Sample>;
const std::string kHead = "settings type=1 level=1 timelimit=0\n";

class PlaySoundNodeTest : public NodeBench {
protected:
    void SetUp() override {
        NodeBench::SetUp();
        MissionSound::PlayedSamples().clear();
    }
    void BeginSound(const std::string& flagsLine, bool recording) {
        Begin(kHead + "node class=29 key=2,1\nprop audio pSound 1 3 7\n" + flagsLine);
        mission()->m_bRecording = recording ? 1 : 0;
        MissionSound::PlayedSamples().clear();
    }
};

TEST_F(PlaySoundNodeTest, ItsFlagsChooseTheRunsThatHearItAndThePlayFlag) {
    struct Case {
        int flags;
        bool recording;
        Samples played;
    };
    const Case cases[] = {
        {0, true, {{3, 7, 1}}},  {0, false, {}},
        {1, true, {{3, 7, 1}}},  {1, false, {{3, 7, 1}}}, // both
        {2, true, {}},           {2, false, {}},          // neither
        {3, true, {}},           {3, false, {{3, 7, 1}}}, // a replay only
        {4, true, {{3, 7, 0}}},  {5, false, {{3, 7, 0}}}, // the play flag off
        {6, true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("flags " + std::to_string(c.flags) + (c.recording ? ", recorded run" : ", replay"));
        BeginSound("prop int pSoundFlags " + std::to_string(c.flags) + "\n", c.recording);
        EXPECT_EQ(Enable(0), 0u) << "it refuses: never stays enabled";
        EXPECT_FALSE(IsLogicNodeEnabled(Node(0)));
        EXPECT_EQ(Enable(0), 0u);
        EXPECT_EQ(MissionSound::PlayedSamples(), c.played) << "bank and sample of the clip, once";
        EXPECT_TRUE(EventLog().empty()) << "no output of its own";
    }
}

TEST_F(PlaySoundNodeTest, ASilentFirstEnableStillUsesItsOnePlay) {
    // Enabled during a replay with flags 0 it stays silent, and the recorded run that follows in the
    // same mission does not get the play back.
    BeginSound("", false);
    Enable(0);
    mission()->m_bRecording = 1;
    Enable(0);
    EXPECT_TRUE(MissionSound::PlayedSamples().empty());
}

TEST_F(PlaySoundNodeTest, WithoutAClipItIsSilent) {
    Begin(kHead + "node class=29 key=2,1\nprop int pSoundFlags 1\n");
    MissionSound::PlayedSamples().clear();
    EXPECT_EQ(Enable(0), 0u);
    EXPECT_TRUE(MissionSound::PlayedSamples().empty());
}

} // namespace
} // namespace kvtest
