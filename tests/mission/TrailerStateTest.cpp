// The film trailer state: which level, mission and movie each film names, and the hand-over of
// the picture between the movie and the replayed clips (a clip prepared while the movie plays,
// played while its video is off, finished when the movie takes the picture back), with the clips
// fewer than the film's slots, a clip the mission cannot play, and a movie that does not start.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "Game/Career.h"
#include "Game/LevelList.h"
#include "Game/TrailerState.h"
#include "Mission/Trailer.h"
#include "MissionFixture.h"
#include "Renderer/FrontEnd.h"
#include "System/PhysicsSetup.h"
#include "System/SystemUtilities.h"
#include "snap/SnapWriter.h"
#include "iop/xavstrm/StreamPlayer.h"
#include "stream/StreamFixtures.h"
#include "xavstr/ee/XAVStr.h"

namespace kvtest {
namespace {

constexpr const char* kLondonMovie = "cdrom0:\\MOVIES\\TRAILERS\\LONDO_TR.XAV;1";

class TrailerState : public MissionTest {
protected:
    void SetUp() override {
        MissionTest::SetUp();
        // On the test's own heap: the disc fixture starts each test with a fresh one.
        gs_pXAVStr = new XAVStr(2, 3);
        savedClips = Career.m_TrailerClips;
        SetCompletedMovie(LONDON_FILM);
    }
    void TearDown() override {
        if (state) {
            state->OnFinish();
            state->OnDestroy();
        }
        gs_dwPendingGameState = 0;
        g_bRemoveGameState = 0;
        delete gs_pXAVStr;
        gs_pXAVStr = nullptr;
        Career.m_TrailerClips = savedClips;
        SetCompletedMovie(INVALID_FILM);
        gs_LevelList.EnableTrailerMode(0, 0, nullptr, nullptr);
        GetTrailerStore().Flush();
        MissionTest::TearDown();
    }

    // London's trailer movie as a file of its own beside the archive: 20 s of placeholder pictures.
    void PutLondonMovie() {
        std::filesystem::create_directories(root / "Movies/trailers");
        const auto movie = MovieStream(500);
        std::ofstream(root / "Movies/trailers/londo_tr.xav", std::ios::binary)
            .write(reinterpret_cast<const char*>(movie.data()), static_cast<std::streamsize>(movie.size()));
    }

    // The trailer fixture with London's six slots, each choosing the clip of its own number; the
    // store holds the sample snapshot as each of the clips given; the career's London slots
    // choose the clips given.
    void Scene(const std::vector<int>& stored, const std::vector<int>& chosen) {
        mps::Mission m = mps::TrailerFixture();
        m.clips.clear();
        m.trailer = mps::Trailer{};
        for (int id = 1; id <= 6; ++id) {
            m.clips.push_back(mps::Clip{id, {0, 1}, {0}});
            m.trailer->slots.push_back({1, id - 1});
            m.trailer->clipIds.push_back(id);
        }
        ASSERT_TRUE(Load(m));
        std::vector<kvsnap::Bytes> snaps;
        for (int id : stored) snaps.push_back(kvsnap::Snapshot(id, kvsnap::Body(kvsnap::Sample())));
        kvsnap::Bytes t = kvsnap::Trailer(snaps);
        CMemoryStream mem;
        mem.Open(t.data(), static_cast<unsigned>(t.size()));
        ASSERT_TRUE(mission()->ReadTrailer(&mem));
        for (size_t slot = 0; slot < 6; ++slot) Career.m_TrailerClips.LondonClips[slot] = slot < chosen.size() ? chosen[slot] : -1;
    }

    // The state as the stack makes it for film 0, its level and mission taken as loaded.
    void Start() {
        auto* p = new CTrailerState;
        ASSERT_NE(p, nullptr);
        p->m_dwID = GS_CTrailerState;
        CGameState::PushGameState(p);
        state = p;
        ASSERT_EQ(state->OnInitialise(nullptr, 0), 1u);
        EXPECT_EQ(gs_dwPendingGameState, static_cast<DWORD>(GS_CLoadLevelState));
        gs_dwPendingGameState = 0;
        state->OnFocusState(GS_CLoadMission, 1);
    }
    void Update() {
        gs_pXAVStr->update();
        state->OnUpdate();
    }

    CTrailerState* state = nullptr;
    CareerTrailerClips savedClips{};
};

TEST_F(TrailerState, EachFilmNamesItsLevelMissionAndMovieAndOtherNumbersNothing) {
    struct Case {
        int film;
        const char *level, *mission, *movie;
        bool snow;
    };
    const Case cases[] = {
        {0, "london.lvl", "London\\trailer.mps", "cdrom0:\\MOVIES\\TRAILERS\\LONDO_TR.XAV;1", false},
        {1, "Louis2.lvl", "Louis\\trailer.mps", "cdrom0:\\MOVIES\\TRAILERS\\LOUIS_TR.XAV;1", false},
        {2, "Bangkok3.lvl", "Bangkok\\trailer.mps", "cdrom0:\\MOVIES\\TRAILERS\\BANGK_TR.XAV;1", false},
        {3, "Switz1.lvl", "Switz\\trailer.mps", "cdrom0:\\MOVIES\\TRAILERS\\ALPS_TR.XAV;1", true},
        {4, "egypt.lvl", "Egypt\\trailer.mps", "cdrom0:\\MOVIES\\TRAILERS\\EGYPT_TR.XAV;1", false},
        {5, "Monaco4.lvl", "Monaco\\trailer.mps", "cdrom0:\\MOVIES\\TRAILERS\\MONAC_TR.XAV;1", false},
    };
    CTrailerState s;
    for (const Case& c : cases) {
        ASSERT_TRUE(s.SelectTrailer(c.film));
        EXPECT_STREQ(s.m_szFilename, c.movie);
        EXPECT_TRUE(gs_LevelList.IsTrailerMode());
        EXPECT_STREQ(gs_LevelList.GetLevelFilename(), c.level);
        EXPECT_STREQ(gs_LevelList.GetMissionFilename(), c.mission);
        EXPECT_EQ(gs_LevelList.HasSnow() != 0, c.snow) << c.film;
        gs_LevelList.EnableTrailerMode(0, 0, nullptr, nullptr);
    }
    for (int film : {6, -1, 99}) {
        EXPECT_FALSE(s.SelectTrailer(film));
        EXPECT_STREQ(s.m_szFilename, "");
        EXPECT_FALSE(gs_LevelList.IsTrailerMode());
    }
    // On the stack, a film without a trailer ends the state before anything loads.
    SetGameState(GS_CTrailerState, nullptr, 7);
    g_pSystem->ManageGameState();
    EXPECT_TRUE(g_pCurrentState == nullptr || g_pCurrentState->m_dwID != GS_CTrailerState);
    EXPECT_EQ(gs_dwPendingGameState, 0u);
}

TEST_F(TrailerState, FewerClipsThanSlotsEndTheStateWithoutTheMovie) {
    PutLondonMovie();
    Scene({1, 2, 3, 4, 5}, {1, 2, 3, 4, 5, 6});
    Start();
    EXPECT_TRUE(g_bRemoveGameState);
    EXPECT_FALSE(gs_pXAVStr->playing(nullptr)) << "the movie never starts";
}

TEST_F(TrailerState, EachVideoOffWindowReplaysTheNextSlotsClipAndAClipThatCannotPlayIsSkipped) {
    PutLondonMovie();
    // Slot 1 chooses clip 9, which the mission does not have.
    Scene({1, 2, 3, 4, 5, 6}, {1, 9, 3, 4, 5, 6});
    initialise_renderer(2); // the hand-back cancels the renderer's pending frame
    Start();
    ASSERT_FALSE(g_bRemoveGameState);
    EXPECT_EQ(hw::xav::View().name, kLondonMovie);
    ASSERT_TRUE(gs_pXAVStr->playing(nullptr));
    // The movie starts with its picture on: the first clip is prepared while it plays.
    state->OnInGameTrailerEnd();
    Update();
    EXPECT_TRUE(state->m_bBegun);
    EXPECT_TRUE(state->m_bSnapshotReady);
    EXPECT_EQ(state->m_iTrailerSlot, 1);
    EXPECT_EQ(mission()->GetCurrentTrailerClip(), 1);
    const HOBJECT car = mission()->ResolveInstance(0);
    ASSERT_NE(car, nullptr);
    EXPECT_FALSE(mission()->IsTrailerActive()) << "the world waits for the picture";
    // Video off: the clip plays.
    state->OnInGameTrailerBegin();
    EXPECT_TRUE(state->m_bInGame);
    EXPECT_TRUE(mission()->IsTrailerActive());
    const u32 from = CBase::GetGameFrame();
    for (int f = 0; f < 5; ++f) Update();
    EXPECT_EQ(CBase::GetGameFrame(), from + 5) << "the world runs while it has the picture";
    // Video on: the clip is finished and the next slot's prepared; clip 9 cannot be.
    state->OnInGameTrailerEnd();
    EXPECT_FALSE(state->m_bInGame);
    EXPECT_FALSE(mission()->IsTrailerActive());
    EXPECT_EQ(mission()->ResolveInstance(0), nullptr) << "the clip's objects are gone";
    Update();
    EXPECT_EQ(state->m_iTrailerSlot, 2) << "the slot advances all the same";
    EXPECT_FALSE(state->m_bSnapshotReady);
    state->OnInGameTrailerBegin();
    EXPECT_FALSE(state->m_bInGame) << "nothing ready: the movie keeps the picture";
    state->OnInGameTrailerEnd();
    Update();
    EXPECT_EQ(mission()->GetCurrentTrailerClip(), 3);
    state->OnInGameTrailerBegin();
    ASSERT_TRUE(state->m_bInGame);
    // The movie ends while the clip plays: the state ends, and its end finishes the world part.
    gs_pXAVStr->stop();
    Update();
    EXPECT_TRUE(g_bRemoveGameState);
    EXPECT_EQ(state->OnFinish(), 0u);
    EXPECT_FALSE(state->m_bInGame);
    EXPECT_EQ(mission()->ResolveInstance(0), nullptr);
    EXPECT_EQ(mission()->GetTrailerClipCount(), 0) << "the clips are let go";
    EXPECT_FALSE(gs_LevelList.IsTrailerMode());
    EXPECT_EQ(g_pPhysicsEngine, nullptr);
    state->OnDestroy();
    state = nullptr;
}

TEST_F(TrailerState, AMovieThatDoesNotOpenOrNeverStartsEndsTheState) {
    Scene({1, 2, 3, 4, 5, 6}, {1, 2, 3, 4, 5, 6});
    Start();
    EXPECT_TRUE(g_bRemoveGameState) << "no movie file";
    state->OnFinish();
    state->OnDestroy();
    state = nullptr;
    g_bRemoveGameState = 0;

    PutLondonMovie();
    Scene({1, 2, 3, 4, 5, 6}, {1, 2, 3, 4, 5, 6});
    Start();
    ASSERT_FALSE(g_bRemoveGameState);
    gs_pXAVStr->stop(); // opened, but it never plays
    int updates = 0;
    while (!g_bRemoveGameState && updates < 1000) {
        Update();
        ++updates;
    }
    EXPECT_EQ(updates, CTrailerState::START_WAIT + 1);
}

} // namespace
} // namespace kvtest
