// Front-end library tests: projects written by the project writer into a disc archive, the
// library's process-wide state reset around each test, a message handler that logs and answers
// from a table, drawing routines that record what the library asks the game to draw, and a
// reader of the frame packet's DMA chain.
#pragma once

#include "files/DiscFixture.h"

#include "fep/FepWriter.h"
#include "felib/Source/Frontend.h"
#include "felib/Source/feProject.h"
#include "felib/Source/feScreen.h"
#include "felib/Source/feButton.h"
#include "felib/Source/feIcon.h"
#include "felib/System/font/QonFont.h"
#include "felib/System/renderer/RLE.h"
#include "felib/System/renderer/Render.h"
#include "font/FontWriter.h"
#include "hw/clock.h"
#include "hw/gs.h"
#include "hw/memory.h"
#include "hw/registers.h"

#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace fetest {

struct Message {
    unsigned short message, item;
    bool withBuffer;
    bool operator==(const Message&) const = default;
};

// Answers keyed by (message, item): called with the reply buffer to fill.
using Answer = std::function<void(unsigned short* buffer)>;

struct HandlerState {
    std::vector<Message> log;
    std::map<std::pair<unsigned, unsigned>, Answer> answers;
};
inline HandlerState& Handler() {
    static HandlerState s;
    return s;
}
inline void TestHandler(unsigned short message, unsigned short item, unsigned short* data) {
    Handler().log.push_back({message, item, data != nullptr});
    auto it = Handler().answers.find({message, item});
    if (it != Handler().answers.end() && data) it->second(data);
}

struct Drawn {
    bool poly;
    FE_SPRITE sprite;
    POLY quad;
    externalTextureInfo info;
};
inline std::vector<Drawn>& DrawLog() {
    static std::vector<Drawn> log;
    return log;
}
inline void RecordSprite(FE_SPRITE* s, externalTextureInfo* i) { DrawLog().push_back({false, *s, {}, *i}); }
inline void RecordPoly(POLY* p, externalTextureInfo* i) { DrawLog().push_back({true, {}, *p, *i}); }
inline unsigned short TestTextMem() { return 0x1000; }
inline FE_OVERLOAD_ROUTINES& GameRoutines() {
    static FE_OVERLOAD_ROUTINES r = {RecordSprite, RecordPoly, TestTextMem};
    return r;
}

// Reply helpers.
inline void ReplyState(unsigned short* b, unsigned char state) {
    b[0] = FE_RETURN_STATE;
    reinterpret_cast<unsigned char*>(b)[4] = state;
}
inline void ReplyString(unsigned short* b, const unsigned short* guestString) {
    b[0] = FE_RETURN_STRING;
    uint32_t a = hw::ToGuest(guestString);
    std::memcpy(reinterpret_cast<unsigned char*>(b) + 4, &a, 4);
}
// A UTF-16 string in main memory (what the game would hand over).
inline unsigned short* GuestString(const std::u16string& s) {
    auto* p = static_cast<unsigned short*>(HeapAllocate(static_cast<unsigned>((s.size() + 1) * 2), 16));
    for (size_t i = 0; i < s.size(); ++i) p[i] = s[i];
    p[s.size()] = 0;
    return p;
}

// One register write or image transfer of a DMA chain.
struct GsWrite {
    unsigned reg;    // GS register, or 0x100 for an image transfer
    uint64_t value;  // for an image transfer: the guest address of the data
    unsigned qwc = 0;
};
// Walks a packet: CNT sections (GIF A+D tags and IMAGE tags inside DIRECT blocks) and REF tags.
std::vector<GsWrite> ReadChain(const std::vector<uint8_t>& packet);
inline std::vector<GsWrite> Only(const std::vector<GsWrite>& all, unsigned reg) {
    std::vector<GsWrite> out;
    for (const auto& w : all)
        if (w.reg == reg) out.push_back(w);
    return out;
}

class FelibTest : public kvtest::DiscTest {
protected:
    void SetUp() override {
        DiscTest::SetUp();
        ResetLibrary();
    }
    void TearDown() override {
        if (fe) DeleteFEInterface(fe);
        ResetLibrary();
        DiscTest::TearDown();
    }
    static void ResetLibrary() {
        Handler() = {};
        DrawLog().clear();
        feSentLogReset();
        alphaShift = 0;
        fadeShift = 1;
        bPadRemoved = false;
        pLastUpload = nullptr;
        compressionBuffer = pCompressionBuffer = nullptr; // the heap is started over
        felibScreenXOffset = felibScreenYOffset = 0;
        FE_PAD_SELECT = 1, FE_PAD_CANCEL = 2, FE_PAD_LEFT = 64, FE_PAD_RIGHT = 128, FE_PAD_UP = 16,
        FE_PAD_DOWN = 32, FE_PAD_NOPAD = 0x8000;
    }

    void WriteProject(const kvfep::Project& p, const std::string& name = kName,
                      const std::function<void(kvfep::Files&)>& edit = {}) {
        kvfep::Files files = kvfep::BuildProject(p, name);
        if (edit) edit(files);
        std::vector<kvarchive::Entry> entries;
        for (auto& [path, data] : files) entries.push_back({path, data});
        WriteArchive(entries);
    }

    // Opens the project with the game drawing (routines recorded) or the library owning the display.
    CFrontend* Open(bool ownDisplay = false, const std::string& name = kName) {
        fe = CreateFEInterface();
        std::string n = name;
        fe->Initalise(n.data(), TestHandler, ownDisplay ? nullptr : &GameRoutines(), 640, 512, 0);
        return static_cast<CFrontend*>(fe);
    }
    CfeProject* Project() { return static_cast<CFrontend*>(fe)->GetProject(); }

    static constexpr const char* kName = "FRONTEND\\TEST\\Menu.FEP";
    IFrontend* fe = nullptr;
};

// A font block drawn in code, with "A" "V" kerning of 2.
inline std::vector<uint8_t> TestFont() { return kvfont::BuildFontBlock(kvfont::DrawnFont(2)); }

// A small 8-bit texture whose pixels are a function of their position.
inline kvfep::Texture TestTexture(int w, int h, int bpp, bool coded = false) {
    kvfep::Texture t;
    t.width = w, t.height = h, t.bpp = bpp, t.coded = coded;
    size_t n = static_cast<size_t>(w) * h * (bpp >= 24 ? 4 : 1);
    for (size_t i = 0; i < n; ++i) t.pixels.push_back(static_cast<uint8_t>(bpp == 4 ? i % 16 : (i / 3) % 256));
    if (bpp <= 8)
        for (int i = 0; i < (bpp == 4 ? 16 : 256); ++i)
            t.palette.insert(t.palette.end(), {static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i), 7, 128});
    return t;
}

} // namespace fetest

namespace fetest {
// A three-screen project: "MAIN" (pictures, a rotated picture, text icons of each alignment with
// value and position draw commands, three buttons), "OPTS" (can drop back), "MOVI" (movie 4).
kvfep::Project MenuFixture();
} // namespace fetest
