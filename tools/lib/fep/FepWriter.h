// Front-end projects: a project described in code (screens, icons, buttons with command lists,
// textures, fonts, texts) written as the ".FEP", ".PST", ".IMG", ".BKS", "TSTRINGS.TXT" and
// "FLOAD.BMP" set that the library loads, laid out under the project's directory.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "font/FontWriter.h"

namespace kvfep {

struct Command {
    uint16_t code = 0, arg = 0;
};

struct Icon {
    bool text = false;
    uint16_t kind = 0; // written as is when text (non-zero); 0 for pictures
    // Picture icon: corners top-left, top-right, bottom-left, bottom-right.
    int16_t points[4][2] = {};
    int16_t width = 0, height = 0;
    float depth = 0.0f, rotation = 0.0f;
    uint8_t rgba[4] = {128, 128, 128, 128};
    uint16_t texture = 0xFFFF;
    // Text icon: box left, top (points[0]) and right, bottom (points[3]).
    float scaleX = 1.0f, scaleY = 1.0f;
    uint8_t italic = 0;
    uint8_t shadow = 0;
    uint8_t shadowRgba[4] = {0, 0, 0, 128};
    int8_t shadowOffset = 0;
    uint16_t textNumber = 0, fontNumber = 0;
    std::vector<Command> draw;
    int8_t align = 0;
};

// A picture icon covering (x, y) .. (x + w, y + h).
Icon Picture(int x, int y, int w, int h, uint16_t texture, float depth = 1.0f);
// A text icon in the box (left, top) .. (right, bottom).
Icon Text(int left, int top, int right, int bottom, uint16_t text, uint16_t font = 0, int8_t align = 0);

enum List { kSelect = 0, kDraw, kUp, kDown, kLeft, kRight, kCancel };

struct Button {
    uint16_t x = 0, y = 0;
    float scaleX = 1.0f, scaleY = 1.0f;
    uint8_t rgba[4] = {128, 128, 128, 128};
    std::vector<Command> lists[7];
    int groupCount = 3;                // written as the group count (at most 3 for a sound file)
    std::vector<Icon> groups[3];       // icon points relative to (x, y)
};

struct Screen {
    std::string label = "MAIN";      // four characters written
    uint8_t dropBack = 0;
    int16_t background = -1;
    std::vector<Icon> icons;
    std::vector<Button> buttons;
    int8_t defaultButton = 0;
};

struct Texture {
    int width = 0, height = 0, bpp = 8;
    // Top row first: one index per pixel (4 and 8 bit) or r, g, b, a per pixel (24 and 32 bit).
    std::vector<uint8_t> pixels;
    // r, g, b, a per entry (alpha 0..128): 16 entries for 4 bit, 256 for 8 bit.
    std::vector<uint8_t> palette;
    bool coded = false; // store the image run-length coded
};

struct Project {
    bool depthDescending = false;
    uint8_t startScreen = 0;
    std::vector<Screen> screens;
    std::vector<Texture> textures;
    std::vector<std::vector<uint8_t>> fonts; // font blocks (kvfont::BuildFontBlock)
    std::vector<std::u16string> texts;
    std::vector<uint8_t> loadingPicture;     // FLOAD.BMP, empty for none
    // Header counts when they must differ from the contents (broken-file tests); -1 = actual.
    int textCountOverride = -1;
    int textureCountOverride = -1;
    int fontCountOverride = -1;
    int screenCountOverride = -1;
};

// The 17 fields of a ".PST" record for an image of that size and depth.
struct TextureRecord {
    uint32_t f[17] = {};
};
bool MakeTextureRecord(int width, int height, int bpp, uint32_t codedSize, TextureRecord& out);

// The image bytes as the library stores them (rows bottom-up, stored size, hardware order).
std::vector<uint8_t> PlainImage(const Texture& t);
std::vector<uint8_t> ImageFilePalette(const Texture& t); // 0, 64 or 1,024 bytes

// File contents keyed by path relative to the disc ("FRONTEND\\MAINFE\\REZADE.FEP", ...).
using Files = std::map<std::string, std::vector<uint8_t>>;

std::vector<uint8_t> BuildFep(const Project& p);
std::vector<uint8_t> BuildPst(const Project& p);
std::vector<uint8_t> BuildImg(const Project& p);
std::vector<uint8_t> BuildBks(const Project& p);
std::vector<uint8_t> BuildTexts(const std::vector<std::u16string>& texts, bool mark = true);
// name: the project's path, for example "FRONTEND\\MAINFE\\REZADE.FEP".
Files BuildProject(const Project& p, const std::string& name);

std::u16string Utf16(const std::string& utf8);

} // namespace kvfep
