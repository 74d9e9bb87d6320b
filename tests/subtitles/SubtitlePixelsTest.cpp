// A subtitle through the game's renderer onto the GS stand-in, as a fly-by shows it: the font's
// page in the subtitle texture set (made as the sample disc makes it), the glyphs where the
// font's metrics put them, white on the shaded box, the background around it. The user screen is
// 640 x 448 on the 512-wide field; the box is its colour doubled, blended at alpha 80 of 128.
#include <cmath>
#include <cstring>

#include "Frontend/UserOptions.h"
#include "Game/GameSubtitles.h"
#include "Renderer/CompiledTextureSet.h"
#include "RendererRig.h"
#include "SubtitleFixture.h"
#include "subfont/SubFontWriter.h"
#include "hw/dmac.h"
#include "hw/gs.h"
#include "hw/memory.h"
#include "movie/MovieTestUtil.h"
#include "mpic/PicEncoder.h"
#include "sce/kernel.h"
#include "xavstr/ee/GSDisp.h"
#include "xavstr/ee/IPUDecoder.h"

using namespace subtest;

namespace {

constexpr uint32_t kBackground = 0x302010; // r 0x10, g 0x20, b 0x30

class SubtitlePixels : public SubtitleDisc {
protected:
    void SetUp() override {
        SubtitleDisc::SetUp();
        kvtest::StartRendererOnGs(kBackground);
        hw::sif::Reset();
        userOptions.m_bSubtitlesEnabled = 0;
        game = new CGameSubtitles; // subtitles are off in the options: it loads nothing itself
        ASSERT_EQ(game->pTsc, nullptr);
        const kvfont::FontDesc font = FixtureFont();
        const std::vector<uint8_t> file = kvfont::BuildFontBlock(font);
        sbn::SbnDesc desc;
        sbn::Record r;
        r.begin = 0;
        r.end = 5;
        r.style = sbn::CENTRE;
        r.line = 2;
        std::memcpy(r.colour, "\x80\x80\x80\x80", 4);
        std::memcpy(r.box, "\x08\x10\x20\x40", 4);
        r.text = u"AV W";
        desc.groups = {{2, {r}}};
        Disc(&file, {{"MOVIES\\FLYBYS\\FLYBY01.SBN", Sbn(desc)}});
        // The texture set: material 0 the blank box, material 1 the font's page.
        tsc::SetDesc set;
        set.bin = tsc::kFieldBin;
        tsc::Image blank;
        blank.width = blank.height = 8;
        blank.pixels.assign(64, 0x80FFFFFFu);
        std::pair<tsc::Image, tsc::Format> images[2] = {{blank, tsc::Format::CT32},
                                                        {subfont::PageImage(font, 0), tsc::Format::T8}};
        for (int i = 0; i < 2; ++i) {
            tsc::TextureDesc texture;
            texture.image = images[i].first;
            texture.format = images[i].second;
            set.textures.push_back(texture);
            tsc::SubstanceDesc substance;
            substance.texture = i;
            substance.sprite = true;
            substance.blend = true;
            set.substances.push_back(substance);
            set.materials.push_back({0, 0, {static_cast<uint32_t>(i)}});
        }
        std::vector<uint8_t> bytes;
        std::string error;
        ASSERT_TRUE(tsc::WriteTsc(set, bytes, error)) << error;
        void* block = HeapAllocate(unsigned(bytes.size()), 128);
        std::memcpy(block, bytes.data(), bytes.size());
        game->pTsc = resolvePointers(static_cast<SCompiledTsdHeader*>(block), unsigned(bytes.size()));
        ASSERT_NE(game->pTsc, nullptr);
        game->pBlank = materialFromTsc(game->pTsc, 0);
        game->pFont = materialFromTsc(game->pTsc, 1);
    }
    void TearDown() override {
        delete game;
        defaultBackgroundColour_g = 0;
        SubtitleDisc::TearDown();
    }
    std::vector<uint32_t> Frame(CSubtitles& subs, unsigned frame) {
        clearFrameBuffer();
        startFrame_renderer();
        subs.SetRenderer(game);
        subs.Update(frame);
        subs.SetRenderer(nullptr);
        return kvtest::SendFrameAndRead();
    }
    // The pixel at a user-screen point. The subtitle set's bin draws into the displayed field,
    // where sprite rows are halved: 448 user lines on 256 rows of the frame.
    static Rgb At(const std::vector<uint32_t>& frame, double x, double y) {
        const uint32_t v = frame[512 * int(y * 256.0 / 448.0) + int(x * 512.0 / 640.0)];
        return {int(v & 0xFF), int(v >> 8 & 0xFF), int(v >> 16 & 0xFF)};
    }
    CGameSubtitles* game = nullptr;
};

void ExpectNear(Rgb got, Rgb want, const char* what, double x) { subtest::ExpectNear(got, want, 2, what, x); }

TEST_F(SubtitlePixels, GlyphsShowWhereTheFontsMetricsPutThemOnTheShadedBox) {
    CSubtitles subs(true, 25);
    ASSERT_TRUE(subs.LoadSubtitles("MOVIES\\FLYBYS\\FLYBY01.SBN"));
    ASSERT_TRUE(subs.LoadFont("MEDIA\\SUBS.BNK"));
    // "AV W": A 12, V 10 less 3 kerning, space 6, W 2 + 15 - 1 = 16: 41 wide, centred from
    // 320 - 20 = 300, slot 2 at 16 + 2 x 20 = 56. Glyph rectangles from the pen:
    const int x = 300, y = 56;
    struct Ink {
        double left, right;
    };
    const Ink ink[3] = {{x + 1, x + 13}, {x + 9, x + 20}, {x + 27, x + 42}};
    const double top = y + 2, bottom = y + 2 + 14;
    const std::vector<uint32_t> frame = Frame(subs, 10);
    const Rgb background{0x10, 0x20, 0x30};
    const Rgb white{255, 255, 255};
    // The box: (0x10, 0x20, 0x40) at alpha 80 over the background.
    auto blend = [](int src, int dst) { return ((src * 255 >> 7) - dst) * 80 / 128 + dst; };
    const Rgb box{blend(0x10, background.r), blend(0x20, background.g), blend(0x40, background.b)};
    const double mid = (top + bottom) / 2;
    // Across the middle of the line, every 2.5 user pixels: ink, box or background.
    for (double px = x - 10; px < x + 41 + 10; px += 2.5) {
        bool inInk = false, nearEdge = false;
        for (const Ink& i : ink) {
            inInk |= px > i.left + 1.5 && px < i.right - 1.5;
            nearEdge |= std::abs(px - i.left) <= 1.5 || std::abs(px - i.right) <= 1.5;
        }
        const bool inBox = px > x - 3 + 1.5 && px < x + 41 + 3 - 1.5;
        const bool boxEdge = std::abs(px - (x - 3)) <= 1.5 || std::abs(px - (x + 44)) <= 1.5;
        if (nearEdge || boxEdge) continue;
        const Rgb got = At(frame, px, mid);
        if (inInk) ExpectNear(got, white, "glyph", px);
        else if (inBox) ExpectNear(got, box, "box", px);
        else ExpectNear(got, background, "background", px);
    }
    // Above and below the glyphs inside the box, and above and below the box.
    ExpectNear(At(frame, x + 7, y + 1), box, "box above the glyph", x + 7);
    ExpectNear(At(frame, x + 7, y - 3), background, "above the box", x + 7);
    ExpectNear(At(frame, x + 7, y + 24), background, "below the box", x + 7);
    // Once the subtitle's span has passed, nothing is drawn.
    const std::vector<uint32_t> later = Frame(subs, 200);
    ExpectNear(At(later, x + 7, mid), background, "after the subtitle", x + 7);
}

} // namespace

namespace {

// The same subtitle over a movie: the movie display uploads the font's 4-bit page and palettes
// to the font's blocks and draws the box and glyphs into its packet space, over a picture of one
// colour that fills the 640 x 512 PAL screen. Screen pixels are user pixels here.
class MovieSubtitlePixels : public SubtitleDisc {
protected:
    void SetUp() override {
        SubtitleDisc::SetUp();
        hw::kernel::Reset();
        hw::ResetMainMemory();
        HeapInit();
        hw::dmac::Reset();
        hw::gs::Reset();
        hw::sif::Reset();
        const std::vector<uint8_t> file = FixtureFontFile();
        sbn::SbnDesc desc;
        sbn::Record r;
        r.end = 5;
        r.style = sbn::CENTRE;
        r.line = 2;
        std::memcpy(r.colour, "\x80\x80\x80\x80", 4);
        std::memcpy(r.box, "\x08\x10\x20\x40", 4);
        r.text = u"AV W";
        desc.groups = {{2, {r}}};
        Disc(&file, {{"MOVIES\\TEST.SBN", Sbn(desc)}});
    }
};

TEST_F(MovieSubtitlePixels, TheMovieDisplayShowsTheGlyphsFromTheFontsPageOverThePicture) {
    const movietest::Image src = movietest::Blocks(4, 3, {0x2040C0});
    const std::vector<uint8_t> picture = mpic::EncodePicture(src.rgba.data(), src.rgba.size(), 64, 48, mpic::PicDesc{});
    auto* d = new GSDisp(GSDisp::MODE_PAL);
    ASSERT_TRUE(d->init("MOVIES\\TEST.XAV", nullptr, 64, 48));
    CSubtitles subs(true, 25);
    ASSERT_TRUE(subs.LoadSubtitles("MOVIES\\TEST.SBN"));
    ASSERT_TRUE(subs.LoadFont(nullptr));
    auto* dec = new IPUDecoder(64, 48);
    auto* mb = static_cast<sceIpuRGB32*>(HeapAllocateZeroed(1024, 64));
    char* chunk = static_cast<char*>(HeapAllocate(unsigned(picture.size() + 16), 16));
    std::memcpy(chunk, picture.data(), picture.size());
    for (int shown = 0; shown < 2; ++shown) {
        // As the display does for each picture: the font to its blocks, then the subtitles.
        d->setBuffer(d->drawid);
        subs.SetRenderer(d);
        subs.UploadFont(d->fontbp);
        subs.Update(10);
        subs.SetRenderer(nullptr);
        d->terminateBuffer();
        ASSERT_TRUE(dec->input(chunk, int(picture.size()), 1));
        ASSERT_TRUE(dec->decode(d, mb));
        d->display(false, 1);
    }
    EXPECT_EQ(d->droppedPackets(), 0);
    const hw::gs::Picture screen = hw::gs::DisplayedPicture();
    auto at = [&](int x, int y) {
        const uint32_t v = screen.rgba[size_t(y) * size_t(screen.width) + size_t(x)];
        return Rgb{int(v & 0xFF), int(v >> 8 & 0xFF), int(v >> 16 & 0xFF)};
    };
    const Rgb movie{0x20, 0x40, 0xC0};
    const Rgb box = MovieSubtitleBox(movie);
    // "AV W" centred from 300 on slot 2 (y 56); glyphs as the metrics place them, the box from
    // x - 3 to x + 44 and 20 lines down.
    const int x = 300, y = 56, mid = y + 2 + 7;
    for (const SubtitleColumn& c : MovieSubtitleColumns(x, movie)) ExpectNear(at(c.x, mid), c.want, c.what, c.x);
    ExpectNear(at(x + 4, y + 1), box, "box above 'A'", x + 4);
    ExpectNear(at(x + 4, y - 2), movie, "picture above the box", x + 4);
    ExpectNear(at(x + 4, y + 21), movie, "picture below the box", x + 4);
    delete dec;
    delete d;
}

} // namespace
