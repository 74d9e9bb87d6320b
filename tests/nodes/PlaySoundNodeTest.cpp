// The sound node on the node bench: which runs hear it, as a director's prompt (the voice bus) or
// an effect (the effects bus), and only once. The mission asks for the clip's bank in its first
// slot (driver bank 16); what the sound module is told to play is what counts.
#include <gtest/gtest.h>

#include <memory>

#include "NodeBench.h"
#include "Mission/SimpleNodes.h"
#include "sound/SoundProbe.h"

namespace kvtest {
namespace {

struct HeardSound {
    int bank, sample;
    bool voice; // on the voice bus
    bool operator==(const HeardSound&) const = default;
};
using Hearing = std::vector<HeardSound>;
const std::string kSoundHead = "settings type=1 level=1 timelimit=0\nsoundbank 1 3\n";

class PlaySoundNodeTest : public NodeBench {
protected:
    void TearDown() override {
        End();
        probe.reset();
        NodeBench::TearDown();
    }
    void BeginSound(const std::string& lines, bool recording) {
        Begin(kSoundHead + lines);
        // After the bench's disc is written: a probe started without one would make its own.
        if (!probe) probe = std::make_unique<SoundProbe>();
        mission()->m_bRecording = recording ? 1 : 0;
        // The disc holds no sound: the slot's samples count as loaded.
        probe->PretendLoaded(IDB_MISSION1);
        TakeHeard();
    }
    // The samples of the mission's slots the module was told to start since the last call.
    static Hearing TakeHeard() {
        SoundObjBase::list_update();
        SoundProbe::Flush();
        Hearing out;
        const std::vector<hw::sound::Logged>& sent = hw::sound::Commands();
        for (const hw::sound::Logged& c : sent) {
            if (c.word != hw::sound::kPlay || c.args[1] < IDB_MISSION1) continue;
            uint32_t flags = 0;
            for (const hw::sound::Logged& f : sent)
                if (f.word == hw::sound::kFlags && f.args[0] == c.args[0]) flags = static_cast<uint32_t>(f.args[1]);
            out.push_back({c.args[1], c.args[2], (flags & hw::sound::BusBit(1)) != 0});
        }
        hw::sound::ClearCommands();
        return out;
    }
    std::unique_ptr<SoundProbe> probe;
};

TEST_F(PlaySoundNodeTest, ItsFlagsChooseTheRunsThatHearItAndTheBus) {
    struct Case {
        int flags;
        bool recording;
        Hearing heard;
    };
    const HeardSound prompt{16, 7, true}, effect{16, 7, false};
    const Case cases[] = {
        {0, true, {prompt}},  {0, false, {}},
        {1, true, {prompt}},  {1, false, {prompt}}, // both
        {2, true, {}},        {2, false, {}},       // neither
        {3, true, {}},        {3, false, {prompt}}, // a replay only
        {4, true, {effect}},  {5, false, {effect}}, // the play flag off: an effect
        {6, true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("flags " + std::to_string(c.flags) + (c.recording ? ", recorded run" : ", replay"));
        BeginSound("node class=29 key=2,1\nprop audio pSound 1 3 7\nprop int pSoundFlags " + std::to_string(c.flags) + "\n",
                   c.recording);
        EXPECT_EQ(Enable(0), 0u) << "it refuses: never stays enabled";
        EXPECT_FALSE(IsLogicNodeEnabled(Node(0)));
        EXPECT_EQ(Enable(0), 0u);
        EXPECT_EQ(TakeHeard(), c.heard) << "bank and sample of the clip, once";
        EXPECT_TRUE(EventLog().empty()) << "no output of its own";
    }
}

TEST_F(PlaySoundNodeTest, ASilentFirstEnableStillUsesItsOnePlay) {
    // Enabled during a replay with flags 0 it stays silent, and the recorded run that follows in the
    // same mission does not get the play back.
    BeginSound("node class=29 key=2,1\nprop audio pSound 1 3 7\n", false);
    Enable(0);
    mission()->m_bRecording = 1;
    Enable(0);
    EXPECT_EQ(TakeHeard(), Hearing{});
}

TEST_F(PlaySoundNodeTest, WithoutAClipOrWithABankTheMissionDidNotAskForItIsSilent) {
    for (const char* clip : {"", "prop audio pSound 1 4 7\n"}) {
        SCOPED_TRACE(clip);
        BeginSound(std::string("node class=29 key=2,1\nprop int pSoundFlags 1\n") + clip, true);
        EXPECT_EQ(Enable(0), 0u);
        EXPECT_EQ(TakeHeard(), Hearing{});
    }
}

} // namespace
} // namespace kvtest
