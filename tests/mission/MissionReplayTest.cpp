// Replays: the "RPLY" stream the mission writes after a recording run, its load into the replay
// stream, and the player's pad stream of a replay run reading it back.
#include <gtest/gtest.h>

#include <cstring>

#include "Game/LevelList.h"
#include "MissionFixture.h"
#include "System/InputStream.h"
#include "System/MemoryStream.h"
#include "crdp/CrdpWriter.h"
#include "replay/ReplayWriter.h"

namespace kvtest {

namespace {

u32 Word(const u8* p, unsigned at) {
    u32 v;
    std::memcpy(&v, p + at, 4);
    return v;
}

// A memory stream holding the bytes, at position 0.
struct Source {
    CMemoryStream s;
    explicit Source(const std::vector<uint8_t>& bytes) {
        s.Open(MEMSTREAM_DATA, bytes.empty() ? 1u : static_cast<unsigned>(bytes.size()));
        if (!bytes.empty()) s.Write(bytes.data(), static_cast<unsigned>(bytes.size()));
        s.MoveTo(0);
    }
};

} // namespace

class ReplayTest : public MissionTest {
protected:
    void TearDown() override {
        // The replay stream outlives the mission: leave none held for the next test.
        const std::vector<uint8_t> none;
        Source empty(none);
        mission()->LoadReplay(&empty.s, -1, -1);
        MissionTest::TearDown();
    }
};

TEST_F(ReplayTest, AReplayWithoutRecordingsIs28BytesAndLandsWhereTheStreamStands) {
    ASSERT_TRUE(Load(mps::EmptyCareer()));
    gs_LevelList.SetLevel(2);
    gs_LevelList.SetMission(1);
    mission()->m_iReplayIndex = 7;
    CMemoryStream out;
    ASSERT_TRUE(out.Open(MEMSTREAM_DATA, 64));
    out.Write("abcd", 4);
    EXPECT_TRUE(mission()->WriteReplayInfo(&out));
    EXPECT_EQ(out.GetPosition(), 4u + 28u) << "the position is left after the replay";
    const u8* p = out.GetRawBuffer() + 4;
    EXPECT_EQ(std::memcmp(p, "RPLY", 4), 0);
    const u32 expected[] = {1, 12, 0, 7, 2, 1};
    for (unsigned i = 0; i < 6; ++i) EXPECT_EQ(Word(p, 4 + 4 * i), expected[i]) << "word " << i + 1;
    gs_LevelList.SetLevel(0);
}

TEST_F(ReplayTest, ALoadedReplayIsHeldForItsLevelAndMissionOnly) {
    EXPECT_FALSE(mission()->ReplayExists(-1, -1)) << "nothing held before a load";
    Source src(kvreplay::Write(kvreplay::Replay{5, 3, 1, {}}));
    ASSERT_TRUE(mission()->LoadReplay(&src.s, 3, 1));
    EXPECT_TRUE(mission()->ReplayExists(3, 1));
    EXPECT_FALSE(mission()->ReplayExists(3, 2));
    EXPECT_EQ(mission()->GetReplayLevel(), 3);
    EXPECT_EQ(mission()->GetReplayMission(), 1);

    // A stored replay longer than the replay stream is refused and the held one stays.
    std::vector<uint8_t> tooLong;
    ASSERT_TRUE(kvreplay::Corrupt(kvreplay::Replay{}, "too-long", tooLong));
    Source big(tooLong);
    EXPECT_FALSE(mission()->LoadReplay(&big.s, 4, 4));
    EXPECT_TRUE(mission()->ReplayExists(3, 1));
    CMemoryStream* held = mission()->GetReplayStream();
    held->MoveTo(0);
    EXPECT_TRUE(mission()->ReadReplayInfo(held));
    EXPECT_EQ(mission()->m_iReplayIndex, 5) << "the run's variant comes back with the replay";
}

TEST_F(ReplayTest, AReplayRunDrivesThePlayerFromTheRecordingOrNotAtAll) {
    // A recording run: the player's stream records the pads; the replay is kept after it.
    ASSERT_TRUE(Load(mps::Drive()));
    mission()->m_bRecording = 1;
    IInputStream* recording = mission()->GetPlayerInput();
    ASSERT_NE(recording, nullptr);
    mission()->SaveReplay();
    CMemoryStream* held = mission()->GetReplayStream();
    const u8* p = held->GetRawBuffer();
    ASSERT_EQ(std::memcmp(p, "RPLY", 4), 0);
    EXPECT_EQ(std::memcmp(p + 28, "CRDP", 4), 0) << "the player's recording follows the information";
    EXPECT_GT(Word(p, 8), 12u);

    struct Case {
        const char* corruption; // null: the replay as saved
        bool drives;
    } cases[] = {{nullptr, true}, {"ident", false}, {"version", false}, {"no-info", false}};
    const std::vector<uint8_t> saved(p, p + 16 + Word(p, 8));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.corruption ? c.corruption : "as saved");
        std::vector<uint8_t> bytes = saved;
        if (c.corruption) {
            kvreplay::Replay r;
            ASSERT_TRUE(kvreplay::Corrupt(r, c.corruption, bytes));
        }
        Source src(bytes);
        ASSERT_TRUE(mission()->LoadReplay(&src.s, 0, 0));
        mission()->DestroyInputStreams();
        mission()->m_bRecording = 0;
        IInputStream* player = mission()->GetPlayerInput();
        EXPECT_EQ(player != nullptr, c.drives);
        if (player) {
            const u32 flags = static_cast<CInputStream*>(player)->m_uFlags;
            EXPECT_EQ(flags & CInputStream::ISF_RECORD, 0u) << "a replay does not record";
            EXPECT_NE(flags & CInputStream::ISF_REPLAY, 0u) << "it plays the recording";
        }
        mission()->m_bRecording = 1;
    }
}

} // namespace kvtest
