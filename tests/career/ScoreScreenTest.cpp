// The score screen: the handler's text and state replies for the scoring state on top, the sprite
// set's texture choice, the shipped project loading through the library with every item's query
// answered, and its text reaching the renderer as glyphs of the set's font page.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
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
#include "System/language/LocalText.h"
#include "felib/Source/IFrontend.h"
#include "fep/ScoreProject.h"
#include "files/DiscFixture.h"
#include "sound/SoundProbe.h"
#include "career/StuntFixture.h"
#include "frontend/TextPlacement.h"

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
    HeapInit(); // the sound driver lives on the game heap
    hw::sif::Reset(); // the sound module, fresh
    kvtest::SoundProbe sound;
    SoundObjBase::snd()->bus_set_vol(2, 1.0f);
    EXPECT_EQ(State(22), 2);
    EXPECT_EQ(kvtest::SoundProbe::BusVolume(2), 1.0f) << "the effects play on while the stunt runs";
    CScoringState::s_bStuntOver = true;
    EXPECT_EQ(State(22), 1);
    EXPECT_EQ(kvtest::SoundProbe::BusVolume(2), 0.0f) << "and fall silent once it is over";
}

TEST_F(ScoreScreen, TakingTheEndSilencesTheGamesSoundsAndTheStateEndStopsTheMusic) {
    HeapInit(); // the sound driver lives on the game heap
    hw::sif::Reset(); // the sound module, fresh
    kvtest::SoundProbe sound;
    state.OnInitialise(nullptr, 100);
    SoundObjBase::snd()->bus_set_vol(1, 1.0f);
    SoundObjBase::snd()->bus_set_vol(2, 1.0f);
    CScoringState::s_bStuntOver = true;
    g_bRemoveGameState = FALSE;
    state.OnUpdate(); // no screen: the end is taken at once, as a confirm would take it
    EXPECT_TRUE(g_bRemoveGameState);
    EXPECT_EQ(kvtest::SoundProbe::BusVolume(1), 0.0f);
    EXPECT_EQ(kvtest::SoundProbe::BusVolume(2), 0.0f);
    EXPECT_TRUE(Updateable::paused);
    state.OnFinish();
    EXPECT_FALSE(Updateable::paused);
    g_bRemoveGameState = FALSE;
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

// What the game's renderer is handed: each sprite with its material.
struct DrawnGlyphs {
    struct Item {
        FE_SPRITE sprite;
        Material* material;
    };
    static inline std::vector<Item> items;
    static void Draw(FE_SPRITE* s, externalTextureInfo*, Material* m) { items.push_back({*s, m}); }
};

std::u16string Wide(const char* s) { return std::u16string(s, s + std::strlen(s)); }

// Every text the score screen can show is drawn from the font's glyphs: the film and stunt
// titles, ranks, labels and reasons of the game's text table, and the figures' own characters.
// A character the font lacks draws no glyph at all (the money's "$" and the accuracy's "%" were
// once dropped so).
TEST(ScoreFont, HoldsEveryCharacterTheScreenShows) {
    const kvfont::FontDesc font = kvfont::DrawnFont(2);
    std::string texts = "$0123456789%. :";
    for (int id = T_Hiccup_With_The_Pickup; id <= T_STAY_BEHIND_THE_CHASE_CAR; ++id)
        texts += lgGetText(static_cast<ELocalTextId>(id));
    for (char c : texts) {
        if (c != ' ') {
            EXPECT_NE(kvtest::FindGlyph(font, char16_t(c)), nullptr) << "'" << c << "'";
        }
    }
}

class ScoreScreenDrawn : public ScoreProjectTest {
protected:
    // The shipped project and its set on the disc, the in-play set too; a stunt scored with
    // `code` and over, so the screen shows its prompt; one frame drawn through the game's sprite
    // routine, with a pad connected and nothing pressed.
    void DrawScreen(DWORD code, int inPlayMaterials = kvfep::kScoreSetMaterials) {
        std::vector<kvarchive::Entry> entries = ScoreProjectEntries();
        entries.push_back({"FRONTEND/SCORE/GRAPHICS/WIN.TSC", kvfep::ScoreSpriteSet()});
        entries.push_back({"FRONTEND/INGAME/GRAPHICS/DEMOP.TSC", kvfep::ScoreSpriteSet(inPlayMaterials)});
        WriteArchive(entries);
        kvtest::PlayStunt(0, 1); // "stunt 2" of London, 12.5 s left
        state.OnInitialise(nullptr, code);
        CScoringState::s_bStuntOver = true;
        CInGameMenuState::spriteTSC = loadTsc("FRONTEND\\INGAME\\GRAPHICS\\DEMOP.TSC");
        ASSERT_NE(CInGameMenuState::spriteTSC, nullptr);
        pFrontend = InitaliseScoreMenu(CScoringState::spriteTSC);
        ASSERT_NE(pFrontend, nullptr);
        ASSERT_NE(CScoringState::spriteTSC, nullptr);
        sysutilseam::Get().pfnFEDrawSprite = &DrawnGlyphs::Draw;
        DrawnGlyphs::items.clear();
        pFrontend->Update(0);
        sysutilseam::Get().pfnFEDrawSprite = nullptr;
    }
    void TearDown() override {
        sysutilseam::Get().pfnFEDrawSprite = nullptr;
        ReleaseScoreMenu(pFrontend, CScoringState::spriteTSC);
        HeapFree(CInGameMenuState::spriteTSC);
        CInGameMenuState::spriteTSC = nullptr;
        CScoringState::s_bStuntOver = false;
        SetScoreScreenState(nullptr);
        kvtest::LeaveStunt();
        ScoreProjectTest::TearDown();
    }
    Material* Font() const { return tsm(CScoringState::spriteTSC)->material[kvfep::kScoreFontMaterial].get(); }
    CScoringState state;
    IFrontend* pFrontend = nullptr;
};

// Every item's text where the project's layout and the font put it: each glyph a sprite of the
// font's page at its place and texels, no glyph anywhere else (so no text is drawn twice), no two
// texts closer than a space on the same line, and the rows on the results panel.
TEST_F(ScoreScreenDrawn, EachTextIsDrawnInItsPlaceOnThePanel) {
    DrawScreen(100);
    const kvfont::FontDesc font = kvfont::DrawnFont(2);
    struct Text {
        int item;
        std::vector<kvtest::PlacedGlyph> glyphs;
    };
    std::vector<Text> texts;
    auto place = [&](const kvfep::ScoreText& t, const std::u16string& s) {
        for (char16_t c : s) {
            if (c != u' ') {
                ASSERT_NE(kvtest::FindGlyph(font, c), nullptr) << t.item << ": '" << char(c) << "'";
            }
        }
        texts.push_back({t.item, kvtest::PlaceText(font, s, t.left, t.top, t.right, t.bottom, t.align, t.scale)});
    };
    for (const kvfep::ScoreText& t : kvfep::kScoreTexts) place(t, Wide(state.ScoreItemText(t.item)));
    place(kvfep::kScoreContinue, u"CONTINUE");
    EXPECT_EQ(Wide(state.ScoreItemText(7)), u"$4700");
    EXPECT_EQ(Wide(state.ScoreItemText(20)), u"100%");

    Material* font0 = Font();
    size_t expected = 0;
    for (const Text& t : texts) {
        for (const kvtest::PlacedGlyph& g : t.glyphs) {
            ++expected;
            bool found = false;
            for (const DrawnGlyphs::Item& d : DrawnGlyphs::items) {
                const FE_SPRITE& s = d.sprite;
                found |= d.material == font0 && s.x0 == g.x0 && s.y == g.y0 && s.x1 == g.x1 && s.yy == g.y1 &&
                         s.u0 == g.glyph.u && s.v0 == g.glyph.v && s.u1 == g.glyph.u + g.glyph.w - 1 &&
                         s.v1 == g.glyph.v + g.glyph.h - 1;
            }
            EXPECT_TRUE(found) << "item " << t.item << ": '" << char(g.c) << "' at " << g.x0 << ", " << g.y0;
        }
    }
    size_t drawn = 0;
    for (const DrawnGlyphs::Item& d : DrawnGlyphs::items) drawn += d.material == font0;
    EXPECT_EQ(drawn, expected) << "glyphs drawn that no item's text holds";

    // Texts on one line keep a space between them.
    const float gap = font.spaceWidth;
    for (size_t i = 0; i < texts.size(); ++i)
        for (size_t j = i + 1; j < texts.size(); ++j)
            for (const auto& a : texts[i].glyphs)
                for (const auto& b : texts[j].glyphs)
                    EXPECT_FALSE(a.y0 < b.y1 && b.y0 < a.y1 && a.x0 < b.x1 + gap && b.x0 < a.x1 + gap)
                        << "items " << texts[i].item << " and " << texts[j].item << " touch at " << a.x0;

    // The panel: the in-play set's plate over its box, under every row's text, and the same plate
    // as a band across the screen under the titles.
    Material* plate = tsm(CInGameMenuState::spriteTSC)->material[kvfep::kScorePanelTexture].get();
    const kvfep::ScoreBox& box = kvfep::kScorePanel;
    std::vector<kvfep::ScoreBox> plates;
    for (const DrawnGlyphs::Item& d : DrawnGlyphs::items) {
        if (d.material != plate) continue;
        plates.push_back({int(d.sprite.x0), int(d.sprite.y), int(d.sprite.x1), int(d.sprite.yy)});
        EXPECT_GT(d.sprite.z, 0.45f) << "behind the glyphs";
    }
    ASSERT_EQ(plates.size(), 2u);
    const kvfep::ScoreBox& band = kvfep::kScoreTitleBand;
    for (const kvfep::ScoreBox& want : {box, band})
        EXPECT_EQ(std::count_if(plates.begin(), plates.end(), [&](const kvfep::ScoreBox& b) {
                      return b.left == want.left && b.top == want.top && b.right == want.right && b.bottom == want.bottom;
                  }),
                  1)
            << want.left << ", " << want.top;
    for (const Text& t : texts)
        if (t.item < 2)
            for (const auto& g : t.glyphs)
                EXPECT_TRUE(g.x0 >= band.left && g.x1 <= band.right && g.y0 >= band.top && g.y1 <= band.bottom)
                    << "title " << t.item << " on its band";
    for (const Text& t : texts) {
        if (t.item < 2 || t.item == kvfep::kScoreContinue.item) continue; // the titles and the prompt
        for (const auto& g : t.glyphs)
            EXPECT_TRUE(g.x0 >= box.left && g.x1 <= box.right && g.y0 >= box.top && g.y1 <= box.bottom) << t.item;
    }
}

// While the stunt runs on under the screen, the prompt is not shown.
TEST_F(ScoreScreenDrawn, ThePromptWaitsForTheEndOfTheStunt) {
    DrawScreen(100);
    CScoringState::s_bStuntOver = false;
    sysutilseam::Get().pfnFEDrawSprite = &DrawnGlyphs::Draw;
    DrawnGlyphs::items.clear();
    pFrontend->Update(0);
    const kvfep::ScoreText& c = kvfep::kScoreContinue;
    for (const DrawnGlyphs::Item& d : DrawnGlyphs::items)
        EXPECT_FALSE(d.sprite.y >= c.top && d.sprite.yy <= c.bottom) << "a glyph of the prompt at " << d.sprite.x0;
}

// A damaged set that lacks the panel's plate: the panel and the titles' band are not drawn, and the
// screen says so once when it goes, with the count, instead of once per sprite.
TEST_F(ScoreScreenDrawn, ASetWithoutAMaterialIsReportedOnceWithACount) {
    testing::internal::CaptureStdout();
    DrawScreen(static_cast<DWORD>(static_cast<u32>(-3)), 3);
    for (int frame = 1; frame < 4; ++frame) pFrontend->Update(0);
    std::fflush(stdout);
    const std::string during = testing::internal::GetCapturedStdout();
    EXPECT_EQ(during.find("missing material"), std::string::npos) << during;
    testing::internal::CaptureStdout();
    ReleaseScoreMenu(pFrontend, CScoringState::spriteTSC);
    std::fflush(stdout);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "score screen: 8 sprites not drawn: no material for texture 4 among the 3 of their set\n");
    EXPECT_EQ(pFrontend, nullptr);
    EXPECT_EQ(CScoringState::spriteTSC, nullptr);
}

} // namespace
