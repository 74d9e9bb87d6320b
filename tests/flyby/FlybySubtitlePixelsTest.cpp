// A fly-by's subtitles through the game's renderer onto the GS stand-in: every line slot, the
// bottom ones too, lands on the 448-line user screen the renderer draws, at the place the
// subtitle layout computes from the screen's top and foot and the font's line height.
#include <cstring>

#include "Frontend/UserOptions.h"
#include "Game/GameSubtitles.h"
#include "RendererRig.h"
#include "subfont/SubFontWriter.h"
#include "subtitles/SubtitleFixture.h"
#include "tsc/TscWriter.h"

using namespace subtest;

namespace {

constexpr uint32_t kBackground = 0x302010;

// The subtitle texture set as the sample disc has it: material 0 a white blank box, material 1
// the font's page.
std::vector<uint8_t> SubtitleSet(const kvfont::FontDesc& font) {
    tsc::SetDesc set;
    set.bin = tsc::kFieldBin;
    tsc::Image blank;
    blank.width = blank.height = 8;
    blank.pixels.assign(64, 0x80FFFFFFu);
    const std::pair<tsc::Image, tsc::Format> images[2] = {{blank, tsc::Format::CT32},
                                                          {subfont::PageImage(font, 0), tsc::Format::T8}};
    for (uint32_t i = 0; i < 2; ++i) {
        tsc::TextureDesc texture;
        texture.image = images[i].first;
        texture.format = images[i].second;
        set.textures.push_back(texture);
        tsc::SubstanceDesc substance;
        substance.texture = static_cast<int>(i);
        substance.sprite = true;
        substance.blend = true;
        set.substances.push_back(substance);
        set.materials.push_back({0, 0, {i}});
    }
    std::vector<uint8_t> bytes;
    std::string error;
    EXPECT_TRUE(tsc::WriteTsc(set, bytes, error)) << error;
    return bytes;
}

class FlybySubtitlePixels : public SubtitleDisc {
protected:
    void SetUp() override {
        SubtitleDisc::SetUp();
        kvtest::StartRendererOnGs(kBackground);
        hw::sif::Reset();
        userOptions.m_bSubtitlesEnabled = 1;
    }
    void TearDown() override {
        userOptions.m_bSubtitlesEnabled = 0;
        defaultBackgroundColour_g = 0;
        SubtitleDisc::TearDown();
    }
    // "A" on each of the given lines (line numbers as a subtitle file gives them), centred.
    void DiscWithLines(const std::vector<int>& lines) {
        sbn::SbnDesc desc;
        for (int line : lines) {
            sbn::Record r;
            r.end = 5;
            r.style = sbn::CENTRE;
            r.line = static_cast<uint8_t>(line);
            std::memcpy(r.colour, "\x80\x80\x80\x80", 4);
            std::memcpy(r.box, "\x08\x10\x20\x40", 4);
            r.text = u"A";
            desc.groups.push_back({static_cast<uint8_t>(line), {r}});
        }
        const kvfont::FontDesc font = FixtureFont();
        const std::vector<uint8_t> file = kvfont::BuildFontBlock(font);
        Disc(&file, {{"MOVIES\\FLYBYS\\FLYBY01.SBN", Sbn(desc)}, {"MEDIA\\SUBS.TSC", SubtitleSet(font)}});
    }
    // The frame's colour at a user-screen point: the subtitle set draws into the displayed field,
    // 448 user lines on its 256 rows; null past the field.
    static bool At(const std::vector<uint32_t>& frame, double x, double y, uint32_t& out) {
        const int row = int(y * 256.0 / 448.0);
        if (row < 0 || row >= 256) return false;
        out = frame[size_t(512 * row + int(x * 512.0 / 640.0))];
        return true;
    }
};

// The fly-by's layout: slots 0 to 2 from the top (16) down, 3 to 5 up from the foot (448 less
// the 16-line margin), the line height apart; lines 6 to 11 share the slots of 0 to 5.
TEST_F(FlybySubtitlePixels, EveryLineSlotShowsOnTheUserScreenAtItsComputedPlace) {
    const int kTop = 16, kFoot = 448 - 16;
    const struct Case {
        std::vector<int> lines;
        int slot;
    } cases[] = {{{0}, 0}, {{2}, 2}, {{3}, 3}, {{4}, 4}, {{5}, 5}, {{10}, 4}, {{11}, 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE("line " + std::to_string(c.lines[0]));
        DiscWithLines(c.lines);
        CGameSubtitles game;
        ASSERT_NE(game.pFont, nullptr);
        CSubtitles subs(true, 25);
        CGameSubtitles::PlaceOnScreen(subs);
        ASSERT_TRUE(subs.LoadSubtitles("MOVIES\\FLYBYS\\FLYBY01.SBN"));
        ASSERT_TRUE(subs.LoadFont("MEDIA\\SUBS.BNK"));
        clearFrameBuffer();
        startFrame_renderer();
        subs.SetRenderer(&game);
        subs.Update(10);
        subs.SetRenderer(nullptr);
        const std::vector<uint32_t> frame = kvtest::SendFrameAndRead();
        const int y = c.slot < 3 ? kTop + c.slot * kHeight : kFoot - kHeight - (5 - c.slot) * kHeight;
        // "A" is 12 wide after a bearing of 1, centred from 320 - 6; its ink 14 lines from y + 2.
        const double inkX = 314 + 1 + 6, inkY = y + 2 + 7;
        uint32_t ink = 0, above = 0, below = 0;
        ASSERT_TRUE(At(frame, inkX, inkY, ink)) << "the glyph falls below the screen";
        EXPECT_EQ(ink, 0xFFFFFFu);
        ASSERT_TRUE(At(frame, inkX, y - 3, above));
        EXPECT_EQ(above, kBackground) << "nothing above the line's box";
        ASSERT_TRUE(At(frame, inkX, y + kHeight + 4, below));
        EXPECT_EQ(below, kBackground) << "nothing below the line's box";
    }
}

} // namespace
