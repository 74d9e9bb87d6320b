// The game-state stack: requests, removal chains, focus notices, the arena and the registry.
#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "SystemSupport.h"
#include "System/Director/GameState.h"
#include "hw/trace.h"

namespace {

// Shared by all the test states and compared whole by the tests, so the order of the notices is
// checked along with their content. Build empties it when it is done, which leaves only what the
// step under test caused.
std::vector<std::string> g_log;

// Lower-case and without a prefix, so state 0xA1 appears in the expected logs as "a1" and BIG as
// "b16".
std::string Hex(DWORD v) {
    char b[32];
    std::snprintf(b, sizeof b, "%lx", static_cast<unsigned long>(v));
    return b;
}

// What each test state does when told something; set per test, keyed by the state's id.
struct Script {
    // The returned value decides whether the state stays: 0 gets it popped again within the same
    // tick.
    std::function<DWORD(void*, DWORD)> onInitialise;
    std::function<DWORD()> onFinish;
    std::function<void(DWORD, DWORD)> onFocusState;
};
// Looked up with operator[], so an id without a script gets an empty entry and the state falls
// back to its defaults: 1 from OnInitialise, 0 from OnFinish.
std::map<DWORD, Script> g_scripts;

// Notes every notice as "<id>:<notice>(<args>)".
class LoggedState : public CGameState {
public:
    // The notice is logged before the script runs, so whatever the script sets off appears after
    // it in the log.
    DWORD OnInitialise(void* p, DWORD code) override {
        g_log.push_back(Hex(m_dwID) + ":init(" + Hex(code) + ")");
        auto& s = g_scripts[m_dwID];
        return s.onInitialise ? s.onInitialise(p, code) : 1;
    }
    // The result travels on: it becomes the second argument of OnFocusState in the state below, if
    // that one is told at all.
    DWORD OnFinish() override {
        g_log.push_back(Hex(m_dwID) + ":finish");
        auto& s = g_scripts[m_dwID];
        return s.onFinish ? s.onFinish() : 0;
    }
    void OnFocusLost(DWORD id) override { g_log.push_back(Hex(m_dwID) + ":lost(" + Hex(id) + ")"); }
    void OnFocusState(DWORD id, DWORD result) override {
        g_log.push_back(Hex(m_dwID) + ":focus(" + Hex(id) + "," + Hex(result) + ")");
        auto& s = g_scripts[m_dwID];
        if (s.onFocusState) s.onFocusState(id, result);
    }
};

// Overrides the three forwarding notices, so it runs and draws alone.
class OpaqueState : public LoggedState {
public:
    // None of these overrides calls the base version, and that is what keeps the notice from
    // reaching the states underneath.
    void OnUpdate() override { g_log.push_back(Hex(m_dwID) + ":update"); }
    void OnRender3D(CBasicRenderer*) override { g_log.push_back(Hex(m_dwID) + ":render3d"); }
    void OnRender2D(CBasicRenderer*) override { g_log.push_back(Hex(m_dwID) + ":render2d"); }
};

// Large enough that two do not fit in the arena together.
class BigState : public LoggedState {
public:
    // Two payloads alone make 4,096 bytes, and the arena refuses to reach that figure; one still
    // fits above a small state.
    char payload[2048];
};

// Test-only ids; each id has its own class of behaviour.
enum : DWORD { A = 0xA1, B = 0xB1, C = 0xC1, Z = 0xF1, OPAQUE1 = 0xE1, OPAQUE2 = 0xE2, BIG = 0xB16, DUP = 0xD0 };

// Bakes the id into a plain function without parameters, so one state class can be registered
// under several ids.
template <class T, DWORD ID>
CGameState* Create() { return CreateGameState<T>(ID); }

// Constructed in this order: the registry lists them newest first.
CGameStateExporter s_ExporterA(&Create<LoggedState, A>, A, "StateA");
CGameStateExporter s_ExporterB(&Create<LoggedState, B>, B, "StateB");
CGameStateExporter s_ExporterC(&Create<LoggedState, C>, C, "StateC");
CGameStateExporter s_ExporterZ(&Create<LoggedState, Z>, Z, "StateZ");
CGameStateExporter s_ExporterO1(&Create<OpaqueState, OPAQUE1>, OPAQUE1, "Opaque1");
CGameStateExporter s_ExporterO2(&Create<OpaqueState, OPAQUE2>, OPAQUE2, "Opaque2");
CGameStateExporter s_ExporterBig(&Create<BigState, BIG>, BIG, "Big");
// Two exporters under one id, differing only in the class name, which is how the registry test
// tells which of them a lookup finds.
CGameStateExporter s_ExporterDup1(&Create<LoggedState, DUP>, DUP, "DupOlder");
CGameStateExporter s_ExporterDup2(&Create<LoggedState, DUP>, DUP, "DupNewer");

class GameStateTest : public ::testing::Test {
protected:
    void SetUp() override {
        kvtest::ResetConsole();
        g_log.clear();
        // Scripts may hold references to locals of the test that set them, so they must not
        // outlive it into the next one.
        g_scripts.clear();
    }
    // The stack has to be unwound before the arena is measured, as states still on it hold their
    // bytes.
    void TearDown() override {
        kvtest::UnwindStates();
        EXPECT_EQ(g_pStateMem->GetUsed(), 0) << "every state gave its arena bytes back";
        hw::trace::Enable(false);
    }

    // Requests the states one after the other, each applied by its own tick.
    void Build(std::initializer_list<DWORD> ids) {
        // Each id needs its own tick because a second request before the tick would replace the
        // first. The states go on top of whatever is already stacked: Build({A}) followed by
        // Build({BIG}) gives A, BIG.
        for (DWORD id : ids) {
            SetGameState(id, nullptr, 0);
            g_pSystem->ManageGameState();
        }
        g_log.clear();
    }

    // Walks from the top state down and inserts at the front, so the result reads bottom first, in
    // the order the states were pushed.
    std::vector<DWORD> Stack() const {
        std::vector<DWORD> ids;
        for (CGameState* s = g_pCurrentState; s; s = s->GetPreviousState()) ids.insert(ids.begin(), s->GetStateID());
        return ids;
    }
};

using Log = std::vector<std::string>;

TEST_F(GameStateTest, ARequestIsPushedOnTheNextTickWithItsParameters) {
    int param = 0;
    void* seen = nullptr;
    g_scripts[A].onInitialise = [&](void* p, DWORD) { seen = p; return DWORD(1); };
    SetGameState(A, &param, 0x55);
    EXPECT_EQ(g_pCurrentState, nullptr) << "nothing happens before the tick";
    g_pSystem->ManageGameState();
    EXPECT_EQ(Stack(), std::vector<DWORD>{A});
    EXPECT_EQ(seen, &param);
    EXPECT_EQ(g_log, Log{"a1:init(55)"});
    EXPECT_EQ(gs_dwPendingGameState, 0u);
}

// Only one request is kept, and the later call replaces id, parameter and code together. B is not
// even initialised, so the log holds C's notice alone.
TEST_F(GameStateTest, TheLaterOfTwoRequestsWins) {
    int p1 = 0, p2 = 0;
    void* seen = nullptr;
    g_scripts[C].onInitialise = [&](void* p, DWORD) { seen = p; return DWORD(1); };
    SetGameState(B, &p1, 1);
    SetGameState(C, &p2, 2);
    g_pSystem->ManageGameState();
    EXPECT_EQ(Stack(), std::vector<DWORD>{C});
    EXPECT_EQ(seen, &p2);
    EXPECT_EQ(g_log, Log{"c1:init(2)"});
}

// By the time A's OnInitialise makes the request, A already counts as the current state, so it is
// told it lost the focus before B starts.
TEST_F(GameStateTest, AStateRequestedFromOnInitialiseIsPushedInTheSameTick) {
    g_scripts[A].onInitialise = [](void*, DWORD) { SetGameState(B, nullptr, 7); return DWORD(1); };
    SetGameState(A, nullptr, 0);
    g_pSystem->ManageGameState();
    EXPECT_EQ(Stack(), (std::vector<DWORD>{A, B}));
    EXPECT_EQ(g_log, (Log{"a1:init(0)", "a1:lost(b1)", "b1:init(7)"}));
}

TEST_F(GameStateTest, RemovalTellsTheExposedStateWhichEndedAndWithWhatResult) {
    struct Case {
        const char* name;
        std::function<void()> arrange;
        std::vector<DWORD> after;
        Log log;
    } cases[] = {
        {"plain removal",
         [] { g_scripts[C].onFinish = [] { return DWORD(0x99); }; },
         {A, B},
         {"c1:finish", "b1:focus(c1,99)"}},
        {"a chain: the exposed state removes itself from OnFocusState",
         [] {
             // C ends with 3 and B hears focus(c1,3); B then sets the removal flag, ends with 4,
             // and A hears focus(b1,4). A has no script, so the chain stops there, all in one
             // tick.
             g_scripts[C].onFinish = [] { return DWORD(3); };
             g_scripts[B].onFinish = [] { return DWORD(4); };
             g_scripts[B].onFocusState = [](DWORD, DWORD) { g_bRemoveGameState = 1; };
         },
         {A},
         {"c1:finish", "b1:focus(c1,3)", "b1:finish", "a1:focus(b1,4)"}},
        {"removal and a new request in the same tick: the exposed state is not told",
         [] { SetGameState(Z, nullptr, 0); },
         {A, B, Z},
         {"c1:finish", "b1:lost(f1)", "f1:init(0)"}},
        {"a request made in OnFinish also skips the notice",
         [] { g_scripts[C].onFinish = [] { SetGameState(Z, nullptr, 0); return DWORD(0); }; },
         {A, B, Z},
         {"c1:finish", "b1:lost(f1)", "f1:init(0)"}},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        // SetUp runs once for the whole table, so each case clears away the stack and scripts of
        // the one before.
        kvtest::UnwindStates();
        g_scripts.clear();
        Build({A, B, C});
        // Must follow Build: a request or script put in place earlier would be used up by Build's
        // own ticks.
        c.arrange();
        g_bRemoveGameState = 1;
        // Removal is handled before a pending request, so Z lands on B, and B gets only the lost
        // notice in place of a focus notice.
        g_pSystem->ManageGameState();
        EXPECT_EQ(Stack(), c.after);
        EXPECT_EQ(g_log, c.log);
        EXPECT_EQ(g_bRemoveGameState, 0);
    }
}

// A refusal takes the ordinary way out: the state below first loses the focus, the refusing state
// still gets OnFinish, and its result 0x77 is handed down.
TEST_F(GameStateTest, AStateThatRefusesToStartIsPoppedAtOnce) {
    Build({A});
    int used = g_pStateMem->GetUsed();
    g_scripts[Z].onInitialise = [](void*, DWORD) { return DWORD(0); };
    g_scripts[Z].onFinish = [] { return DWORD(0x77); };
    SetGameState(Z, nullptr, 0);
    g_pSystem->ManageGameState();
    EXPECT_EQ(Stack(), std::vector<DWORD>{A});
    EXPECT_EQ(g_log, (Log{"a1:lost(f1)", "f1:init(0)", "f1:finish", "a1:focus(f1,77)"}));
    EXPECT_EQ(g_pStateMem->GetUsed(), used);
}

TEST_F(GameStateTest, UnregisteredIdsAndFullArenasPushNothing) {
    Build({A});
    SetGameState(0xDEAD, nullptr, 0);
    g_pSystem->ManageGameState();
    EXPECT_EQ(Stack(), std::vector<DWORD>{A});
    EXPECT_EQ(gs_dwPendingGameState, 0u);
    EXPECT_TRUE(g_log.empty()) << "a request nobody can serve changes nothing";

    Build({BIG});
    SetGameState(BIG, nullptr, 0);
    g_pSystem->ManageGameState();
    EXPECT_EQ(Stack(), (std::vector<DWORD>{A, BIG}));
    EXPECT_EQ(gs_dwPendingGameState, 0u);
    // Build has already cleared the first BIG's start from the log, so a single entry here would
    // mean that the second was started too.
    EXPECT_EQ(std::count(g_log.begin(), g_log.end(), "b16:init(0)"), 0);
}

TEST_F(GameStateTest, OnlyTheBaseNoticesPassUpdateAndDrawingDown) {
    // OPAQUE1 at the bottom, then a plain state over it: the plain one lets OPAQUE1 run.
    Build({OPAQUE1, A});
    // The top state A logs nothing itself; the base notices hand each call down to OPAQUE1.
    g_pCurrentState->OnUpdate();
    g_pCurrentState->OnRender3D(nullptr);
    g_pCurrentState->OnRender2D(nullptr);
    EXPECT_EQ(g_log, (Log{"e1:update", "e1:render3d", "e1:render2d"}));

    // A state that overrides them runs and draws alone.
    Build({OPAQUE2});
    g_pCurrentState->OnUpdate();
    g_pCurrentState->OnRender3D(nullptr);
    g_pCurrentState->OnRender2D(nullptr);
    EXPECT_EQ(g_log, (Log{"e2:update", "e2:render3d", "e2:render2d"}));
}

// Bytes in use must stay below 4,096, so 4,095 is the largest block: after 4,000, another 96 is
// refused while 95 fits. Delete takes a size and no pointer, so blocks have to be given back in
// reverse order.
TEST_F(GameStateTest, TheArenaIsStrictlyLastInFirstOut) {
    CStateMem mem;
    EXPECT_EQ(mem.New(4096), nullptr);
    void* all = mem.New(4095);
    EXPECT_EQ(all, mem.memory);
    EXPECT_EQ(mem.New(1), nullptr);
    mem.Delete(4095);
    void* a = mem.New(4000);
    EXPECT_EQ(mem.New(96), nullptr) << "4,096 bytes in use is refused";
    void* b = mem.New(95);
    EXPECT_EQ(b, static_cast<char*>(a) + 4000);
    mem.Delete(95);
    mem.Delete(4000);
    EXPECT_EQ(mem.GetUsed(), 0);

    // States take their size rounded up to 16, and give it back as they are popped.
    Build({A, B, OPAQUE1});
    // The arena itself packs blocks without padding, as the 95 bytes right behind the 4,000 show.
    // The rounding in ArenaSize is what keeps the next state on a 16-byte boundary.
    int each = CGameState::ArenaSize(sizeof(LoggedState));
    EXPECT_EQ(each % 16, 0);
    EXPECT_EQ(g_pStateMem->GetUsed(), 2 * each + CGameState::ArenaSize(sizeof(OpaqueState)));
    CGameState* top = g_pCurrentState;
    EXPECT_EQ(reinterpret_cast<char*>(top), g_pStateMem->memory + 2 * each);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(top) % 16, 0u);
}

TEST_F(GameStateTest, TheRegistryListsExportersNewestFirst) {
    // Counts from the head of the list, so a smaller position means a newer exporter.
    auto position = [](const CGameStateExporter* e) {
        int i = 0;
        for (auto* p = CGameStateExporter::m_pExportList; p; p = p->m_pNext, ++i)
            if (p == e) return i;
        return -1;
    };
    EXPECT_LT(position(&s_ExporterC), position(&s_ExporterB));
    EXPECT_LT(position(&s_ExporterB), position(&s_ExporterA));
    EXPECT_STREQ(CGameStateExporter::FindGameState(DUP)->m_pszClassname, "DupNewer");
    EXPECT_STREQ(CGameStateExporter::FindGameState(0)->m_pszClassname, "CGameState");
    EXPECT_STREQ(CGameStateExporter::FindGameState(2)->m_pszClassname, "CNormalState");
    EXPECT_EQ(CGameStateExporter::FindGameState(0xDEAD), nullptr);
}

TEST_F(GameStateTest, TheNormalStateRunsTheMissionAndDrawsLevelThenMission) {
    SetGameState(2, nullptr, 0);
    g_pSystem->ManageGameState();
    ASSERT_NE(g_pCurrentState, nullptr);
    EXPECT_EQ(g_pCurrentState->GetStateID(), 2u);
    // Drops whatever pushing the state traced, so that only the three calls below are compared.
    hw::trace::Clear();
    g_pCurrentState->OnUpdate();
    g_pCurrentState->OnRender3D(nullptr);
    g_pCurrentState->OnRender2D(nullptr);
    EXPECT_EQ(kvtest::TakeTrace(),
              (Log{"CMission::OnUpdate", "CLevel::OnRender3D", "CMission::OnRender3D", "CMission::OnRender2D"}));
    g_bRemoveGameState = 1;
    g_pSystem->ManageGameState();
    EXPECT_EQ(g_pCurrentState, nullptr);
}

} // namespace
