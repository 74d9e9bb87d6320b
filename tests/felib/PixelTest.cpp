// What the library draws on a display of its own, read back from the displayed picture: the
// background, the button plates and the highlighted plate of a small project, each expected pixel
// computed from the project's textures and colours with the hardware's modulate-and-blend rules.
// Every run writes the pictures to test-output/felib for a person to look at.
#include "FelibFixture.h"

#include "backend/Png.h"
#include "fep/SampleMenus.h"

#include <cstdlib>
#include <filesystem>
#include <tuple>

namespace {

using namespace fetest;

struct Rgb {
    int r, g, b;
};

kvfep::Texture Solid(int w, int h, Rgb c) {
    kvfep::Texture t;
    t.width = w, t.height = h, t.bpp = 32;
    for (int i = 0; i < w * h; ++i)
        t.pixels.insert(t.pixels.end(), {uint8_t(c.r), uint8_t(c.g), uint8_t(c.b), 128});
    return t;
}

constexpr Rgb kBackground{40, 80, 120}, kPlate{200, 40, 40}, kLit{40, 200, 40};
constexpr int kX = 256, kY = 200, kStep = 56, kW = 128, kH = 32;
constexpr uint8_t kIconColour = 255; // halved by the library to 127

kvfep::Project PlateProject() {
    kvfep::Project p;
    p.texts = {u"H", u"E"};
    p.fonts.push_back(TestFont());
    p.textures = {Solid(64, 64, kBackground), Solid(kW, kH, kPlate), Solid(kW, kH, kLit)};
    kvfep::Screen s;
    s.background = 0;
    for (int b = 0; b < 2; ++b) {
        kvfep::Button button;
        button.x = kX;
        button.y = uint16_t(kY + b * kStep);
        button.lists[kvfep::kUp] = {{135, uint16_t(1 - b)}};
        button.lists[kvfep::kDown] = {{135, uint16_t(1 - b)}};
        for (int state = 0; state < 2; ++state) {
            kvfep::Icon plate = kvfep::Picture(0, 0, kW, kH, uint16_t(1 + state), 2.0f);
            for (uint8_t& c : plate.rgba) c = kIconColour;
            button.groups[state].push_back(plate);
        }
        button.groupCount = 2;
        s.buttons.push_back(button);
    }
    // Two single-letter texts, top-left aligned at even coordinates (whole field lines).
    for (auto [text, left, top] : std::vector<std::tuple<uint16_t, int16_t, int16_t>>{{0, 100, 100}, {1, 400, 160}}) {
        kvfep::Icon label = kvfep::Text(left, top, left + 200, top + 40, text, 0, 0);
        for (uint8_t& c : label.rgba) c = kIconColour;
        s.icons.push_back(label);
    }
    p.screens.push_back(s);
    return p;
}

// Texture colour modulated by the vertex colour, then blended over what is there by its alpha.
int Modulate(int texel, int colour) { return (texel * colour) >> 7; }
int Blend(int src, int dst, int alpha) { return ((src - dst) * alpha >> 7) + dst; }
Rgb Plate(Rgb texel, Rgb under) {
    const int c = kIconColour / 2, a = Modulate(128, c);
    return {Blend(Modulate(texel.r, c), under.r, a), Blend(Modulate(texel.g, c), under.g, a),
            Blend(Modulate(texel.b, c), under.b, a)};
}

class Pixels : public FelibTest {
protected:
    // The buffer the last frame was drawn into (FRAME_1), one field of 640 x 256 shown
    // line-doubled as 640 x 512: the frame just drawn, whichever buffer the display shows now
    // (TheDisplayShowsEachFrameTheLibraryDrew checks the shown one).
    hw::gs::Picture Shown(const std::string& name) {
        const uint64_t frame = hw::gs::RegisterValue(hw::gs::FRAME_1);
        const uint32_t fbp = uint32_t(frame & 0x1FF) * 32, fbw = uint32_t(frame >> 16) & 0x3F;
        // The second buffer is drawn for the odd field, half a line down.
        m_iField = fbp != 0 ? 1 : 0;
        hw::gs::Picture pic;
        pic.rgba.resize(size_t(pic.width) * pic.height);
        for (int y = 0; y < pic.height; ++y)
            for (int x = 0; x < pic.width; ++x)
                pic.rgba[size_t(y) * pic.width + x] =
                    hw::gs::ReadPixel(0, fbp, fbw, uint32_t(x), uint32_t(y / 2)) | 0xFF000000u;
        const char* bin = std::getenv("KV_BINARY_DIR");
        auto dir = (bin ? std::filesystem::path(bin) : std::filesystem::temp_directory_path()) / "test-output" / "felib";
        std::filesystem::create_directories(dir);
        backend::WritePng((dir / (name + ".png")).string(), pic.width, pic.height, pic.rgba);
        return pic;
    }
    static ::testing::AssertionResult At(const hw::gs::Picture& pic, int x, int y, Rgb want) {
        uint32_t v = pic.rgba[size_t(y) * pic.width + x];
        int r = v & 0xFF, g = (v >> 8) & 0xFF, b = (v >> 16) & 0xFF;
        if (std::abs(r - want.r) <= 2 && std::abs(g - want.g) <= 2 && std::abs(b - want.b) <= 2)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "(" << x << ", " << y << ") is " << r << "," << g << "," << b
                                             << ", expected " << want.r << "," << want.g << "," << want.b;
    }
    // Points well inside button b's plate: its centre and three pixels in from each corner.
    static std::vector<std::pair<int, int>> Inside(int b) {
        int x0 = kX + 3, x1 = kX + kW - 4, y0 = kY + b * kStep + 3, y1 = kY + b * kStep + kH - 4;
        return {{x0, y0}, {x1, y0}, {x0, y1}, {x1, y1}, {kX + kW / 2, kY + b * kStep + kH / 2}};
    }
    int m_iField = 0;
    void Frames(unsigned pad, int n) {
        fe->Update(pad);
        for (int i = 1; i < n; ++i) fe->Update(0);
    }
};

TEST_F(Pixels, BackgroundPlatesAndHighlightFollowTheProject) {
    WriteProject(PlateProject());
    Open(true);
    Frames(0, 3);
    auto pic = Shown("plates-first");
    for (auto [x, y] : std::vector<std::pair<int, int>>{{4, 4}, {635, 4}, {4, 507}, {635, 507}, {320, 120}, {100, 300}})
        EXPECT_TRUE(At(pic, x, y, kBackground));
    for (auto [x, y] : Inside(0)) EXPECT_TRUE(At(pic, x, y, Plate(kLit, kBackground))) << "default button lit";
    for (auto [x, y] : Inside(1)) EXPECT_TRUE(At(pic, x, y, Plate(kPlate, kBackground)));
    // Between the plates only the background shows.
    EXPECT_TRUE(At(pic, kX + kW / 2, kY + kH + 8, kBackground));

    // Each letter's texels, placed where the font's glyph table puts them: the sprite runs from
    // (left + xoff, top + yoff) over w pixels and h / 2 field lines, its texel coordinates from
    // the glyph's (u, v) to (u + w - 1, v + h - 1) at texel centres, sampled at whole pixels with
    // the bilinear filter TEX1 asks for; the palette's white has alpha 255 / 2 and blends over
    // the background, entry 0 is transparent.
    const kvfont::FontDesc font = kvfont::DrawnFont(2);
    auto glyph = [&](char16_t c) {
        for (const auto& g : font.glyphs)
            if (g.code == c) return g;
        return kvfont::Glyph{};
    };
    auto texel = [&](int x, int y) { return font.pages[0][size_t(y) * 256 + size_t(x)] ? 255 : 0; };
    auto expected = [&](const kvfont::Glyph& g, int i, int line) -> Rgb {
        if (i < 0 || i >= g.w || line < 0 || line >= g.h / 2) return kBackground;
        const double du = ((g.w - 1) * 16 + 1) / double(g.w), dv = ((g.h - 1) * 16 + 1) / double(g.h / 2);
        const int u = int(g.u * 16 + 8 + i * du) - 8, v = int(g.v * 16 + 8 + (line + 0.5 * m_iField) * dv) - 8;
        const int x = u >> 4, y = v >> 4, fu = u & 15, fv = v & 15;
        auto lerp = [&](int a, int b, int c, int e) {
            return ((a * (16 - fu) + b * fu) * (16 - fv) + (c * (16 - fu) + e * fu) * fv) >> 8;
        };
        const int cover = lerp(texel(x, y), texel(x + 1, y), texel(x, y + 1), texel(x + 1, y + 1));
        const int alpha = Modulate(cover * 127 / 255, kIconColour / 2);
        const int colour = Modulate(cover, kIconColour / 2);
        return {Blend(colour, kBackground.r, alpha), Blend(colour, kBackground.g, alpha), Blend(colour, kBackground.b, alpha)};
    };
    int inked = 0;
    for (auto [c, left, top] : std::vector<std::tuple<char16_t, int, int>>{{u'H', 100, 100}, {u'E', 400, 160}}) {
        const kvfont::Glyph g = glyph(c);
        ASSERT_EQ(g.code, c);
        const int x0 = left + g.xoff, y0 = top + g.yoff;
        for (int line = -1; line <= g.h / 2; ++line)
            for (int i = -2; i < g.w + 2; ++i) {
                const Rgb want = expected(g, i, line);
                inked += want.r > 200;
                EXPECT_TRUE(At(pic, x0 + i, y0 + 2 * line, want)) << char(c) << " pixel " << i << ", line " << line;
            }
    }
    EXPECT_GT(inked, 40);

    Frames(FE_PAD_DOWN, 4);
    pic = Shown("plates-down");
    for (auto [x, y] : Inside(0)) EXPECT_TRUE(At(pic, x, y, Plate(kPlate, kBackground)));
    for (auto [x, y] : Inside(1)) EXPECT_TRUE(At(pic, x, y, Plate(kLit, kBackground))) << "the highlight moved down";
}

// What the display circuits show, not only what was drawn: each frame the library swaps its two
// field buffers by the field it waited for, so a frame that took more than one field would keep
// showing the buffer it did not draw (the loading picture in a real run). The shown picture must
// follow the frames, highlight move included, whatever buffer each lands in.
TEST_F(Pixels, TheDisplayShowsEachFrameTheLibraryDrew) {
    WriteProject(PlateProject());
    Open(true);
    for (int frames : {3, 4}) { // both buffers, one after the other
        Frames(0, frames);
        const hw::gs::Picture shown = hw::gs::DisplayedPicture();
        for (auto [x, y] : std::vector<std::pair<int, int>>{{4, 4}, {635, 4}, {4, 507}, {635, 507}, {320, 120}})
            EXPECT_TRUE(At(shown, x, y, kBackground)) << frames << " frames";
        for (auto [x, y] : Inside(0)) EXPECT_TRUE(At(shown, x, y, Plate(kLit, kBackground))) << frames << " frames";
        for (auto [x, y] : Inside(1)) EXPECT_TRUE(At(shown, x, y, Plate(kPlate, kBackground))) << frames << " frames";
    }
    const uint64_t fields = hw::VBlankCount();
    Frames(FE_PAD_DOWN, 4);
    EXPECT_EQ(hw::VBlankCount() - fields, 4u) << "a frame of the library takes one field";
    const hw::gs::Picture shown = hw::gs::DisplayedPicture();
    for (auto [x, y] : Inside(0)) EXPECT_TRUE(At(shown, x, y, Plate(kPlate, kBackground)));
    for (auto [x, y] : Inside(1)) EXPECT_TRUE(At(shown, x, y, Plate(kLit, kBackground))) << "the highlight moved down";
}

// One texel of a project texture as the hardware holds it: memory row 0 is the image's bottom
// row, indices go through the palette; r, g, b, a with alpha 128 for one.
struct Rgba {
    int r, g, b, a;
};
Rgba TexelOf(const kvfep::Texture& t, int x, int row) {
    x = ((x % t.width) + t.width) % t.width;
    row = ((row % t.height) + t.height) % t.height;
    const size_t i = size_t(t.height - 1 - row) * t.width + size_t(x);
    if (t.bpp >= 24) return {t.pixels[i * 4], t.pixels[i * 4 + 1], t.pixels[i * 4 + 2], t.pixels[i * 4 + 3]};
    const size_t e = t.pixels[i] * 4u;
    return {t.palette[e], t.palette[e + 1], t.palette[e + 2], t.palette[e + 3]};
}

// What a sprite drawn by the library leaves at (px, field line): texel coordinates run from
// (u0, v0) at the first corner to (u1, v1) + one sixteenth at the second, texel centres, sampled
// at whole pixels with the bilinear filter; modulated by the sprite's colour, blended by alpha.
struct SpriteDesc {
    const kvfep::Texture* texture;
    float x0, y0, x1, y1; // screen pixels (y in frame lines; fields halve it)
    float u0, v0, u1, v1;
    int colour, alpha;
};
Rgb Over(const SpriteDesc& s, int px, int line, Rgb under, int nudge = 0) {
    const double U0 = s.u0 * 16 + 8, U1 = s.u1 * 16 + 9, V0 = s.v0 * 16 + 8, V1 = s.v1 * 16 + 9;
    const double fx0 = s.x0, fy0 = s.y0 / 2, fx1 = s.x1, fy1 = s.y1 / 2;
    const int u = int(U0 + (px - fx0) * (U1 - U0) / (fx1 - fx0)) - 8;
    const int v = int(V0 + (line - fy0) * (V1 - V0) / (fy1 - fy0)) - 8 + nudge;
    const int x = u >> 4, y = v >> 4, fu = u & 15, fv = v & 15;
    const Rgba a = TexelOf(*s.texture, x, y), b = TexelOf(*s.texture, x + 1, y), c = TexelOf(*s.texture, x, y + 1),
               e = TexelOf(*s.texture, x + 1, y + 1);
    auto lerp = [&](int Rgba::*m) {
        return ((a.*m * (16 - fu) + b.*m * fu) * (16 - fv) + (c.*m * (16 - fu) + e.*m * fu) * fv) >> 8;
    };
    const int alpha = Modulate(lerp(&Rgba::a), s.alpha);
    return {Blend(Modulate(lerp(&Rgba::r), s.colour), under.r, alpha),
            Blend(Modulate(lerp(&Rgba::g), s.colour), under.g, alpha),
            Blend(Modulate(lerp(&Rgba::b), s.colour), under.b, alpha)};
}

::testing::AssertionResult AnyNudge(const hw::gs::Picture& pic, int x, int line, const std::function<Rgb(int)>& at) {
    for (int n = -16; n <= 16; ++n) {
        Rgb want = at(n);
        uint32_t v = pic.rgba[size_t(line * 2) * pic.width + x];
        if (std::abs(int(v & 0xFF) - want.r) <= 2 && std::abs(int((v >> 8) & 0xFF) - want.g) <= 2 &&
            std::abs(int((v >> 16) & 0xFF) - want.b) <= 2)
            return ::testing::AssertionSuccess();
    }
    Rgb want = at(0);
    uint32_t v = pic.rgba[size_t(line * 2) * pic.width + x];
    return ::testing::AssertionFailure() << "is " << (v & 0xFF) << "," << ((v >> 8) & 0xFF) << "," << ((v >> 16) & 0xFF)
                                         << ", expected about " << want.r << "," << want.g << "," << want.b;
}

TEST_F(Pixels, SampleMainMenuBackgroundAndPlates) {
    const kvfep::Project p = kvfep::MainMenuProject();
    WriteProject(p, kvfep::kMainMenuName);
    Open(true, kvfep::kMainMenuName);
    Frames(0, 3);
    auto pic = Shown("main-menu");
    using L = kvfep::MenuLayout;
    // The background: texture 0 over the whole screen, upright, full colour over the cleared black.
    const kvfep::Texture& bg = p.textures[0];
    const SpriteDesc back{&bg, 0, 0, 640, 512, 0, float(bg.height - 1), float(bg.width - 1), 0, 128, 128};
    auto background = [&](int x, int line) { return Over(back, x, line, Rgb{0, 0, 0}); };
    for (int x : {12, 40, 600, 627})
        for (int line : {4, 20, 100, 150, 200, 250}) EXPECT_TRUE(At(pic, x, line * 2, background(x, line)));
    for (int line : {180, 210, 250}) EXPECT_TRUE(At(pic, 320, line * 2, background(320, line)));
    // The plates, each at its button's place with the icon's colour halved (128 -> 64): the
    // default button shows its highlighted plate (texture 2), the others the plain one
    // (texture 1). Points left and right of the centred labels.
    for (int b = 0; b < 3; ++b) {
        const kvfep::Texture& t = p.textures[b == 0 ? 2 : 1];
        const float top = float(L::y + b * L::step);
        const SpriteDesc plate{&t, float(L::x), top, float(L::x + L::w), top + L::h, 0, float(t.height - 1),
                               float(t.width - 1), 0, 64, 64};
        for (int x : {L::x + 3, L::x + 12, L::x + L::w - 12, L::x + L::w - 4})
            for (int line : {int(top) / 2 + 2, int(top) / 2 + 8, int(top) / 2 + 13})
                // Where inside a field line the hardware takes v is its own business: any v within
                // half a line (16 sixteenths) of the line's top is accepted.
                EXPECT_TRUE(AnyNudge(pic, x, line, [&](int n) { return Over(plate, x, line, background(x, line), n); }))
                    << "button " << b << " at " << x << ", line " << line;
    }
}

} // namespace
