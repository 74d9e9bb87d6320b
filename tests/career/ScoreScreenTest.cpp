// The score screen: the handler's text and state replies for the scoring state on top, the sprite
// set's texture choice, the shipped project loading through the library with every item's query
// answered, and its text reaching the renderer as glyphs of the set's font page.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Frontend/FEReply.h"
#include "Game/InGameStates/InGameMenu.h"
#include "Game/InGameStates/ScoreScreen.h"
#include "Game/InGameStates/ScoringState.h"
#include "Renderer/CompiledTextureSet.h"
#include "Renderer/FrontEnd.h"
#include "Renderer/GsPackets.h"
#include "Renderer/TextureSet.h"
#include "System/Heap/Heap.h"
#include "System/SystemUtilities.h"
#include "felib/Source/IFrontend.h"
#include "fep/ScoreProject.h"
#include "files/DiscFixture.h"
#include "career/StuntFixture.h"

namespace {

std::string Reply(unsigned short message, unsigned short item) {
    unsigned short data[4] = {};
    ScoreMessageHandler(message, item, data);
    if (data[0] != 0xFFFE) return "<no text>";
    std::string s;
    for (const unsigned short* p = FEReplyText(); *p; ++p) s += static_cast<char>(*p);
    return s;
}

int State(unsigned short item) {
    unsigned short data[4] = {};
    ScoreMessageHandler(130, item, data);
    return data[0] == 0xFFFC ? data[2] : -1;
}

class ScoreScreen : public ::testing::Test {
protected:
    void SetUp() override {
        Career = CCareer();
        CScoringState::piMenus = nullptr;
        CScoringState::s_bStuntOver = false;
        kvtest::PlayStunt(0, 1); // "stunt 2" of "London", 12.5 s left
    }
    void TearDown() override {
        kvtest::LeaveStunt();
        SetScoreScreenState(nullptr);
    }
    CScoringState state;
};

TEST_F(ScoreScreen, OutOfTimeShowsOnlyTitlesAndTheReason) {
    state.OnInitialise(nullptr, static_cast<DWORD>(static_cast<u32>(-3)));
    EXPECT_EQ(Reply(128, 0), "Toothless In Wapping");
    EXPECT_EQ(Reply(128, 16), "Toothless In Wapping");
    EXPECT_EQ(Reply(128, 1), "Safe Stealin'");
    EXPECT_EQ(Reply(128, 11), "SCENE FAILED : OUT OF TIME");
    for (unsigned short item : {2, 3, 4, 5, 6, 7, 8, 9, 10, 12, 13, 19, 20, 21}) EXPECT_EQ(Reply(128, item), "") << item;
    EXPECT_EQ(State(17), 0);
    EXPECT_EQ(State(18), 0);
    EXPECT_EQ(State(14), 1);
    EXPECT_EQ(State(22), 2);
    CScoringState::s_bStuntOver = true;
    EXPECT_EQ(State(22), 1);
}

TEST_F(ScoreScreen, PassedStuntShowsPayLines) {
    state.OnInitialise(nullptr, 100);
    EXPECT_EQ(Reply(128, 2), "Rookie Daily Pay");
    EXPECT_EQ(Reply(128, 3), "$200");
    EXPECT_EQ(Reply(128, 4), "$2000");
    EXPECT_EQ(Reply(128, 5), "Accuracy Bonus");
    EXPECT_EQ(Reply(128, 6), "$2500");
    EXPECT_EQ(Reply(128, 7), "$4700");
    EXPECT_EQ(Reply(128, 12), "Pay For Scene");
    EXPECT_EQ(Reply(128, 13), "Total Career Earnings");
    EXPECT_EQ(Reply(128, 19), "Time Bonus");
    EXPECT_EQ(Reply(128, 20), "100%");
    EXPECT_EQ(Reply(128, 21), "12.50 Secs");
    EXPECT_EQ(Reply(128, 11), "");
    EXPECT_EQ(State(17), 1);
    // A state query for a text item answers the text too.
    EXPECT_EQ(Reply(130, 7), "$4700");
}

TEST_F(ScoreScreen, ReasonTextsByPrefix) {
    struct Case {
        int type;
        int level, mission;
        int code;
        const char* line;
    } cases[] = {
        {kvtest::kArenaGame, 0, 1, -4, "TEST FAILED : WHAT HAVE YOU DONE TO THE VEHICLE?"},
        {kvtest::kArenaEditor, 0, 1, -4, " : THE VEHICLE IS TOTALLED!"},
        {0, 5, 0, -13, "SHOW FAILED : STAY BEHIND THE CHASE CAR!"},
        {0, 0, 1, -12, "SCENE FAILED : STAY AHEAD OF THE TANK!"},
        {0, 0, 1, -1, "SCENE FAILED : WHERE WERE YOU GOING?"},
    };
    for (const Case& c : cases) {
        kvtest::PlayStunt(c.level, c.mission, 625, c.type);
        state.OnInitialise(nullptr, static_cast<DWORD>(static_cast<u32>(c.code)));
        EXPECT_EQ(Reply(128, 11), c.line) << c.code;
    }
    // Without a scoring state the handler answers nothing.
    SetScoreScreenState(nullptr);
    EXPECT_EQ(Reply(128, 0), "<no text>");
}

TEST(ScoreSprites, TextureFourByGame) {
    EXPECT_EQ(ScoreSpriteTexture(4, 2), 9);
    EXPECT_EQ(ScoreSpriteTexture(4, 3), 5);
    EXPECT_EQ(ScoreSpriteTexture(4, 0), 4);
    EXPECT_EQ(ScoreSpriteTexture(3, 2), -1);
}

class ScoreProjectTest : public kvtest::DiscTest {};

// The shipped score project's files as the disc's archive names them.
std::vector<kvarchive::Entry> ScoreProjectEntries() {
    std::vector<kvarchive::Entry> entries;
    for (const auto& [name, data] : kvfep::BuildProject(kvfep::ScoreProject(), kvfep::kScoreName)) {
        std::string rel = name;
        for (char& c : rel)
            if (c == '\\') c = '/';
        entries.push_back({rel, data});
    }
    return entries;
}

TEST_F(ScoreProjectTest, TheShippedProjectLoadsWithItsSpriteSet) {
    std::vector<kvarchive::Entry> entries = ScoreProjectEntries();
    std::vector<uint8_t> set = kvfep::ScoreSpriteSet();
    ASSERT_FALSE(set.empty());
    entries.push_back({"FRONTEND/SCORE/GRAPHICS/WIN.TSC", set});
    WriteArchive(entries);
    SCompiledTsdHeader* pSet = nullptr;
    IFrontend* pFrontend = InitaliseScoreMenu(pSet);
    ASSERT_NE(pFrontend, nullptr);
    EXPECT_NE(pSet, nullptr);
    EXPECT_STREQ(pFrontend->GetScreenLabel(), "MAIN");
    HeapFree(pSet);
    DeleteFEInterface(pFrontend);
}

// The material each sprite is drawn with, and the sprite's texture, as the renderer is handed them.
struct DrawnSprites {
    static inline std::vector<Material*> materials;
    static void Draw(FE_SPRITE*, externalTextureInfo*, Material* m) { materials.push_back(m); }
};

TEST_F(ScoreProjectTest, SpritesDrawWithTheMaterialsOfTheirOwnSets) {
    // Two copies of the plate set on the disc: the in-play states' and the score screen's. Each
    // material of one differs from the other's, so a draw shows which set it came from.
    std::vector<uint8_t> set = kvfep::ScoreSpriteSet();
    WriteArchive({{"FRONTEND/INGAME/GRAPHICS/DEMOP.TSC", set}, {"FRONTEND/SCORE/GRAPHICS/WIN.TSC", set}});
    SCompiledTsdHeader* pPlay = loadTsc("FRONTEND\\INGAME\\GRAPHICS\\DEMOP.TSC");
    ASSERT_NE(pPlay, nullptr);
    IFrontend* pFrontend = InitaliseScoreMenu(CScoringState::spriteTSC);
    ASSERT_NE(CScoringState::spriteTSC, nullptr) << "the score screen's set is loaded and relocated";
    CInGameMenuState::spriteTSC = pPlay;
    sysutilseam::Get().pfnFEDrawSprite = &DrawnSprites::Draw;
    const Tsm* play = tsm(pPlay);
    const Tsm* score = tsm(CScoringState::spriteTSC);
    struct Case {
        int missionType;
        u32 texture;
        Material* expected;
    } cases[] = {
        {kvtest::kArenaGame, 4, play->material[9].get()},
        {kvtest::kArenaEditor, 4, play->material[5].get()},
        {0, 4, play->material[4].get()},
        {0, 2, score->material[2].get()},
        {kvtest::kArenaGame, 7, score->material[7].get()},
    };
    for (const Case& c : cases) {
        kvtest::PlayStunt(0, 1, 625, c.missionType);
        DrawnSprites::materials.clear();
        FE_SPRITE sprite{};
        sprite.texID = c.texture;
        ScoreDrawMenuSprite(&sprite, nullptr);
        ASSERT_EQ(DrawnSprites::materials.size(), 1u) << c.texture;
        EXPECT_EQ(DrawnSprites::materials[0], c.expected) << c.missionType << "/" << c.texture;
        EXPECT_NE(c.expected, nullptr);
    }
    // The in-game menus draw the entry of their texture number from the in-play set.
    DrawnSprites::materials.clear();
    FE_SPRITE sprite{};
    externalTextureInfo info{};
    info.textID = 6;
    InGameMenuDrawSprite(&sprite, &info);
    EXPECT_EQ(DrawnSprites::materials, std::vector<Material*>{play->material[6].get()});
    // Without its set a sprite is not drawn.
    DrawnSprites::materials.clear();
    CInGameMenuState::spriteTSC = nullptr;
    kvtest::PlayStunt(0, 1);
    sprite.texID = 4;
    ScoreDrawMenuSprite(&sprite, nullptr);
    InGameMenuDrawSprite(&sprite, &info);
    EXPECT_TRUE(DrawnSprites::materials.empty());

    sysutilseam::Get().pfnFEDrawSprite = nullptr;
    kvtest::LeaveStunt();
    HeapFree(CScoringState::spriteTSC);
    CScoringState::spriteTSC = nullptr;
    HeapFree(pPlay);
    DeleteFEInterface(pFrontend);
}

// The screen's text as the game's renderer is handed it: every glyph of the failure line is a
// sprite of the score set's font material, and the texels it spans on that material's page hold
// ink of the glyph (a sprite drawn with a plate, or with a page that is not the font's, fails).
struct DrawnGlyphs {
    struct Item {
        FE_SPRITE sprite;
        Material* material;
    };
    static inline std::vector<Item> items;
    static void Draw(FE_SPRITE* s, externalTextureInfo*, Material* m) { items.push_back({*s, m}); }
};

TEST_F(ScoreProjectTest, TheTextDrawsWithTheFontPageOfTheScoreSet) {
    std::vector<kvarchive::Entry> entries = ScoreProjectEntries();
    entries.push_back({"FRONTEND/SCORE/GRAPHICS/WIN.TSC", kvfep::ScoreSpriteSet()});
    WriteArchive(entries);
    kvtest::PlayStunt(0, 1);
    CScoringState state;
    state.OnInitialise(nullptr, static_cast<DWORD>(static_cast<u32>(-3))); // out of time
    IFrontend* pFrontend = InitaliseScoreMenu(CScoringState::spriteTSC);
    ASSERT_NE(pFrontend, nullptr);
    ASSERT_NE(CScoringState::spriteTSC, nullptr);
    Material* font = tsm(CScoringState::spriteTSC)->material[kvfep::kScoreFontMaterial].get();
    {
        // Only a sprite substance draws a 2-D item; the page's clear texels need blending.
        ASSERT_NE(font, nullptr);
        const Substance* sub = font->substance[0].get();
        const u64* regs = reinterpret_cast<const u64*>(sub->gifPacket.packet.get());
        const int at = findRegister(regs, static_cast<int>(sub->gifPacket.sizeInQuadWords), GS_PRIM);
        ASSERT_GE(at, 0);
        EXPECT_EQ(regs[2 * at] & 0x7, 6u) << "a sprite";
        EXPECT_NE(regs[2 * at] & 0x40, 0u) << "blended";
        EXPECT_NE(regs[2 * at] & 0x100, 0u) << "texel coordinates";
    }
    sysutilseam::Get().pfnFEDrawSprite = &DrawnGlyphs::Draw;
    DrawnGlyphs::items.clear();
    pFrontend->Update(0x8000);
    pFrontend->DrawScene();
    sysutilseam::Get().pfnFEDrawSprite = nullptr;

    const tsc::Image page = kvfep::FontPageImage(kvfont::DrawnFont(2), 0);
    const float top = float(kvfep::ScoreItemY(11)), bottom = top + kvfep::kScoreRowH;
    int glyphs = 0;
    for (const DrawnGlyphs::Item& item : DrawnGlyphs::items) {
        const FE_SPRITE& s = item.sprite;
        if (s.y < top || s.y >= bottom || s.x0 < kvfep::ScoreItemX(11)) continue;
        ++glyphs;
        EXPECT_EQ(item.material, font) << "glyph at " << s.x0;
        bool ink = false;
        for (int v = int(s.v0); v <= int(s.v1) && v < 256; ++v)
            for (int u = int(s.u0); u <= int(s.u1) && u < 256; ++u) ink |= (page.At(uint32_t(u), uint32_t(v)) >> 24) != 0;
        EXPECT_TRUE(ink) << "glyph at " << s.x0 << " spans no ink on the page";
    }
    // "SCENE FAILED : OUT OF TIME" without its spaces.
    EXPECT_EQ(glyphs, 21);

    DeleteFEInterface(pFrontend);
    HeapFree(CScoringState::spriteTSC);
    CScoringState::spriteTSC = nullptr;
    kvtest::LeaveStunt();
}

} // namespace
