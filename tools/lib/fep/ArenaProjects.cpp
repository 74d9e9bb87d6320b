#include "fep/ArenaProjects.h"

#include <algorithm>

#include "fep/MenuText.h"
#include "fep/SampleMenus.h"
#include "fep/ScoreProject.h"
#include "font/FontWriter.h"

namespace kvfep {

uint16_t TrainingCarItem(int slot) {
    // Items 38-73 stand for the slots in this order; item 93 for the last.
    static constexpr int kItemSlot[36] = {0,  1,  3,  4,  2,  7,  8,  9,  13, 14, 15, 17, 10, 29, 30, 31, 34, 11,
                                          12, 16, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 33, 32, 35, 6,  5};
    for (int i = 0; i < 36; ++i)
        if (kItemSlot[i] == slot) return static_cast<uint16_t>(38 + i);
    return 93;
}

uint32_t TrainingCarColour(int slot) {
    if (slot == kTrainingCarLockedMaterial) return 0x505050u;
    // Hues round the wheel, so neighbours differ.
    const int h = (slot * 97) % 360;
    auto channel = [&](int offset) {
        int d = (h + offset) % 360;
        d = d > 180 ? 360 - d : d;
        return static_cast<uint32_t>(d < 60 ? 230 : d < 120 ? 230 - (d - 60) * 3 : 50);
    };
    return channel(0) | channel(240) << 8 | channel(120) << 16;
}

int ArenaPlateSource(int material) {
    if (material == kArenaHighlightMaterial) return 2;
    return material == kArenaPanelMaterial ? kScorePanelTexture : 1;
}

void ArenaPlateGroups(Button& b, int w, int h, const Icon& label) {
    for (int state = 0; state < 3; ++state) {
        Icon plate = Picture(0, 0, w, h, static_cast<uint16_t>(state == 1 ? kArenaHighlightMaterial : kArenaPlateMaterial), 2.0f);
        Icon text = label;
        if (state == 2)
            for (int c = 0; c < 3; ++c) plate.rgba[c] = kLockedPlate, text.rgba[c] = kLockedGrey;
        b.groups[state].push_back(plate);
        b.groups[state].push_back(text);
    }
}

void ArenaPanelsUnderTexts(Screen& s) {
    constexpr int kMarginX = 8, kMarginY = 2;
    std::vector<Icon> panels;
    for (const Icon& text : s.icons) {
        if (!text.text) continue;
        const int left = std::max(0, text.points[0][0] - kMarginX), right = std::min(640, text.points[3][0] + kMarginX);
        const int top = text.points[0][1] - kMarginY, bottom = text.points[3][1] + kMarginY;
        panels.push_back(Picture(left, top, right - left, bottom - top, kArenaPanelMaterial, 1.5f));
    }
    s.icons.insert(s.icons.begin(), panels.begin(), panels.end());
}

tsc::Image TrainingCarImage(int slot) {
    using L = TrainingCarPicture;
    tsc::Image image;
    image.width = L::width;
    image.height = L::height;
    image.pixels.assign(L::width * L::height, 0u);
    const uint32_t body = 0x80000000u | TrainingCarColour(slot), wheel = 0x80141414u;
    for (int y = 0; y < L::height; ++y)
        for (int x = 0; x < L::width; ++x) {
            uint32_t& p = image.pixels[static_cast<size_t>(y * L::width + x)];
            const bool cabin = y >= 2 && y < L::bodyTop && x >= 20 && x < 44;
            if ((y >= L::bodyTop && y < L::bodyBottom && x >= 4 && x < 60) || cabin) p = body;
            const bool wheelX = (x >= 10 && x < 22) || (x >= 42 && x < 54);
            if (y >= L::wheelTop && y < L::height && wheelX) p = wheel;
        }
    return image;
}

Project TrainingCarProject() {
    Project p;
    p.fonts.push_back(kvfont::BuildFontBlock(kvfont::DrawnFont(2)));
    // The project's textures number the pictures and give the library their size, from which it
    // takes the pictures' texture coordinates; the game draws them from its sprite set.
    for (int s = 0; s < kTrainingCarFontMaterial; ++s) {
        Texture t;
        const bool plate = s > kTrainingCarLockedMaterial;
        t.width = plate ? 8 : TrainingCarPicture::width;
        t.height = plate ? 8 : TrainingCarPicture::height;
        t.bpp = 4;
        t.pixels.assign(static_cast<size_t>(t.width * t.height), 0);
        t.palette.assign(16 * 4, 0);
        p.textures.push_back(t);
    }
    p.texts = {u"CHOOSE A CAR", u"LEFT AND RIGHT TO CHOOSE", u"DRIVE", u"PLEASE CONNECT A CONTROLLER"};
    Screen cars;
    cars.label = "CARS";
    cars.background = -1;
    using L = TrainingCarLayout;
    Icon caption = Text(0, L::captionTop, 640, L::captionBottom, 0, 0, 2);
    caption.scaleX = caption.scaleY = 2.0f;
    cars.icons.push_back(caption);
    ArenaPanelsUnderTexts(cars);

    // Button 0, the row: always highlighted (the game's reply for 131).
    Button row;
    row.x = L::rowX;
    row.y = L::rowY;
    row.lists[kDraw] = {{130, 131}};
    row.lists[kLeft] = {{131, 95}};
    row.lists[kRight] = {{131, 96}};
    row.lists[kSelect] = {{131, 132}, {135, 1}};
    row.lists[kCancel] = {{131, 37}};
    ArenaPlateGroups(row, L::rowW, L::rowH, Text(0, 0, L::rowW, L::rowH, 1, 0, 2));
    cars.buttons.push_back(row);

    // Button 1, DRIVE: disabled while choosing (the game's reply for 132).
    Button drive;
    drive.x = L::driveX;
    drive.y = L::driveY;
    drive.lists[kDraw] = {{130, 132}};
    drive.lists[kSelect] = {{131, 74}};
    drive.lists[kCancel] = {{131, 133}, {135, 0}};
    ArenaPlateGroups(drive, L::driveW, L::driveH, Text(0, 0, L::driveW, L::driveH, 2, 0, 2));
    // Shown only while deciding, when it is highlighted.
    drive.groups[0].clear();
    drive.groups[2].clear();
    cars.buttons.push_back(drive);

    // The cars: the game answers each one's place, size and fade (129) and whether it may be
    // chosen (130); a car not yet won is shown by its disabled group, the grey car (the place
    // reply sets every picture's colour, so a tint would not last).
    for (int s = 0; s < kTrainingCarSlots; ++s) {
        Button car;
        const uint16_t item = TrainingCarItem(s);
        car.lists[kDraw] = {{129, item}, {130, item}};
        for (int state = 0; state < 3; ++state) {
            const int texture = state == 2 ? kTrainingCarLockedMaterial : s;
            car.groups[state].push_back(
                Picture(0, 0, TrainingCarPicture::width, TrainingCarPicture::height, static_cast<uint16_t>(texture), 1.5f));
        }
        cars.buttons.push_back(car);
    }
    p.screens.push_back(cars);
    FitPlates(p, kvfont::DrawnFont(2));
    return p;
}

std::vector<uint8_t> TrainingCarSpriteSet(int materials) {
    tsc::SetDesc desc;
    desc.bin = tsc::kFieldBin; // drawn into the displayed field, as the other game-drawn menus
    for (int i = 0; i < materials; ++i) {
        tsc::Image image;
        if (i == kTrainingCarFontMaterial) {
            image = FontPageImage(kvfont::DrawnFont(2), 0);
        } else if (i > kTrainingCarLockedMaterial) {
            image.width = image.height = 8;
            image.pixels.assign(64, 0x80000000u | ScorePlateColour(ArenaPlateSource(i)));
        } else {
            image = TrainingCarImage(i);
        }
        desc.textures.push_back({image, tsc::Format::CT32});
        tsc::SubstanceDesc sub;
        sub.texture = i;
        sub.sprite = true;
        // The plates are solid: the library halves their alpha with their colour.
        sub.blend = i <= kTrainingCarLockedMaterial || i == kTrainingCarFontMaterial;
        desc.substances.push_back(sub);
        desc.materials.push_back({0, 0, {static_cast<uint32_t>(i)}});
    }
    std::vector<uint8_t> out;
    std::string error;
    if (!tsc::WriteTsc(desc, out, error)) out.clear();
    return out;
}

} // namespace kvfep
