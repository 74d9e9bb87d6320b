#include "fep/SampleMenus.h"

#include "bmp/BmpWriter.h"

namespace kvfep {

namespace {

Texture Gradient(int w, int h, int bpp, bool coded, uint8_t tint) {
    Texture t;
    t.width = w, t.height = h, t.bpp = bpp, t.coded = coded;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            if (bpp == 4) t.pixels.push_back(static_cast<uint8_t>(1 + (y * 14) / h));
            else if (bpp == 8) t.pixels.push_back(static_cast<uint8_t>((y * 255) / (h - 1 ? h - 1 : 1)));
            else t.pixels.insert(t.pixels.end(), {tint, static_cast<uint8_t>(64 + y * 2), static_cast<uint8_t>(x), 128});
        }
    if (bpp == 8)
        for (int i = 0; i < 256; ++i)
            t.palette.insert(t.palette.end(), {static_cast<uint8_t>(i / 4), static_cast<uint8_t>(i / 3), static_cast<uint8_t>(40 + i / 2), 128});
    if (bpp == 4)
        for (int i = 0; i < 16; ++i)
            t.palette.insert(t.palette.end(), {static_cast<uint8_t>(20 + i * 8), static_cast<uint8_t>(20 + i * 8), static_cast<uint8_t>(60 + i * 10), i ? uint8_t{128} : uint8_t{0}});
    return t;
}

Button MenuButton(int index, uint16_t text, std::vector<Command> select, int count) {
    Button b;
    b.x = MenuLayout::x;
    b.y = static_cast<uint16_t>(MenuLayout::y + index * MenuLayout::step);
    b.lists[kSelect] = std::move(select);
    const uint16_t up = static_cast<uint16_t>((index + count - 1) % count), down = static_cast<uint16_t>((index + 1) % count);
    b.lists[kUp] = {{135, up}};
    b.lists[kDown] = {{135, down}};
    const int w = MenuLayout::w, h = MenuLayout::h;
    for (int state = 0; state < 3; ++state) {
        if (state < 2) b.groups[state].push_back(Picture(0, 0, w, h, state == 0 ? 1 : 2, 2.0f));
        Icon label = Text(0, 0, w, h, text, 0, 2);
        if (state == 2) label.rgba[0] = label.rgba[1] = label.rgba[2] = 120;
        b.groups[state].push_back(label);
    }
    return b;
}

} // namespace

std::vector<std::u16string> DefaultMainMenuTexts() {
    return {u"KESTRAVA", u"START", u"OPTIONS", u"EXTRAS", u"SOUND", u"BACK", u"OPTIONS",
            u"PLEASE CONNECT A CONTROLLER"};
}

Project MainMenuProject(const std::vector<std::u16string>& texts) {
    Project p;
    p.texts = texts;
    p.fonts.push_back(kvfont::BuildFontBlock(kvfont::DrawnFont(2)));
    p.textures.push_back(Gradient(128, 128, 8, true, 0));  // 0: background, run-length coded
    p.textures.push_back(Gradient(128, 32, 4, false, 0));  // 1: plate
    p.textures.push_back(Gradient(128, 32, 32, false, 200)); // 2: highlighted plate
    std::vector<uint8_t> loading;
    for (int y = 0; y < 512; ++y)
        for (int x = 0; x < 640; ++x) loading.push_back(static_cast<uint8_t>(1 + ((x / 32 + y / 32) & 1)));
    p.loadingPicture = kvbmp::WriteBmp(640, 512, 4, loading, {0, 0, 0, 30, 30, 60, 60, 60, 110});

    Screen main;
    main.label = "MAIN";
    main.background = 0;
    Icon title = Text(0, 60, 640, 120, 0, 0, 2);
    title.scaleX = title.scaleY = 3.0f;
    title.shadow = 1;
    title.shadowOffset = 3;
    main.icons.push_back(title);
    main.buttons.push_back(MenuButton(0, 1, {{131, 1}}, 3));
    main.buttons.push_back(MenuButton(1, 2, {{130, 0x0001}}, 3)); // options screen, its first button
    main.buttons.push_back(MenuButton(2, 3, {{131, 2}}, 3));
    p.screens.push_back(main);

    Screen options;
    options.label = "OPTS";
    options.background = 0;
    options.dropBack = 1;
    Icon heading = Text(0, 60, 640, 120, 6, 0, 2);
    heading.scaleX = heading.scaleY = 3.0f;
    options.icons.push_back(heading);
    options.buttons.push_back(MenuButton(0, 4, {{131, 3}}, 2));
    options.buttons.push_back(MenuButton(1, 5, {{136, 0}}, 2));
    p.screens.push_back(options);
    return p;
}

Project CardProject() {
    Project p;
    // The controller-removed notice stays the last text.
    p.texts = {u"CHECKING MEMORY CARD",
               u"NO MEMORY CARD",
               u"OK",
               u"RETRY",
               u"CONTINUE WITHOUT SAVING",
               u"THE MEMORY CARD IS UNFORMATTED",
               u"FORMAT",
               u"NOT ENOUGH FREE SPACE FOR A CAREER",
               u"FORMATTING",
               u"SAVING OPTIONS",
               u"LOADING OPTIONS",
               u"FORMAT FAILED",
               u"SAVE FAILED",
               u"LOAD FAILED",
               u"PLEASE CONNECT A CONTROLLER"};
    p.fonts.push_back(kvfont::BuildFontBlock(kvfont::DrawnFont(2)));
    p.textures.push_back(Gradient(128, 32, 4, false, 0));
    auto screen = [&](const char* label, uint16_t text) {
        Screen s;
        s.label = label;
        s.icons.push_back(Text(0, 160, 640, 220, text, 0, 2));
        return s;
    };
    // A choice screen: its first button sends `first`, its second continues without a card
    // (command 4).
    auto choice = [&](const char* label, uint16_t text, uint16_t firstText, uint16_t first) {
        Screen s = screen(label, text);
        s.buttons.push_back(MenuButton(0, firstText, {{131, first}}, 2));
        s.buttons.push_back(MenuButton(1, 4, {{131, 4}}, 2));
        return s;
    };
    p.screens.push_back(screen("CHEK", 0));
    p.screens.push_back(choice("NOCA", 1, 2, 0));
    p.screens.push_back(choice("UFCA", 5, 6, 0));
    Screen full = choice("NOSP", 7, 3, 1);
    Icon space = Text(0, 220, 640, 260, 7, 0, 2);
    space.draw = {{128, 0}}; // the space a career needs, from the game
    full.icons.push_back(space);
    p.screens.push_back(full);
    p.screens.push_back(screen("FORM", 8));
    p.screens.push_back(screen("SAVI", 9));
    p.screens.push_back(screen("LOCO", 10));
    p.screens.push_back(choice("FOFA", 11, 3, 0));
    p.screens.push_back(choice("SAFA", 12, 3, 2));
    p.screens.push_back(choice("LOFA", 13, 3, 8));
    return p;
}

} // namespace kvfep
