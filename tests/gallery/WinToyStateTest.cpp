// The won-toy gallery on the state stack, over a disc holding a toy archive (and, where a case
// needs it, the won car's vehicle file), with a recording front end and recorded prop instances:
// which items it shows and in what order, the slide and the turn, where each image is drawn, the
// caption, the pad pulled, the menu at the end, and what it gives back.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "Actors/Car.h"
#include "Actors/VehicleManager.h"
#include "Actors/Wheel.h"
#include "Game/WinToy/WinToyCars.h"
#include "Game/GameStateIds.h"
#include "Game/InGameStates/BasicGameState.h"
#include "Game/InGameStates/WinToyState.h"
#include "Mission/Prop.h"
#include "Mission/PropSeams.h"
#include "Renderer/FrontEnd.h"
#include "Renderer/Shadow.h"
#include "SystemSupport.h"
#include "System/File.h"
#include "System/Heap/Heap.h"
#include "System/Input.h"
#include "System/System.h"
#include "fep/NullFrontend.h"
#include "toyarc/ToyArcWriter.h"
#include "van/VanWriter.h"

namespace {

struct Drawn {
    std::string text;
    int x, y, font;
    float sx, sy;
    int r, g, b, a, align;
};

// The front end the gallery talks to: what it was asked to show, handle and draw.
class RecordingFrontend : public kvfep::NullFrontend {
public:
    using kvfep::NullFrontend::DrawString;
    std::vector<std::string> screens;
    std::vector<unsigned> pads;
    std::vector<Drawn> strings;
    int scenes = 0;
    FE_MESSAGE_HANDLER SetMessageHandler(FE_MESSAGE_HANDLER h) override { return h; }
    int HandleUserInput(unsigned int pad) override {
        pads.push_back(pad);
        return 0;
    }
    void DrawScene() override { ++scenes; }
    void DrawString(const char* text, short x, short y, unsigned char font, float sx, float sy, unsigned char r,
                    unsigned char g, unsigned char b, unsigned char a, unsigned char align) override {
        strings.push_back({text, x, y, font, sx, sy, r, g, b, a, align});
    }
    void SetScreen(char* label, bool, bool, bool) override { screens.emplace_back(label); }
};

std::vector<PropRenderInstance>& Queued() {
    static std::vector<PropRenderInstance> s;
    return s;
}

constexpr int kCarType = 1; // the sample stunt's car
constexpr int kNoToy = -1;

struct Won {
    int carA = -1, carB = -1, toyA = -1, toyB = -1;
};

class WinToyStateTest : public ::testing::Test {
protected:
    void SetUp() override {
        kvtest::ResetConsole();
        m_savedSeam = PropSeam();
        PropSeam().IsCulled = [](const MAm4&, MAv4, const BoundingSphere&) { return false; };
        PropSeam().IsClipped = [](const MAm4&, MAv4, const BoundingSphere&, float* z) {
            *z = 7.0f;
            return false;
        };
        PropSeam().Queue = [](const PropRenderInstance& i) { Queued().push_back(i); };
        Queued().clear();
        CBasicGameState::m_pFrontendInterface = &m_frontend;
        ResetWinToyInfo();
    }
    void TearDown() override {
        kvtest::UnwindStates();
        CBasicGameState::m_pFrontendInterface = nullptr;
        PropSeam() = m_savedSeam;
        m_disc.reset();
        ResetWinToyInfo();
    }
    // The disc: a toy archive of `archive` (empty: none) and the won car's file when asked.
    void Disc(const std::vector<uint8_t>& archive, bool withCar = false) {
        std::vector<std::pair<std::string, std::vector<uint8_t>>> files;
        if (!archive.empty()) files.emplace_back("MEDIA/PROPS.ARC", archive);
        if (withCar) {
            std::string name = vehicleDesc[ModelIndex(WinToyCarVehicle(kCarType))].sFile;
            for (char& c : name) c = c == '\\' ? '/' : static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            files.emplace_back(name, van::Write(van::SampleCar()));
        }
        m_disc.reset(); // the old disc's end forgets the disc folder
        m_disc = std::make_unique<kvtest::TempDisc>(files);
    }
    static std::vector<uint8_t> Archive(float crate = 1.2f) {
        kvtoyarc::ArchiveDesc desc;
        desc.toys = {kvtoyarc::Toy(kvtoyarc::ColouredCrate(crate, 0x802080F0u)), kvtoyarc::Toy(kvtoyarc::ColouredCrate(0.8f, 0x80F08020u))};
        std::vector<uint8_t> bytes;
        std::string error;
        EXPECT_TRUE(kvtoyarc::WriteToyArchive(desc, bytes, error)) << error;
        return bytes;
    }
    CWinToyState* Open(const Won& won, const char* menu = nullptr) {
        *GetWinToyInfo() = {won.carA, won.carB, won.toyA, won.toyB};
        SetGameState(GS_CWinToyState, const_cast<char*>(menu), 0);
        g_pSystem->ManageGameState();
        if (!g_pCurrentState || g_pCurrentState->GetStateID() != GS_CWinToyState) return nullptr;
        return static_cast<CWinToyState*>(g_pCurrentState);
    }
    // Cross, then updates until the gallery is idle again (a slide) or has asked for the menu.
    // The number of updates the slide took (0 when Cross asked for the menu).
    int Cross(CWinToyState* g) {
        g->UpdateWithInput(true, MENU_SELECT);
        if (gs_dwPendingGameState == GS_CInGameMenuState) return 0;
        int n = 0;
        while (g->m_State == CWinToyState::State_SlideLeft && n < 1000) {
            g->UpdateWithInput(true, 0);
            ++n;
        }
        return n;
    }

    RecordingFrontend m_frontend;
    std::unique_ptr<kvtest::TempDisc> m_disc;
    PropSeams m_savedSeam;
};

TEST_F(WinToyStateTest, CrossStepsThroughThePrizesInOrderAndTheLastOpensTheMenu) {
    Disc(Archive());
    struct Case {
        const char* what;
        Won won;
        std::vector<int> shown; // positions, from the first; the Cross after the last opens the menu
    };
    const Case cases[] = {
        {"only a toy", {-1, -1, 9, -1}, {2}},
        {"a car and two toys", {kCarType, -1, 9, 10}, {0, 2, 3}},
        {"the promotion car and the second toy", {-1, kCarType, -1, 10}, {1, 3}},
        {"both cars", {kCarType, kCarType, -1, -1}, {0, 1}},
        {"nothing", {}, {3}},
        {"a toy of the first nine groups is not shown", {-1, -1, 4, 10}, {3}},
        {"a toy past the table is counted without a model", {-1, -1, 9, 40}, {2, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_frontend = RecordingFrontend{};
        CWinToyState* g = Open(c.won);
        ASSERT_NE(g, nullptr);
        EXPECT_EQ(m_frontend.screens, std::vector<std::string>{"WINN"});
        std::vector<int> shown{g->m_iPosition};
        while (Cross(g) > 0) shown.push_back(g->m_iPosition);
        EXPECT_EQ(shown, c.shown);
        EXPECT_EQ(gs_dwPendingGameState, static_cast<DWORD>(GS_CInGameMenuState));
        EXPECT_EQ(m_frontend.screens.back(), "Endg");
        kvtest::UnwindStates();
        ResetWinToyInfo();
    }
    // The record's toy ids became archive indices (or -1) at the start, and the end cleared all.
    Open({-1, -1, 4, 33});
    EXPECT_EQ(GetWinToyInfo()->iToyA, -1);
    EXPECT_EQ(GetWinToyInfo()->iToyB, 24);
}

TEST_F(WinToyStateTest, TheShownItemTurnsAndASlideTakesFiftySixUpdatesAlongTheSmoothCurve) {
    Disc(Archive());
    CWinToyState* g = Open({-1, -1, 9, 10});
    ASSERT_NE(g, nullptr);
    for (int i = 0; i < 10; ++i) g->UpdateWithInput(true, 0);
    EXPECT_FLOAT_EQ(g->m_fVehicleRotation, 5.0f);
    // 720 more half degrees come back round.
    for (int i = 0; i < 720; ++i) g->UpdateWithInput(true, 0);
    EXPECT_NEAR(g->m_fVehicleRotation, 5.0f, 1e-3f);

    g->UpdateWithInput(true, MENU_SELECT);
    ASSERT_EQ(g->m_State, CWinToyState::State_SlideLeft);
    const float turned = g->m_fVehicleRotation;
    for (int i = 1; i <= 55; ++i) g->UpdateWithInput(true, 0);
    EXPECT_EQ(g->m_State, CWinToyState::State_SlideLeft) << "still sliding after 55 updates";
    EXPECT_EQ(g->m_iPosition, 2);
    EXPECT_EQ(g->m_fVehicleRotation, turned) << "the turn stands still during a slide";
    g->UpdateWithInput(true, 0);
    EXPECT_EQ(g->m_State, CWinToyState::State_Idle);
    EXPECT_EQ(g->m_iPosition, 3);
    EXPECT_EQ(g->m_fSlideTime, 0.0f);

    // x = 13 t^2 (3 - 2t); from half-way the next item is shown, 13 further left.
    struct At {
        float t;
        int item;
        float x;
    };
    g->m_iPosition = 2;
    g->m_State = CWinToyState::State_SlideLeft;
    for (const At& a : {At{0.0f, 2, 0.0f}, At{0.25f, 2, 2.03125f}, At{0.49f, 2, 13 * 0.49f * 0.49f * (3 - 0.98f)},
                        At{0.5f, 3, -6.5f}, At{0.75f, 3, 13 * 0.5625f * 1.5f - 13}, At{1.0f, 3, 0.0f}}) {
        g->m_fSlideTime = a.t;
        MAv3 p;
        g->GetItemPosition(p, g->GetVisibleItem());
        EXPECT_EQ(g->GetVisibleItem(), a.item) << "t " << a.t;
        EXPECT_NEAR(p[0], a.x, 1e-5f) << "t " << a.t;
        EXPECT_FLOAT_EQ(p[2], 7.1f);
    }
    EXPECT_FLOAT_EQ(CWinToyState::ComputeXCoordinate(0.5f), 6.5f);
}

TEST_F(WinToyStateTest, AToyIsDrawnOnTheFloorAndAgainAsItsMirrorImageBelowIt) {
    // A crate too big for the gallery (radius 0.87 x 3 = 2.61) is scaled down to radius 2.3.
    Disc(Archive(3.0f));
    CWinToyState* g = Open({-1, -1, 9, -1});
    ASSERT_NE(g, nullptr);
    for (int i = 0; i < 60; ++i) g->UpdateWithInput(true, 0); // turned 30 degrees
    Queued().clear();
    g->OnRender3D(nullptr);
    ASSERT_EQ(Queued().size(), 2u) << "the crate and its mirror image";
    const float s = 2.3f / (0.87f * 3.0f), c30 = std::cos(30.0f * 3.14159265f / 180.0f), s30 = std::sin(30.0f * 3.14159265f / 180.0f);
    const MAm4& direct = Queued()[0].world;
    const MAm4& mirror = Queued()[1].world;
    for (const PropRenderInstance& i : Queued()) {
        EXPECT_FLOAT_EQ(i.scale[0], s);
        EXPECT_FLOAT_EQ(i.scale[1], s);
    }
    // The crate's top corner (1.5, 3, 1.5) over its origin (its panel stands 1.5 up), turned
    // about +y, with the origin on the floor.
    const MAv3 corner(1.5f, 1.5f, 1.5f);
    const MAv3 expected(1.5f * c30 + 1.5f * s30, -1.3f + 3.0f, -1.5f * s30 + 1.5f * c30 + 7.1f);
    const MAv3 d = direct * corner, m = mirror * corner;
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(d[k], expected[k], 1e-4f) << "direct, axis " << k;
    // The mirror image is the direct one reflected in the floor plane y = -1.3.
    EXPECT_NEAR(m[0], d[0], 1e-4f);
    EXPECT_NEAR(m[1], -2.6f - d[1], 1e-4f);
    EXPECT_NEAR(m[2], d[2], 1e-4f);
}

TEST_F(WinToyStateTest, TheCaptionNamesTheItemAndFadesWithTheSlide) {
    Disc(Archive());
    CWinToyState* g = Open({kCarType, -1, 9, -1});
    ASSERT_NE(g, nullptr);
    struct Case {
        bool sliding;
        float t;
        const char* text;
        int alpha;
    };
    const Case cases[] = {{false, 0.0f, "a new car", 255},      {true, 0.0f, "a new car", 255},
                          {true, 0.25f, "a new car", 127},      {true, 0.49f, "a new car", 5},
                          {true, 0.5f, "a new arena toy", 0},   {true, 0.75f, "a new arena toy", 127},
                          {true, 0.999f, "a new arena toy", 254}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.t);
        g->m_State = c.sliding ? CWinToyState::State_SlideLeft : CWinToyState::State_Idle;
        g->m_fSlideTime = c.t;
        m_frontend.strings.clear();
        g->OnRender2D(nullptr);
        ASSERT_EQ(m_frontend.strings.size(), 1u);
        const Drawn& d = m_frontend.strings[0];
        EXPECT_EQ(d.text, c.text);
        EXPECT_EQ(d.a, c.alpha);
        // Centred on the screen's middle, its top on line 88.
        EXPECT_EQ(d.x, 320);
        EXPECT_EQ(d.y, 96);
        EXPECT_EQ(d.align, 2);
        EXPECT_EQ(d.font, 0);
        EXPECT_EQ(d.sx, 1.0f);
        EXPECT_EQ(d.sy, 0.8f);
        EXPECT_EQ(d.r + d.g + d.b, 3 * 255);
    }
}

TEST_F(WinToyStateTest, WithThePadPulledNothingMovesAndOnlyTheNoPadCodeReachesTheFrontEnd) {
    Disc(Archive());
    CWinToyState* g = Open({-1, -1, 9, 10});
    ASSERT_NE(g, nullptr);
    m_frontend.pads.clear();
    for (int i = 0; i < 5; ++i) g->UpdateWithInput(false, MENU_SELECT);
    EXPECT_EQ(g->m_fVehicleRotation, 0.0f);
    EXPECT_EQ(g->m_State, CWinToyState::State_Idle);
    EXPECT_EQ(m_frontend.pads, std::vector<unsigned>(5, 0x8000u));
    g->UpdateWithInput(true, MENU_SELECT);
    EXPECT_EQ(g->m_State, CWinToyState::State_SlideLeft);
    EXPECT_EQ(m_frontend.pads.back(), 0u) << "the menu word is the game's: the front end gets no buttons";
}

TEST_F(WinToyStateTest, ToysThatFailToLoadAreCountedAndCaptionedButDrawNothing) {
    std::vector<uint8_t> foreign = Archive();
    foreign[0] = 'Z';
    std::vector<uint8_t> broken = Archive();
    broken[128 + 12] = 0x7F; // the first block's record count past the block
    struct Case {
        const char* what;
        std::vector<uint8_t> archive;
        Won won;
    };
    const Case cases[] = {
        {"no archive", {}, {-1, -1, 9, -1}},
        {"a foreign archive", foreign, {-1, -1, 9, -1}},
        {"an index past the archive", Archive(), {-1, -1, 12, -1}},
        {"a broken block", broken, {-1, -1, 9, -1}},
        {"a car without its vehicle file", Archive(), {kCarType, -1, -1, -1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Disc(c.archive);
        m_frontend = RecordingFrontend{};
        CWinToyState* g = Open(c.won);
        ASSERT_NE(g, nullptr);
        EXPECT_EQ(g->m_ToyProp[0].pProp, nullptr);
        EXPECT_EQ(g->m_pCarA, nullptr);
        Queued().clear();
        g->OnRender3D(nullptr);
        g->OnRender2D(nullptr);
        EXPECT_TRUE(Queued().empty());
        ASSERT_EQ(m_frontend.strings.size(), 1u) << "still captioned";
        EXPECT_EQ(Cross(g), 0) << "the only item: Cross opens the menu";
        kvtest::UnwindStates();
    }
}

TEST_F(WinToyStateTest, TheWonCarIsBuiltForDisplayAndTheEndGivesBackEverythingWithTheMenuResult) {
    Disc(Archive(), true);
    const int framesBefore = renderer_m().numberFrames;
    enableShadows = true;
    {
        // The disc's directory is read on the first open and stays for the run.
        CFile warm;
        ASSERT_TRUE(warm.Open("Media\\Props.arc", CFILE_READ));
    }
    const unsigned heapBefore = totalUsed;
    const int partsBefore = PropPoolLiveParts();
    CWinToyState* g = Open({kCarType, -1, 9, 10}, "ENDG");
    ASSERT_NE(g, nullptr);
    ASSERT_NE(g->m_pCarA, nullptr);
    EXPECT_GT(g->m_pCarA->GetWheelCount(), 0);
    EXPECT_NE(g->m_pCarA->GetParts(), nullptr);
    for (int i = 0; i < g->m_pCarA->GetWheelCount(); ++i) EXPECT_FLOAT_EQ(g->m_pCarA->GetWheel(i)->susCompression, 0.073f);
    EXPECT_FALSE(enableShadows);
    EXPECT_EQ(renderer_m().numberFrames, 1);
    EXPECT_GT(PropPoolLiveParts(), partsBefore);
    // The car stands on the floor: its first wheel's contact point is at y = -1.3.
    MAv3 p;
    g->GetItemPosition(p, CWinToyState::ITEM_CAR_A);
    EXPECT_LT(p[1], 0.0f);

    while (Cross(g) > 0) {
    }
    EXPECT_EQ(m_frontend.screens.back(), "ENDG");
    // The menu ends with its result: the gallery ends with it and gives everything back.
    g->OnFocusState(GS_CInGameMenuState, 2);
    EXPECT_TRUE(g_bRemoveGameState);
    EXPECT_EQ(g->OnFinish(), 2u);
    g_bRemoveGameState = 0;
    EXPECT_EQ(renderer_m().numberFrames, framesBefore);
    EXPECT_TRUE(enableShadows);
    EXPECT_EQ(PropPoolLiveParts(), partsBefore);
    EXPECT_EQ(g->m_pCarA, nullptr);
    EXPECT_EQ(g->m_ToyProp[0].pRawData, nullptr);
    const _tagWINTOY_INFO* w = GetWinToyInfo();
    EXPECT_EQ(w->iVehicleA + w->iVehicleB + w->iToyA + w->iToyB, -4);
    enableShadows = false;
    kvtest::UnwindStates();
    EXPECT_EQ(totalUsed, heapBefore) << "the heap holds what it held before";
}

} // namespace
