// The clock nodes on the node bench: each clock command's effect on the mission's timer and
// countdown, and the intro's count: which text it shows on which frame, how big and how faint,
// when it starts the clock and reports success, and what it does to the arena games' clocks.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <optional>

#include "NodeBench.h"
#include "Game/InGameStates/BasicGameState.h"
#include "Mission/ClockNodes.h"
#include "System/OverlayTexture.h"
#include "fep/NullFrontend.h"

namespace kvtest {
namespace {

// The in-game front end as far as the intro uses it: every string it is asked to draw.
class TextRecorder : public kvfep::NullFrontend {
public:
    using kvfep::NullFrontend::DrawString;
    struct Drawn {
        std::string text;
        int x, y, font;
        float scaleX, scaleY;
        int r, g, b, a, align;
    };
    void DrawString(const char* text, short x, short y, unsigned char font, float sx, float sy, unsigned char r,
                    unsigned char g, unsigned char b, unsigned char a, unsigned char align) override {
        drawn.push_back({text, x, y, font, sx, sy, r, g, b, a, align});
    }

    std::vector<Drawn> drawn;
};

class ClockNodeTest : public NodeBench {
protected:
    void SetUp() override {
        NodeBench::SetUp();
        m_pOldFrontend = CBasicGameState::m_pFrontendInterface;
        CBasicGameState::m_pFrontendInterface = &fe;
        m_bOldOverlays = EnableOverlays(1);
    }
    void TearDown() override {
        CBasicGameState::m_pFrontendInterface = m_pOldFrontend;
        EnableOverlays(m_bOldOverlays);
        NodeBench::TearDown();
    }
    template <class T>
    static T* Object(int node) {
        return static_cast<T*>(static_cast<_tagHANDLE*>(Node(node))->pClass);
    }
    static CTimer* Timer() { return mission()->GetTimer(); }
    static CCountdown* Countdown() { return mission()->GetCountdown(); }

    TextRecorder fe;

private:
    IFrontend* m_pOldFrontend = nullptr;
    BOOL m_bOldOverlays = 1;
};

TEST_F(ClockNodeTest, EachCommandActsOnItsClockOnceAndAlwaysSucceeds) {
    struct Case {
        int command;
        float time;
        std::function<void()> expect; // run after the enable, at game frame 100
    };
    // Before each enable: the timer runs down its 30 s limit, 2 s gone (1400 frames left); the
    // countdown is running 20 s, shown, its 3D digit on.
    const Case cases[] = {
        {1, 0, [] { EXPECT_EQ(Timer()->GetFrameTime(), 1500u); }},
        {2, 12, [] { EXPECT_EQ(Timer()->GetFrameTime(), 600u); }},
        {3, 2, [] { EXPECT_EQ(Timer()->GetFrameTime(), 1500u); }},
        {4, 2, [] { EXPECT_EQ(Timer()->GetFrameTime(), 1300u); }},
        {5, 0, [] { EXPECT_TRUE(Timer()->IsPaused()); }},
        {6, 0, [] { EXPECT_FALSE(Timer()->IsPaused()); }},
        {7, 0, [] { EXPECT_FALSE(Countdown()->IsActive()); }},
        {9, 0, [] { EXPECT_TRUE(Countdown()->IsPaused()); }},
        {11, 1.5f, [] { EXPECT_EQ(Countdown()->GetTimeLeft(), 1025); }},
        {12, 1.5f, [] { EXPECT_EQ(Countdown()->GetTimeLeft(), 875); }},
        {14, 0, [] { EXPECT_FALSE(Countdown()->m_bVisible); }},
        {16, 0, [] { EXPECT_FALSE(Countdown()->m_bVisible3D); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("command " + std::to_string(c.command));
        Begin("settings type=1 level=1 timelimit=30\nnode class=43 key=3,1\nprop enum pCommand " +
              std::to_string(c.command) + "\nprop float pTime " + std::to_string(c.time) + "\n");
        for (int f = 0; f < 50; ++f) Frame();
        Countdown()->Begin(20.0f);
        Countdown()->Show(1);
        Countdown()->SetVisible3D(1);
        Countdown()->Pause(c.command == 10 ? 1 : 0);
        for (int f = 0; f < 50; ++f) Frame();
        ASSERT_EQ(Timer()->GetFrameTime(), 1400u);
        EXPECT_EQ(Enable(0), 0u) << "the node does not stay enabled";
        c.expect();
        EXPECT_EQ(EventLog(), std::vector<std::string>{"success 0"});
        EventLog().clear();
        Timer()->Stop();
        Enable(0);
        EXPECT_TRUE(Timer()->IsPaused()) << "a second enable runs nothing";
        EXPECT_TRUE(EventLog().empty()) << "and reports nothing";
    }
}

TEST_F(ClockNodeTest, CommandsWithoutAnActionChangeNoClockButSucceed) {
    for (const char* command : {"8", "0", "17", "-1"}) {
        SCOPED_TRACE(command);
        Begin(std::string("settings type=1 level=1 timelimit=30\nnode class=43 key=3,1\nprop enum pCommand ") + command +
              "\nprop float pTime 5\n");
        for (int f = 0; f < 20; ++f) Frame();
        Countdown()->Begin(20.0f);
        Enable(0);
        EXPECT_EQ(Timer()->GetFrameTime(), 1480u);
        EXPECT_EQ(Timer()->GetTimeLimitFrames(), 1500u);
        EXPECT_FALSE(Timer()->IsPaused());
        EXPECT_EQ(Countdown()->GetTimeLeft(), 1000);
        EXPECT_EQ(EventLog(), std::vector<std::string>{"success 0"});
    }
}

// The intro enabled at frame 10 of a 30-second career stunt, node 1 wired to its success.
constexpr const char* kIntro =
    "settings type=1 level=1 timelimit=30\n"
    "node class=45 key=3,1 wire=1:1\n"
    "node class=6 key=3,2\nprop float pTimeInterval 100\n";

TEST_F(ClockNodeTest, IntroCountsThreeTwoOneThenStartsTheClockWithAction) {
    Begin(kIntro);
    for (int f = 0; f < 10; ++f) Frame();
    EXPECT_EQ(Enable(0), 1u);
    EXPECT_TRUE(IsLogicNodeEnabled(Node(0)));
    EXPECT_TRUE(Timer()->IsPaused()) << "the clock is held from the enable";
    // Frame n after the enable: the text, then what is drawn of it (nothing, or alpha and scale).
    struct Step {
        int n;
        const char* text;
        std::optional<int> alpha;
        float scale;
    };
    const Step steps[] = {
        {1, "3", std::nullopt, 0},   // 0.02 s: f = 0.98, too early in the second
        {5, "3", 229, 3.6f},         // 0.1 s: the number appears at 3.6 times size
        {25, "3", 127, 2.0f},        // 0.5 s: half way
        {49, "3", 5, 0.08f},         // 0.98 s: nearly gone
        {50, "3", std::nullopt, 0},  // 1.0 s: f = 1, not drawn
        {56, "2", 224, 3.52f},       // 1.12 s
        {106, "1", 224, 3.52f},      // 2.12 s
        {150, "1", std::nullopt, 0}, // 3.0 s: still the count
        {151, "ACTION!", std::nullopt, 0}, // 3.02 s: f = 0.02 is not above 0.02
        {152, "ACTION!", 210, 0.16f},      // 3.04 s: alpha 220 - 10
        {175, "ACTION!", 93, 2.0f},        // 3.5 s: 220 - 127
        {194, "ACTION!", 0, 3.52f},        // 3.88 s: 220 - 224 is below 1
        {200, "ACTION!", std::nullopt, 0}, // 4.0 s
    };
    int n = 0;
    for (const Step& s : steps) {
        SCOPED_TRACE("frame " + std::to_string(s.n) + " after the enable");
        fe.drawn.clear();
        while (n < s.n) {
            ++n;
            fe.drawn.clear();
            Frame();
            if (n <= 150) {
                EXPECT_TRUE(Timer()->IsPaused()) << "the clock stays still until ACTION!";
                EXPECT_TRUE(EventLog().empty());
            }
        }
        EXPECT_STREQ(MissionIntroNode::GetText(), s.text);
        if (!s.alpha) {
            EXPECT_TRUE(fe.drawn.empty());
            continue;
        }
        ASSERT_EQ(fe.drawn.size(), 1u);
        const TextRecorder::Drawn& d = fe.drawn[0];
        EXPECT_EQ(d.text, s.text);
        EXPECT_EQ(std::vector<int>({d.x, d.y, d.font, d.r, d.g, d.b, d.a, d.align}),
                  std::vector<int>({320, 256, 0, 255, 255, 255, *s.alpha, 2}));
        EXPECT_NEAR(d.scaleX, s.scale, 1e-4f);
        EXPECT_EQ(d.scaleX, d.scaleY);
    }
    EXPECT_FALSE(Timer()->IsPaused());
    EXPECT_EQ(EventLog(), std::vector<std::string>{"success 0"}) << "success once, at ACTION!";
    EXPECT_TRUE(IsLogicNodeEnabled(Node(1))) << "the success wire is followed";
    EXPECT_TRUE(IsLogicNodeEnabled(Node(0)));
    Frame(); // 4.02 s: the intro switches itself off
    EXPECT_FALSE(IsLogicNodeEnabled(Node(0)));
    EXPECT_EQ(Timer()->GetFrameTime(), 1450u) << "the clock runs down from ACTION!";
}

TEST_F(ClockNodeTest, IntroEdgeCases) {
    // Enabled again while counting: the first start frame holds.
    Begin(kIntro);
    for (int f = 0; f < 10; ++f) Frame();
    Enable(0);
    for (int f = 0; f < 40; ++f) Frame();
    EXPECT_EQ(Enable(0), 0u);
    EXPECT_EQ(Object<MissionIntroNode>(0)->m_iFrameBegin, 10);

    // Switched off while counting: it stays off, and cannot be enabled again this run.
    EXPECT_EQ(Disable(0), 1u);
    EXPECT_TRUE(Object<MissionIntroNode>(0)->m_bComplete);
    EXPECT_EQ(Enable(0), 0u);
    for (int f = 0; f < 200; ++f) Frame();
    EXPECT_TRUE(EventLog().empty());

    // Overlays off: nothing drawn, but the clock starts and success comes at 3 s all the same.
    Begin(kIntro);
    EnableOverlays(0);
    fe.drawn.clear();
    Enable(0);
    for (int f = 0; f < 151; ++f) Frame();
    EXPECT_TRUE(fe.drawn.empty());
    EXPECT_FALSE(Timer()->IsPaused());
    EXPECT_EQ(EventLog(), std::vector<std::string>{"success 0"});
}

TEST_F(ClockNodeTest, ArenaGamesCountDownTheirLimitAndSayGo) {
    struct Case {
        int subType;
        bool moved; // the time limit moves to a paused countdown that fails the stunt at zero
    };
    for (const Case c : {Case{1, true}, Case{2, true}, Case{3, false}}) {
        SCOPED_TRACE("arena subtype " + std::to_string(c.subType));
        Begin("settings type=2 subtype=" + std::to_string(c.subType) + " level=1 timelimit=45\nnode class=45 key=3,1\n");
        Countdown()->Reset();
        Enable(0);
        EXPECT_EQ(Countdown()->IsActive(), c.moved);
        EXPECT_EQ(Timer()->GetTimeLimitFrames(), c.moved ? 0u : 2250u);
        if (c.moved) {
            EXPECT_EQ(Countdown()->GetTimeLeft(), 2250);
            EXPECT_TRUE(Countdown()->IsPaused());
            EXPECT_TRUE(Countdown()->m_bAutoFail);
            EXPECT_TRUE(Countdown()->m_bVisible);
            EXPECT_FALSE(Countdown()->m_bVisible3D);
        }
        for (int f = 0; f < 151; ++f) Frame();
        EXPECT_STREQ(MissionIntroNode::GetText(), "GO!");
        if (c.moved) {
            EXPECT_FALSE(Countdown()->IsPaused()) << "the countdown runs from GO!";
        }
        EXPECT_FALSE(Timer()->IsPaused());
    }
}

TEST_F(ClockNodeTest, IntroTextIsCutToItsBuffer) {
    const std::string longText(40, 'A');
    MissionIntroNode::SetText(longText.c_str());
    EXPECT_EQ(std::string(MissionIntroNode::GetText()), longText.substr(0, 19));
    MissionIntroNode::SetText("ACTION!");
    EXPECT_STREQ(MissionIntroNode::GetText(), "ACTION!");
}

} // namespace
} // namespace kvtest
