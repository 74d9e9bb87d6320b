// The interface the game holds, and the sample main menu run headless: its frames are read back
// from the packet sent to the graphics hardware and compared with the project's geometry.
#include "FelibFixture.h"

#include "fep/SampleMenus.h"

namespace {

using namespace fetest;
using Interface = FelibTest;

// DeleteFEInterface takes the pointer by reference: null gives a printed warning and false, while
// a live instance is deleted and the caller's pointer set to null.
TEST_F(Interface, DeleteTakesOnlyLiveInstances) {
    IFrontend* none = nullptr;
    testing::internal::CaptureStdout();
    EXPECT_FALSE(DeleteFEInterface(none));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "[FELIB] DeleteFEInterface(...) : Warning , called with Null Pointer\n");
    IFrontend* live = CreateFEInterface();
    ASSERT_NE(live, nullptr);
    EXPECT_TRUE(live->IsActive());
    EXPECT_TRUE(DeleteFEInterface(live));
    EXPECT_EQ(live, nullptr);
}

TEST_F(Interface, CharToUTF16WidensSigned) {
    unsigned short out[8];
    // Plain char is signed here, so 0x80 is -128 and widens to 0xFF80, not 0x0080. The empty
    // string further down still writes a terminator, replacing the 'A' left in out[0].
    CharToUTF16("A\x80\xFF", out[0]);
    EXPECT_EQ(out[0], 'A');
    EXPECT_EQ(out[1], 0xFF80);
    EXPECT_EQ(out[2], 0xFFFF);
    EXPECT_EQ(out[3], 0);
    CharToUTF16("", out[0]);
    EXPECT_EQ(out[0], 0);
}

TEST_F(Interface, DrawStringCentresOnlyWithAlignTwo) {
    WriteProject(MenuFixture());
    Open();
    CQonFont* f = Project()->GetFont(0);
    const u8* a = f->Glyph(f->UnicodeCharLookup('A'));
    float w = 0, h = 0;
    // This is the scale of the draw call below, since GetDimensions measures with whatever scale
    // the font holds. The centred start is cut to a whole pixel, so a w of 41 gives int(79.5) =
    // 79, and the scaled glyph offset is added after that.
    f->SetScale(2, 3);
    unsigned short aa[] = {'A', 'A', 0};
    f->GetDimensions(aa, &w, &h);
    DrawLog().clear();
    fe->DrawString("AA", 100, 50, 0, 2, 3, 255, 0, 0, 255, 2);
    ASSERT_EQ(DrawLog().size(), 2u);
    EXPECT_FLOAT_EQ(DrawLog()[0].sprite.x0, int(100 - w * 0.5f) + (a[2] >> 3) * 2);
    EXPECT_FLOAT_EQ(DrawLog()[0].sprite.y, int(50 - h * 0.5f) + a[3] * 3);
    EXPECT_EQ(DrawLog()[0].sprite.colour.r, 127);
    for (unsigned char align : {0, 1}) {
        DrawLog().clear();
        fe->DrawString("AA", 100, 50, 0, 1, 1, 255, 255, 255, 255, align);
        EXPECT_FLOAT_EQ(DrawLog()[0].sprite.x0, 100 + (a[2] >> 3));
    }
    testing::internal::CaptureStdout();
    fe->DrawString("AA", 0, 0, 3, 1, 1, 1, 1, 1, 1, 0);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("Trying to access a Font ( 3 )"), std::string::npos);
    char* label = fe->GetScreenLabel();
    EXPECT_EQ(std::string(label, 4), "MAIN");
    EXPECT_EQ(label, Project()->GetCurrentScreen()->m_acLabel) << "the screen's own four characters";
    FE_MESSAGE_HANDLER old = fe->SetMessageHandler(nullptr);
    EXPECT_EQ(old, &TestHandler);
}

// One sprite of a frame: its primitive, texture word and two corners.
struct FrameSprite {
    uint64_t prim = 0, tex0 = 0;
    std::vector<uint64_t> xyz;
};

// A PRIM write opens a new entry, and the TEX0 and XYZ2 writes after it belong to that entry;
// those before the first PRIM are dropped. Entries keep the order of the packet, which is why the
// background can be expected at index 0.
std::vector<FrameSprite> Sprites(const std::vector<GsWrite>& writes) {
    std::vector<FrameSprite> out;
    for (const auto& w : writes) {
        if (w.reg == GS_PRIM) out.push_back({w.value, 0, {}});
        if (w.reg == GS_TEX0_1 && !out.empty()) out.back().tex0 = w.value;
        if (w.reg == GS_XYZ2 && !out.empty()) out.back().xyz.push_back(w.value);
    }
    return out;
}

// Packs a vertex position in sixteenths of a pixel, x in the low 16 bits and y in the next 16,
// with y halved because a field has half the lines. (0, 0) gives 1728 * 16 = 27648 and 1920 * 16 =
// 30720; (640, 512) gives 37888 and 34816.
uint64_t Xyz(float x, float y) {
    return uint32_t(int((x + 1728.0f) * 16.0f)) | (uint64_t(uint32_t(int((1920.0f + y * 0.5f) * 16.0f))) << 16);
}

TEST_F(Interface, SampleMainMenuFramesFollowTheProject) {
    const kvfep::Project p = kvfep::MainMenuProject();
    WriteProject(p, kvfep::kMainMenuName);
    Open(true, kvfep::kMainMenuName);
    auto frame = [&](unsigned pad) {
        fe->Update(pad);
        return Sprites(ReadChain(feSentLog().packets.back()));
    };
    using L = kvfep::MenuLayout;
    // Finds plate b by its primitive and two corners. The mask leaves out the upper half of each
    // vertex word, so depth does not matter. The returned pointer leads into the list passed in
    // and is stale once that list is assigned again.
    auto plate = [](const std::vector<FrameSprite>& f, int b) {
        for (const auto& s : f)
            if (s.prim == 0x156 && s.xyz.size() == 2 && (s.xyz[0] & 0xFFFFFFFF) == Xyz(L::x, L::y + b * L::step) &&
                (s.xyz[1] & 0xFFFFFFFF) == Xyz(L::x + L::w, L::y + b * L::step + L::h))
                return &s;
        return static_cast<const FrameSprite*>(nullptr);
    };
    auto f = frame(0);
    ASSERT_FALSE(f.empty());
    // The background covers the screen.
    EXPECT_EQ(f[0].prim, 0x156u);
    EXPECT_EQ(f[0].xyz[0], Xyz(0, 0));
    EXPECT_EQ(f[0].xyz[1], Xyz(640, 512));
    // Three plates; the highlighted one (button 0) with the 32-bit texture.
    for (int b = 0; b < 3; ++b) {
        const FrameSprite* s = plate(f, b);
        ASSERT_NE(s, nullptr) << b;
        EXPECT_EQ((s->tex0 >> 20) & 0x3F, b == 0 ? 0u : 20u) << b;
    }
    // The title's first glyph, centred in its box at scale 3.
    CQonFont* font = Project()->GetFont(0);
    // The frame in f is already captured, so this scale only serves the measuring here and cannot
    // move the glyph being looked for.
    font->SetScale(3, 3);
    float w = 0, h = 0;
    font->GetDimensions(Project()->GetTextString(0), &w, &h);
    const u8* k = font->Glyph(font->UnicodeCharLookup('K'));
    const float kx = int(320 - w * 0.5f) + (k[2] >> 3) * 3.0f, ky = int(90 - h * 0.5f) + k[3] * 3.0f;
    bool title = false;
    for (const auto& s : f) title = title || (s.xyz.size() == 2 && s.xyz[0] == (Xyz(kx, ky) | (0ull << 32)));
    EXPECT_TRUE(title) << "title glyph at " << kx << ", " << ky;

    // Down moves the highlight to button 1; select there goes to the options screen.
    f = frame(FE_PAD_DOWN);
    ASSERT_NE(plate(f, 1), nullptr);
    EXPECT_EQ((plate(f, 1)->tex0 >> 20) & 0x3F, 0u);
    EXPECT_EQ((plate(f, 0)->tex0 >> 20) & 0x3F, 20u);
    // The label is read one idle frame after the press, here and for the cancel below.
    frame(FE_PAD_SELECT);
    frame(0);
    EXPECT_EQ(std::string(fe->GetScreenLabel(), 4), "OPTS");
    frame(FE_PAD_CANCEL);
    frame(0);
    EXPECT_EQ(std::string(fe->GetScreenLabel(), 4), "MAIN");
    // Start sends the game command 131 with argument 1.
    frame(FE_PAD_UP);
    frame(FE_PAD_SELECT);
    ASSERT_FALSE(Handler().log.empty());
    EXPECT_EQ(Handler().log.back(), (Message{131, 1, false}));
}

TEST_F(Interface, SampleDiscHoldsTheFrontEndProjects) {
    hw::disc::SetRoot(KV_SAMPLE_DISC);
    ResetFileLayer();
    Open(true, kvfep::kMainMenuName);
    ASSERT_NE(fe->GetScreenLabel(), nullptr);
    EXPECT_EQ(std::string(fe->GetScreenLabel(), 4), "MAIN");
    EXPECT_EQ(Project()->GetTextCount(), kvfep::DefaultMainMenuTexts().size());
    // A stored command holds its number in the low 16 bits and its argument above them: 131 with
    // argument 1 is 65667.
    EXPECT_EQ(Project()->GetScreen(0)->GetButton(0)->m_Select[0], 131u | (1u << 16));
    // Open overwrites fe, so the first interface has to be deleted here; TearDown could no longer
    // reach it.
    DeleteFEInterface(fe);
    Open(false, kvfep::kCardName);
    ASSERT_NE(fe->GetScreenLabel(), nullptr);
    EXPECT_EQ(Project()->GetScreenCount(), 11u);
}

TEST_F(Interface, OwnedDisplayDestructorClearsTwoFrames) {
    WriteProject(kvfep::CardProject(), kvfep::kCardName);
    Open(true, kvfep::kCardName);
    // Taken after Open, so only swaps made during the delete could change the count.
    int swaps = feSentLog().swaps;
    DeleteFEInterface(fe);
    EXPECT_EQ(feSentLog().swaps, swaps) << "begin, clear and end twice, without presenting";
    fe = nullptr;
}

} // namespace
