// What the library draws on a display of its own, read back from the displayed picture: the
// background, the button plates and the highlighted plate of a small project, each expected pixel
// computed from the project's textures and colours with the hardware's modulate-and-blend rules.
// Every run writes the pictures to test-output/felib for a person to look at.
#include "FelibFixture.h"

#include "backend/Png.h"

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
    // line-doubled as 640 x 512. The stand-in's displayed picture is not used: its path wait
    // costs a whole field, so every frame lands on the same field and the shown buffer is the
    // one never drawn.
    hw::gs::Picture Shown(const std::string& name) {
        const uint64_t frame = hw::gs::RegisterValue(hw::gs::FRAME_1);
        const uint32_t fbp = uint32_t(frame & 0x1FF) * 32, fbw = uint32_t(frame >> 16) & 0x3F;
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
        const int u = int(g.u * 16 + 8 + i * du) - 8, v = int(g.v * 16 + 8 + line * dv) - 8;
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

} // namespace
