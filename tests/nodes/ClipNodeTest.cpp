// The trailer clip start node and the reverb node on the node bench. The clip start node is played
// against the career's choice of clips for the film of the level list's current mission; the
// reverb node against the sound administrator's settings.
#include <gtest/gtest.h>

#include "NodeBench.h"
#include "Game/Career.h"
#include "Game/LevelList.h"
#include "Mission/ClipNodes.h"
#include "Mission/Trailer.h"
#include "Mission/TrailerClipList.h"
#include "Sound/ee/SoundAdmin.h"
#include <cstring>

#include "System/MemoryStream.h"
#include "System/Serialise.h"

namespace kvtest {
namespace {

using Events = std::vector<std::string>;

// Clip 5 holds the node; the film's trailer has one slot choosing among clips 5 and 6.
std::string ClipMission(int type, bool withClip = true) {
    return "settings type=" + std::to_string(type) + " level=1 timelimit=0\n"
           "clip 5 nodes=0\nclip 6 nodes=0\ntrailer-slot 5 6\n"
           "node class=34 key=2,1\n" +
           (withClip ? "prop int pTrailerClip 5\nprop float pMinClipTime 0.5\nprop float pMaxClipTime 1\n" : "");
}

class ClipNodeTest : public NodeBench {
protected:
    void SetUp() override {
        NodeBench::SetUp();
        saved = Career.m_TrailerClips;
        gs_LevelList.Rewind();
        int iMission = 0;
        film = g_pSystem->GetFilmAndMissionNum(iMission);
    }
    void TearDown() override {
        Career.m_TrailerClips = saved;
        NodeBench::TearDown();
        GetTrailerStore().Flush();
    }
    // The career's first clip of the current film.
    void Choose(int clip) {
        int* pSlots = GetCareerMovieSlots(Career.m_TrailerClips, static_cast<eFilms>(film));
        ASSERT_NE(pSlots, nullptr) << "film " << film;
        pSlots[0] = clip;
    }

    CareerTrailerClips saved{};
    int film = -1;
};

TEST_F(ClipNodeTest, AChosenClipIsRecordedAndTheNodeSucceedsWhenItIsDoneOtherwiseAtOnce) {
    struct Case {
        const char* what;
        int type;
        bool withClip;
        int chosen;
        bool records;
    };
    const Case cases[] = {
        {"the career chose the clip", 1, true, 5, true},
        {"the career chose another clip", 1, true, 6, false},
        {"a record naming no clip, with an empty slot", 1, false, -1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Choose(c.chosen);
        Begin(ClipMission(c.type, c.withClip));
        CBase::m_uGameFrame = 10;
        EXPECT_EQ(Enable(0), 0u) << "never stays enabled";
        EXPECT_EQ(EventLog(), c.records ? Events{} : Events{"success 0"});
        // Asked for at frame 10 with 0.5 s and 1 s: its window closes at frame 10 + 25 + 50. No
        // end node ends it, so it records from the next odd frame to the window's close.
        u32 recordedFrom = 0, stoppedAt = 0, succeededAt = 0;
        for (int i = 0; i < 80; ++i) {
            Frame();
            mission()->InternalUpdate();
            const bool recording = GetTrailerStore().IsRecording() != 0;
            if (recording && !recordedFrom) recordedFrom = CBase::GetGameFrame();
            if (!recording && recordedFrom && !stoppedAt) stoppedAt = CBase::GetGameFrame();
            if (!succeededAt && !EventLog().empty()) succeededAt = CBase::GetGameFrame();
        }
        EXPECT_EQ(EventLog(), Events{"success 0"}) << "once";
        EXPECT_EQ(GetTrailerStore().GetSnapshotCount(), c.records ? 1 : 0);
        if (c.records) {
            EXPECT_EQ(recordedFrom, 11u) << "clips begin on odd frames";
            EXPECT_EQ(stoppedAt, 85u);
            EXPECT_EQ(succeededAt, 85u) << "the node succeeds when its clip is done";
        }
    }
}

// A clip start node wired to the next one: the first clip is recorded whole, then the second,
// from the frame the first is done; both are kept. A second clip asked for while the first still
// records would not be recorded.
TEST_F(ClipNodeTest, AClipStartedByTheOneBeforeIsRecordedWhenThatOneIsDone) {
    const std::string chain = "settings type=1 level=1 timelimit=0\n"
                              "clip 5 nodes=0\nclip 7 nodes=1\ntrailer-slot 5 6\ntrailer-slot 7\n"
                              "node class=34 key=2,1 wire=1:1\n"
                              "prop int pTrailerClip 5\nprop float pMinClipTime 0.5\nprop float pMaxClipTime 1\n"
                              "node class=34 key=2,2\n"
                              "prop int pTrailerClip 7\nprop float pMinClipTime 0\nprop float pMaxClipTime 0.4\n";
    Choose(5);
    int* pSlots = GetCareerMovieSlots(Career.m_TrailerClips, static_cast<eFilms>(film));
    ASSERT_NE(pSlots, nullptr);
    pSlots[1] = 7;
    Begin(chain);
    CBase::m_uGameFrame = 10;
    Enable(0);
    std::vector<std::pair<int, u32>> recording; // {clip, from frame}
    for (int i = 0; i < 120; ++i) {
        Frame();
        mission()->InternalUpdate();
        const int clip = GetTrailerStore().IsRecording() ? GetTrailerStore().GetTrailerClipID() : -1;
        if (recording.empty() || recording.back().first != clip) recording.push_back({clip, CBase::GetGameFrame()});
    }
    // Clip 5 from 11 to its window's close at 85; clip 7 from there to 85 + 20.
    EXPECT_EQ(recording, (std::vector<std::pair<int, u32>>{{5, 11}, {7, 85}, {-1, 105}}));
    EXPECT_EQ(EventLog(), (Events{"success 0", "success 1"}));
    ASSERT_GE(GetTrailerStore().FindSnapshotFromID(5), 0);
    ASSERT_GE(GetTrailerStore().FindSnapshotFromID(7), 0);
    EXPECT_EQ(GetTrailerStore().GetSnapshotCount(), 2);
}

TEST_F(ClipNodeTest, TheRecordedClipPlaysBackWithTheNodePassingAtOnce) {
    Choose(5);
    Begin(ClipMission(1));
    CBase::m_uGameFrame = 10;
    Enable(0);
    for (int i = 0; i < 4; ++i) {
        if (i == 2) mission()->EndTrailerClip();
        Frame();
        mission()->InternalUpdate();
    }
    ASSERT_EQ(EventLog(), Events{"success 0"});
    CTrailer none;
    std::vector<u8> trailer(GetTrailerStore().GetTrailerLength(none));
    CMemoryStream out;
    ASSERT_TRUE(out.Open(trailer.data(), static_cast<unsigned>(trailer.size())));
    ASSERT_TRUE(GetTrailerStore().Save(&out, none));
    // The film's trailer: the same mission played back from the stored clip.
    End();
    WriteArchive({{"stunts\\bench.mps", mps::Write(mps::ParseText(ClipMission(6)))}});
    ASSERT_TRUE(mission()->LoadMission("bench.mps"));
    for (int n = 0; n < 1000 && !mission()->HasLoaded() && mission()->IsValid(); ++n) g_pSystem->UpdateASyncOperation();
    ASSERT_TRUE(mission()->HasLoaded());
    CMemoryStream in;
    ASSERT_TRUE(in.Open(trailer.data(), static_cast<unsigned>(trailer.size())));
    ASSERT_TRUE(mission()->ReadTrailer(&in));
    ASSERT_TRUE(mission()->PrepareTrailerClip(film, 0, 5));
    mission()->Initialize(0);
    ASSERT_NE(Node(0), nullptr) << "the node is in the clip";
    mission()->Begin();
    EventLog().clear();
    mission()->ActivateTrailer(1);
    EXPECT_EQ(EventLog(), Events{"success 0"}) << "the playback's beginning passes it";
    EXPECT_EQ(Enable(0), 0u);
    EXPECT_EQ(EventLog(), (Events{"success 0", "success 0"})) << "reached in the playback, it passes at once";
    EXPECT_FALSE(GetTrailerStore().IsRecording());
}

TEST_F(ClipNodeTest, ATrailerPlaybackBeginningPassesTheNode) {
    Choose(5);
    Begin(ClipMission(1));
    EXPECT_EQ(SendMessage(Node(0), MSG_TRAILERBEGIN), 1u);
    EXPECT_EQ(EventLog(), Events{"success 0"});
}

class AudioEffectTest : public NodeBench {
protected:
    void SetUp() override {
        NodeBench::SetUp();
        // The administrator holds the sound driver, which opens its block files from the disc.
        WriteArchive({{"MEDIA/NOTHING.BIN", {1, 2, 3, 4}}});
        SoundAdmin::get(SoundAdmin::IN_GAME)->SetReverbSettings(&kBefore);
    }
    void TearDown() override {
        SoundAdmin::release();
        NodeBench::TearDown();
    }
    static REVERB_SETTINGS Now() { return *SoundAdmin::get(SoundAdmin::IN_GAME)->GetReverbSettings(); }
    static std::string Text(const REVERB_SETTINGS& r) {
        return std::to_string(r.on) + " " + std::to_string(r.mode) + " " + std::to_string(r.intensity);
    }
    static std::string Effect(int type, float intensity) {
        return "node class=54 key=2," + std::to_string(type + 10) + "\nprop enum pType " + std::to_string(type) +
               "\nprop float pIntensity " + std::to_string(intensity) + "\n";
    }
    static constexpr REVERB_SETTINGS kBefore{0, eReverb_Hall, 0.25f};
    const std::string kHead = "settings type=1 level=1 timelimit=0\n";
};

TEST_F(AudioEffectTest, EachTypeSelectsItsReverbWhileEnabledAndDisablingPutsBackWhatWasThere) {
    const int modes[] = {1, 2, 3, 4, 5, 6, 9, 1};
    for (int type = 0; type <= 7; ++type) {
        SCOPED_TRACE(type);
        Begin(kHead + Effect(type, 0.5f));
        EXPECT_EQ(Enable(0), 1u);
        EXPECT_EQ(Text(Now()), Text({1, modes[type], 0.5f}));
        EXPECT_EQ(Enable(0), 0u) << "already on: the saved reverb stays the one from before";
        EXPECT_EQ(Disable(0), 1u);
        EXPECT_EQ(Text(Now()), Text(kBefore));
    }
}

TEST_F(AudioEffectTest, NestedEffectsRestoreInReverseAndAnUnusedOneLeavesTheReverbAlone) {
    Begin(kHead + Effect(2, 0.5f) + Effect(6, 0.75f) + Effect(4, 1.0f));
    Enable(0);
    Enable(1);
    EXPECT_EQ(Text(Now()), Text({1, eReverb_Pipe, 0.75f}));
    EXPECT_EQ(Disable(2), 1u) << "never enabled";
    EXPECT_EQ(Text(Now()), Text({1, eReverb_Pipe, 0.75f})) << "left alone";
    Disable(1);
    EXPECT_EQ(Text(Now()), Text({1, eReverb_StudioB, 0.5f}));
    Disable(0);
    EXPECT_EQ(Text(Now()), Text(kBefore));
    EXPECT_TRUE(EventLog().empty());
}

TEST_F(AudioEffectTest, ItsStateIsTheFlagAndTheReverbToRestoreAfterTheBaseRecord) {
    // Node 1, a clip start node, keeps the base record alone.
    Begin(kHead + Effect(5, 0.5f) + "node class=34 key=2,1\n");
    Enable(0);
    u8 buffer[256] = {}, state[256] = {};
    CMemoryStream base, mem;
    ASSERT_TRUE(base.Open(buffer, sizeof buffer));
    SerialiseOut baseOut(&base);
    EXPECT_EQ(SendMessage(Node(1), MSG_SERIALISE, &baseOut), 1u);
    ASSERT_TRUE(mem.Open(state, sizeof state));
    SerialiseOut out(&mem);
    EXPECT_EQ(SendMessage(Node(0), MSG_SERIALISE, &out), 1u);
    const unsigned at = base.GetPosition();
    ASSERT_EQ(mem.GetPosition(), at + 16);
    s32 words[4];
    std::memcpy(words, state + at, 16);
    float f;
    std::memcpy(&f, &words[3], 4);
    EXPECT_EQ(words[0], 1) << "enabled";
    EXPECT_EQ(words[1], kBefore.on);
    EXPECT_EQ(words[2], kBefore.mode);
    EXPECT_EQ(f, kBefore.intensity);
    // Restored into a node that was switched off, the disable puts the saved reverb back.
    Disable(0);
    const REVERB_SETTINGS other{1, eReverb_Space, 1.0f};
    SoundAdmin::get(SoundAdmin::IN_GAME)->SetReverbSettings(&other);
    mem.MoveTo(0);
    SerialiseIn in(&mem);
    EXPECT_EQ(SendMessage(Node(0), MSG_SERIALISE, &in), 1u);
    Disable(0);
    EXPECT_EQ(Text(Now()), Text(kBefore));
}

} // namespace
} // namespace kvtest
