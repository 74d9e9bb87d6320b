// The main loop: tick order, render pacing, the two states the loop knows by number, the movie
// picture and Exit. The state plays a menu sound every update, so the sound tick shows as the
// frame packet's remote call (sceSifCallRpc(65535)) in the trace.
#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <memory>

#include "Mission/Base.h"
#include "Mission/Mission.h"
#include "Renderer/BasicRenderer.h"
#include "SystemSupport.h"
#include "System/SystemUtilities.h"
#include "System/ContentFault.h"
#include "System/Director/GameState.h"
#include "hw/trace.h"
#include "sound/SoundProbe.h"

namespace {

// The sound tick's frame packet going to the sound module.
const std::string kPacket = "sceSifCallRpc(65535)";

// A renderer whose frames take a scripted number of vertical blanks.
class ScriptedRenderer : public CBasicRenderer {
public:
    std::deque<int> blanks;
    int EndOfFrame() override {
        CBasicRenderer::EndOfFrame();
        int b = blanks.empty() ? 1 : blanks.front();
        if (blanks.size() > 1) blanks.pop_front();
        return b;
    }
};

// A state that notes what the loop asks of it, and may end the game on a given update.
class LoopState : public CGameState {
public:
    enum { IDS_SELECT = 3 };
    int exitOnUpdate = 0;
    int faultOnUpdate = 0;
    int updates = 0;
    void OnUpdate() override {
        hw::trace::Record("S:OnUpdate");
        PlaySound(IDS_SELECT);
        if (++updates == exitOnUpdate) g_pSystem->Exit(ERR_OK);
        if (updates == faultOnUpdate) {
            ContentFault("levels\\London.lvl", "not a version %d \"SET*\" file", 9);
            ContentFault("vehicles\\000\\Model001.van", "a consequence");
        }
    }
    void OnRender3D(CBasicRenderer*) override { hw::trace::Record("S:OnRender3D"); }
    void OnRender2D(CBasicRenderer*) override { hw::trace::Record("S:OnRender2D"); }
    void OnInGameTrailerEnd() override { hw::trace::Record("S:OnInGameTrailerEnd"); }
    void OnInGameTrailerBegin() override { hw::trace::Record("S:OnInGameTrailerBegin"); }
};

class MainLoopTest : public ::testing::Test {
protected:
    ScriptedRenderer renderer;
    CBasicRenderer* previous = nullptr;

    void SetUp() override {
        kvtest::ResetConsole();
        m_pSound = std::make_unique<kvtest::SoundProbe>();
        m_pSound->PretendLoaded(IDB_FRONTEND, 16); // each sound's channel goes after one tick
        hw::trace::Clear();
        previous = CBase::SetRenderer(&renderer);
        g_pSystem->m_pMission = CMission::GetInstance();
        g_pSystem->m_iGameSpeed = 2;
    }
    void TearDown() override {
        kvtest::ClearTickHook();
        kvtest::UnwindStates();
        m_pSound.reset();
        CBase::SetRenderer(previous);
        hw::trace::Enable(false);
    }
    std::unique_ptr<kvtest::SoundProbe> m_pSound;

    LoopState* Push(DWORD id) { return static_cast<LoopState*>(CreateGameState<LoopState>(id)); }

    // Runs the loop for n ticks; returns, per tick, whether a frame was drawn.
    std::string Run(long n) {
        kvtest::StopAfterTicks(n);
        g_pSystem->m_bGameActive = 1;
        EXPECT_EQ(g_pSystem->MainLoop(), ERR_OK);
        std::string drawn;
        bool frame = false;
        for (const std::string& e : kvtest::TakeTrace()) {
            if (e == "StartOfFrame") frame = true;
            if (e == "tick") {
                drawn += frame ? 'R' : '.';
                frame = false;
            }
        }
        return drawn;
    }
};

TEST_F(MainLoopTest, ATickRunsItsStepsInOrder) {
    Push(0x7E5701);
    g_pSystem->m_iGameSpeed = 1;
    kvtest::StopAfterTicks(1);
    g_pSystem->m_bGameActive = 1;
    g_pSystem->MainLoop();
    const std::vector<std::string> expected = {
        "OnFrameBegin", "CMission::InternalUpdate", "CInput::FrameUpdate", "S:OnUpdate",
        "CalculateProjectionMatrix(60.0)", "SetTransform(200)", "SetTransform(300)", "StartOfFrame", "S:OnRender3D",
        "OnEndOf3DRendering", "S:OnRender2D", "EndOfFrame", kPacket, "tick", "CloseDisplay",
    };
    EXPECT_EQ(kvtest::TakeTrace({"XAVStr::update"}), expected);
}

TEST_F(MainLoopTest, FramesAreDrawnEveryAsManyTicksAsThePreviousFrameTook) {
    struct Case {
        const char* name;
        int gameSpeed;
        std::deque<int> blanks;
        DWORD state;
        const char* drawn;
    } cases[] = {
        {"first frame after two ticks, then every tick", 2, {1}, 0x7E5701, ".RRRRRR"},
        {"two blanks per frame", 2, {2}, 0x7E5701, ".R.R.R."},
        {"three blanks per frame", 2, {3}, 0x7E5701, ".R..R..R"},
        {"a slow frame, then fast ones", 2, {3, 1}, 0x7E5701, ".R..RRR"},
        {"divisor 0 draws every tick", 2, {0}, 0x7E5701, ".RRRRR"},
        {"game speed 0 draws from the first tick", 0, {2}, 0x7E5701, "R.R.R"},
        {"the win-toy screen draws on every tick", 2, {3}, GAMESTATE_WINTOYSCREEN, "RRRRRR"},
        {"the front-end viewer draws by itself", 2, {1}, GAMESTATE_FEVIEWER, "......"},
        {"an empty stack still draws", 2, {2}, 0, ".R.R"},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        kvtest::UnwindStates();
        hw::trace::Clear();
        g_pSystem->m_iGameSpeed = c.gameSpeed;
        renderer.blanks = c.blanks;
        if (c.state) Push(c.state);
        EXPECT_EQ(Run(static_cast<long>(std::strlen(c.drawn))), c.drawn);
    }
}

TEST_F(MainLoopTest, TheFrontEndViewerStillUpdatesAndHearsEveryTick) {
    Push(GAMESTATE_FEVIEWER);
    kvtest::StopAfterTicks(3);
    g_pSystem->m_bGameActive = 1;
    g_pSystem->MainLoop();
    std::vector<std::string> t = kvtest::TakeTrace();
    EXPECT_EQ(std::count(t.begin(), t.end(), "S:OnUpdate"), 3);
    EXPECT_EQ(std::count(t.begin(), t.end(), kPacket), 3);
    EXPECT_EQ(std::count(t.begin(), t.end(), "EndOfFrame"), 0);
}

TEST_F(MainLoopTest, WhileAMoviePictureIsUpStatesRunButNothingIsDrawnOrHeard) {
    LoopState* s = Push(0x7E5701);
    g_pSystem->m_iGameSpeed = 0;
    CSystem::xav_videostate_cb(true);
    // The picture goes off during the third tick.
    static int ticks;
    ticks = 0;
    CSystem::SetTickHook([](CSystem* pSystem) {
        hw::trace::Record("tick");
        if (++ticks == 3) CSystem::xav_videostate_cb(false);
        if (ticks == 4) pSystem->Exit(ERR_OK);
    });
    g_pSystem->m_bGameActive = 1;
    g_pSystem->MainLoop();
    const std::vector<std::string> expected = {
        // Tick 1: the picture starts.
        "setRenderingGame(0)", kPacket,
        "S:OnInGameTrailerEnd", "S:OnUpdate", "tick",
        "S:OnUpdate", "tick",
        "S:OnUpdate", "tick",
        // Tick 4: the picture has ended.
        "setRenderingGame(1)",
        "S:OnInGameTrailerBegin", "S:OnUpdate", "StartOfFrame", "S:OnRender3D", "S:OnRender2D",
        kPacket, "tick",
    };
    EXPECT_EQ(kvtest::TakeTrace({"XAVStr::update", "OnFrameBegin", "CMission::InternalUpdate", "CInput::FrameUpdate",
                                 "CalculateProjectionMatrix(60.0)", "SetTransform(200)", "SetTransform(300)",
                                 "OnEndOf3DRendering", "EndOfFrame", "CloseDisplay"}),
              expected);
    EXPECT_TRUE(Updateable::paused == false);
    EXPECT_EQ(s->updates, 4);
    // The module heard the buses go down and the channels pause as the picture came, and the
    // buses come back to the options' volumes when it went; the menu sounds asked for during the
    // picture reach it with the tick after.
    kvtest::SoundProbe::Flush();
    std::vector<std::vector<int32_t>> buses;
    for (const auto& c : kvtest::SoundProbe::Sent(hw::sound::kBusVol)) buses.push_back(c.args);
    EXPECT_EQ(buses, (std::vector<std::vector<int32_t>>{{1, 0}, {2, 0}, {1, 4096}, {2, 4096}}));
    EXPECT_EQ(kvtest::SoundProbe::Played(), (std::vector<int>{3, 3, 3, 3}));
}

TEST_F(MainLoopTest, AMoviePictureSwitchingWithAnEmptyStackIsHarmless) {
    for (bool on : {true, false}) {
        CSystem::xav_videostate_cb(on);
        kvtest::StopAfterTicks(1);
        g_pSystem->m_bGameActive = 1;
        g_pSystem->MainLoop();
        EXPECT_FALSE(CSystem::xav_vstate_changed);
        EXPECT_EQ(Updateable::paused, on);
    }
}

TEST_F(MainLoopTest, AContentFaultEndsTheLoopAtOnceKeepingTheFirstReport) {
    LoopState* s = Push(0x7E5701);
    s->faultOnUpdate = 3;
    g_pSystem->m_iGameSpeed = 0;
    CSystem::SetTickHook([](CSystem*) { hw::trace::Record("tick"); });
    g_pSystem->m_bGameActive = 1;
    EXPECT_EQ(g_pSystem->MainLoop(), ERR_NOFILE);
    std::vector<std::string> t = kvtest::TakeTrace();
    EXPECT_EQ(s->updates, 3);
    EXPECT_EQ(std::count(t.begin(), t.end(), "tick"), 2);
    // Nothing more of the tick runs on what failed to load: no frame, no sound, no tick hook.
    ASSERT_GE(t.size(), 2u);
    EXPECT_EQ(std::vector<std::string>(t.end() - 2, t.end()), (std::vector<std::string>{"S:OnUpdate", "CloseDisplay"}));
    EXPECT_STREQ(ContentFaultText(), "levels\\London.lvl: not a version 9 \"SET*\" file");
    ContentFaultClear();
}

TEST_F(MainLoopTest, ExitEndsTheLoopAfterTheCurrentTick) {
    LoopState* s = Push(0x7E5701);
    s->exitOnUpdate = 3;
    g_pSystem->m_iGameSpeed = 0;
    CSystem::SetTickHook([](CSystem*) { hw::trace::Record("tick"); });
    g_pSystem->m_bGameActive = 1;
    EXPECT_EQ(g_pSystem->MainLoop(), ERR_OK);
    std::vector<std::string> t = kvtest::TakeTrace();
    EXPECT_EQ(s->updates, 3);
    EXPECT_EQ(std::count(t.begin(), t.end(), "tick"), 3);
    // The tick that asked to stop still draws and updates the sound.
    ASSERT_GE(t.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(t.end() - 4, t.end()),
              (std::vector<std::string>{"EndOfFrame", kPacket, "tick", "CloseDisplay"}));
    EXPECT_EQ(g_pSystem->m_bGameActive, 0);
}

} // namespace
