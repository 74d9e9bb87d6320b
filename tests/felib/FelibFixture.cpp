/*
 * Decodes a frame packet back into the register writes and image transfers it carries, and builds
 * the menu project that tests write to disc. The reader takes DMA tags one after another and,
 * inside an inline section, the GIF tags that follow. The project is put together in memory, where
 * icons refer to textures and texts, and move commands to buttons, by their index in the vectors.
 */
#include "FelibFixture.h"

namespace fetest {

std::vector<GsWrite> ReadChain(const std::vector<uint8_t>& packet) {
    std::vector<GsWrite> out;
    size_t at = 0;
    auto q = [&](size_t off, int half) {
        uint64_t v;
        std::memcpy(&v, packet.data() + off + 8 * half, 8);
        return v;
    };
    while (at + 16 <= packet.size()) {
        uint64_t tag = q(at, 0);
        unsigned qwc = tag & 0xFFFF, id = (tag >> 28) & 7;
        uint32_t addr = static_cast<uint32_t>(tag >> 32) & 0x7FFFFFFF;
        at += 16;
        if (id == 7) break;
        // The data of this tag lies at addr, outside the packet, so the next tag follows at once
        // and the cursor must not skip qwc.
        if (id == 3) {
            out.push_back({0x100, addr, qwc});
            continue;
        }
        size_t end = at + qwc * 16ull;
        // A section that claims to run past the packet yields no writes, and setting at to end
        // then stops the outer loop. With qwc 3, a GIF tag with nloop 2 gives two writes, each
        // with its register in the low byte of the upper half and its value in the lower half.
        while (at + 16 <= end && end <= packet.size()) {
            uint64_t gif = q(at, 0);
            unsigned nloop = gif & 0x7FFF, flg = (gif >> 58) & 3;
            at += 16;
            if (flg == 2) {
                at += nloop * 16ull; // image data in line (REF transfers follow as their own tag)
                continue;
            }
            for (unsigned i = 0; i < nloop && at + 16 <= end; ++i, at += 16)
                out.push_back({static_cast<unsigned>(q(at, 1) & 0xFF), q(at, 0)});
        }
        at = end;
    }
    return out;
}

} // namespace fetest

namespace fetest {

kvfep::Project MenuFixture() {
    using namespace kvfep;
    Project p;
    p.textures = {TestTexture(100, 50, 8), TestTexture(40, 20, 4), TestTexture(20, 10, 24, true), TestTexture(16, 16, 32)};
    p.fonts = {TestFont()};
    p.texts = {u"ZERO", u"ONE", u"NOTICE"};

    Screen main;
    main.label = "MAIN";
    main.icons.push_back(Picture(10, 10, 100, 50, 0, 5.0f));
    Icon rotated = Picture(300, 300, 40, 20, 1, 1.0f);
    rotated.rotation = 0.0001f;
    rotated.points[1][1] = 310; // corners carry the rotation
    main.icons.push_back(rotated);
    for (int8_t align : {0, 1, 2}) {
        Icon t = Text(100, 100 + align * 50, 300, 140 + align * 50, static_cast<uint16_t>(align == 2 ? 1 : 0), 0, align);
        t.depth = 2.0f + align;
        if (align == 0) t.draw = {{128, 7}, {129, 8}};
        main.icons.push_back(t);
    }
    Button b0;
    b0.x = 50, b0.y = 400;
    b0.lists[kSelect] = {{131, 1}};
    b0.lists[kDown] = {{135, 1}};
    b0.lists[kUp] = {{135, 2}};
    b0.groups[0] = {Picture(0, 0, 60, 20, 1, 3.0f)};
    b0.groups[1] = {Picture(0, 0, 60, 20, 2, 3.0f)};
    // The copies keep b0's y and pictures. Command 135 takes a button index, so down runs 0, 1, 2,
    // 0 and up runs the other way.
    Button b1 = b0;
    b1.x = 150;
    b1.lists[kSelect] = {{130, 0x0101}};
    b1.lists[kDown] = {{135, 2}};
    b1.lists[kUp] = {{135, 0}};
    b1.lists[kDraw] = {{130, 5}};
    Button b2 = b0;
    b2.x = 250;
    b2.lists[kSelect] = {{134, 0}};
    b2.lists[kDown] = {{135, 0}};
    b2.lists[kUp] = {{135, 1}};
    main.buttons = {b0, b1, b2};
    p.screens.push_back(main);

    Screen opts;
    opts.label = "OPTS";
    opts.dropBack = 1;
    Button o0;
    o0.lists[kSelect] = {{136, 0}};
    o0.lists[kDown] = {{135, 1}};
    Button o1;
    o1.lists[kSelect] = {{130, 0xFF02}};
    o1.lists[kUp] = {{135, 0}};
    opts.buttons = {o0, o1};
    p.screens.push_back(opts);

    Screen movie;
    movie.label = "MOVI";
    movie.background = 1004;
    Button m0;
    m0.groups[0] = {Picture(0, 0, 10, 10, 0xFFFF, 1.0f)};
    m0.groups[1] = m0.groups[0];
    movie.icons.push_back(Picture(0, 0, 5, 5, 0xFFFF, 1.0f));
    movie.buttons = {m0};
    p.screens.push_back(movie);
    return p;
}

} // namespace fetest
