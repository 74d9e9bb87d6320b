// The loading screen's pictures and its spinning strip: three 512 x 512 pictures (the first
// load, the mission load, and the mission load that follows one with replays off) and a strip of
// sixteen 32 x 32 frames side by side, all drawn in code.
#include <cmath>
#include <cstdio>
#include <fstream>
#include <system_error>

#include "Contributor.h"
#include "tsc/TscWriter.h"

namespace {

namespace fs = std::filesystem;

uint32_t Rgba(unsigned r, unsigned g, unsigned b) { return 0x80000000u | (b << 16) | (g << 8) | r; }

bool Save(const fs::path& path, const tsc::SetSpec& spec) {
    std::vector<uint8_t> bytes;
    std::string error;
    if (!tsc::WriteTsc(spec, bytes, error)) {
        std::fprintf(stderr, "LoadingScreen: %s: %s\n", path.string().c_str(), error.c_str());
        return false;
    }
    return kvdisc::WriteFile(path, bytes, "LoadingScreen");
}

tsc::SetSpec OneTexture(tsc::Image image, tsc::Format format) {
    tsc::SetSpec spec;
    tsc::TextureSpec texture;
    texture.image = std::move(image);
    texture.format = format;
    spec.textures.push_back(std::move(texture));
    spec.substances.push_back({});
    spec.substances[0].texture = 0;
    spec.materials.push_back({0, 0, {0}});
    return spec;
}

// A dark vertical gradient in the picture's own hue with a lighter band across the middle.
tsc::Image Picture(unsigned r, unsigned g, unsigned b) {
    tsc::Image image;
    image.width = image.height = 512;
    image.pixels.resize(512 * 512);
    for (uint32_t y = 0; y < 512; ++y)
        for (uint32_t x = 0; x < 512; ++x) {
            unsigned shade = 40 + y * 120 / 512 + ((y > 224 && y < 288) ? 60 : 0);
            image.pixels[y * 512 + x] = Rgba(r * shade / 255, g * shade / 255, b * shade / 255);
        }
    return image;
}

// Sixteen frames of a dot circling the frame's centre.
tsc::Image Strip() {
    tsc::Image image;
    image.width = 512;
    image.height = 32;
    image.pixels.assign(512 * 32, Rgba(0, 0, 0));
    for (int f = 0; f < 16; ++f) {
        const double a = f * 2.0 * 3.14159265358979 / 16.0;
        const int cx = f * 32 + 16 + static_cast<int>(std::lround(10.0 * std::cos(a)));
        const int cy = 16 + static_cast<int>(std::lround(10.0 * std::sin(a)));
        for (int y = cy - 3; y <= cy + 3; ++y)
            for (int x = cx - 3; x <= cx + 3; ++x)
                if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= 9) image.pixels[y * 512 + x] = Rgba(255, 255, 255);
    }
    return image;
}

bool WriteLoadingScreen(const kvdisc::DiscBuild& build) {
    const fs::path dir = build.archiveDir / "MEDIA" / "LOADING";
    // The pictures are palettised (a gradient has few colours), so each fits the room the loading
    // screen has for it in the renderer's spare buffer.
    using tsc::Format;
    return Save(dir / "2LOAD.TSC", OneTexture(Picture(255, 160, 64), Format::T8)) &&
           Save(dir / "1LOAD.TSC", OneTexture(Picture(64, 160, 255), Format::T8)) &&
           Save(dir / "WLOAD.TSC", OneTexture(Picture(96, 255, 96), Format::T8)) &&
           Save(dir / "LANIM.TSC", OneTexture(Strip(), Format::CT16));
}

const kvdisc::Register kRegister("LoadingScreen", 40, WriteLoadingScreen);

} // namespace
