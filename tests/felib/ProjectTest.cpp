// Loading projects: a project written by the writer loads back equal, companion files are found
// by the project's name, and every broken file loads what fits with a message.
#include "FelibFixture.h"

#include "System/ContentFault.h"

#include "bmp/BmpWriter.h"
#include "fep/SampleMenus.h"

namespace {

using namespace fetest;
using ProjectLoad = FelibTest;

// Writes the fixture's project to files, opens it, and compares what the library holds with the
// in-memory model it was written from. Counts are checked with ASSERT before any loop indexes by
// them, so a short load ends the test instead of reaching past the loaded items.
TEST_F(ProjectLoad, WrittenProjectLoadsBackEqual) {
    const kvfep::Project p = MenuFixture();
    WriteProject(p);
    Open();
    CfeProject* pr = Project();
    EXPECT_STREQ(pr->GetLoadProblem(), "");
    ASSERT_EQ(pr->GetScreenCount(), p.screens.size());
    EXPECT_EQ(pr->GetTextCount(), 3u);
    EXPECT_EQ(std::u16string(reinterpret_cast<char16_t*>(pr->GetTextString(2))), u"NOTICE");
    ASSERT_EQ(pr->GetFontCount(), 1u);
    EXPECT_TRUE(pr->GetFont(0)->IsLoaded());
    EXPECT_EQ(pr->GetFont(0)->GetTextureBase(), 4u) << "texture count + font number";
    CRender* r = static_cast<CFrontend*>(fe)->GetRenderer();
    // At least four rather than exactly four: a loaded font adds a page of its own to the
    // renderer's textures. The loop therefore compares just the first four, which are the
    // project's.
    ASSERT_GE(r->TextureCount(), 4u);
    for (unsigned i = 0; i < 4; ++i) {
        kvfep::TextureRecord expected;
        const auto& t = p.textures[i];
        kvfep::MakeTextureRecord(t.width, t.height, t.bpp, 0, expected);
        FE_TEXTURE_RECORD got = r->GetTexture(i)->ToRecord();
        // The expected record was made with a coded size of 0, while a loaded texture may carry a
        // real one, as texture 2 does. Clearing it in this copy lets one compare cover the
        // remaining fields of the 68-byte record; the texture itself keeps its value for the check
        // after the loop.
        got.codedSize = 0;
        EXPECT_EQ(std::memcmp(&got, expected.f, 68), 0) << "texture " << i;
        EXPECT_EQ(r->GetTexture(i)->m_pImage, nullptr) << "the game draws: no images";
    }
    EXPECT_NE(r->GetTexture(2)->m_uCodedSize, 0u);
    for (size_t s = 0; s < p.screens.size(); ++s) {
        const auto& want = p.screens[s];
        CfeScreen* got = pr->GetScreen(static_cast<unsigned>(s));
        // The label is read as exactly four characters, so the comparison does not depend on a
        // terminator following them.
        EXPECT_EQ(std::string(got->m_acLabel, 4), want.label);
        EXPECT_EQ(got->CanDropBack(), want.dropBack == 1);
        EXPECT_EQ(got->m_iBackground, want.background);
        ASSERT_EQ(got->GetIconCount(), static_cast<int>(want.icons.size()));
        ASSERT_EQ(got->GetButtonCount(), static_cast<int>(want.buttons.size()));
        for (size_t b = 0; b < want.buttons.size(); ++b) {
            CfeButton* gb = got->GetButton(static_cast<unsigned>(b));
            const auto& wb = want.buttons[b];
            EXPECT_EQ(gb->m_uX, wb.x);
            EXPECT_EQ(gb->m_Select.size(), wb.lists[kvfep::kSelect].size());
            EXPECT_EQ(gb->m_DrawCommands.size(), wb.lists[kvfep::kDraw].size());
            for (int g = 0; g < 3; ++g) {
                ASSERT_EQ(gb->m_Icons[g].size(), wb.groups[g].size());
                for (size_t i = 0; i < wb.groups[g].size(); ++i) {
                    // The file keeps icon points relative to their button and loading makes them
                    // absolute. A point written at 5 in a button at x 100 is expected at 105.
                    EXPECT_EQ(gb->m_Icons[g][i]->m_aPoints[3][0], wb.groups[g][i].points[3][0] + wb.x) << "moved by the button";
                    EXPECT_EQ(gb->m_Icons[g][i]->m_uTexture, wb.groups[g][i].texture);
                }
            }
        }
    }
    // Main's icons sorted by ascending depth (the game draws), text icons read back whole.
    CfeScreen* main = pr->GetScreen(0);
    // Equal depths are allowed, so neighbours are compared with "less or equal"; just a step down
    // in depth would break the order.
    for (int i = 1; i < main->GetIconCount(); ++i) EXPECT_LE(main->GetIcon(i - 1)->m_fZ, main->GetIcon(i)->m_fZ);
    int texts = 0;
    for (int i = 0; i < main->GetIconCount(); ++i) {
        // Text icons share the screen's icon list with the other kinds, and sorting by depth may
        // put them anywhere in it. The cast picks them out by their real type, and the total is
        // checked after the loop.
        auto* t = dynamic_cast<CfeTextIcon*>(main->GetIcon(i));
        if (!t) continue;
        ++texts;
        EXPECT_EQ(t->m_pFont, pr->GetFont(0));
        if (t->m_iAlignment == 0) {
            EXPECT_EQ(t->m_DrawCommands.size(), 2u);
        }
    }
    EXPECT_EQ(texts, 3);
    // Loading alone must leave the project ready to use: the first screen is current, and its
    // first button is both selected and already highlighted before any input or update.
    EXPECT_EQ(pr->GetCurrentScreen(), main);
    EXPECT_EQ(main->GetCurrentButton(), main->GetButton(0));
    EXPECT_EQ(main->GetButton(0)->GetState(), FE_BUTTON_HIGHLIGHTED);
}

// The project is named in lower case throughout. The directory comes back in upper case with its
// trailing backslash, while the base name keeps its case; the three texts and one font show that
// the companion files were reached through these two parts.
TEST_F(ProjectLoad, CompanionsAreFoundUnderTheUpperCaseDirectory) {
    WriteProject(MenuFixture(), "frontend\\test\\menu.fep");
    Open(false, "frontend\\test\\menu.fep");
    EXPECT_STREQ(Project()->GetDirectory(), "FRONTEND\\TEST\\");
    EXPECT_STREQ(Project()->GetBaseName(), "menu");
    EXPECT_EQ(Project()->GetTextCount(), 3u);
    EXPECT_EQ(Project()->GetFontCount(), 1u);
}

TEST_F(ProjectLoad, OwnedDisplayReadsImagesAndShowsTheLoadingPicture) {
    kvfep::Project p = MenuFixture();
    // A 64 x 32 picture at one byte per pixel, all using colour 1, with a 768-byte palette: 256
    // colours of three bytes each.
    std::vector<uint8_t> picture(64 * 32, 1);
    p.loadingPicture = kvbmp::WriteBmp(64, 32, 8, picture, std::vector<uint8_t>(768, 90));
    WriteProject(p);
    // The swap counter keeps running from earlier work, so the test takes its value before opening
    // and later checks the difference.
    size_t swapsBefore = static_cast<size_t>(feSentLog().swaps);
    Open(true);
    CRender* r = static_cast<CFrontend*>(fe)->GetRenderer();
    for (unsigned i = 0; i < 4; ++i) ASSERT_NE(r->GetTexture(i)->m_pImage, nullptr) << i;
    EXPECT_NE(r->GetTexture(0)->m_pPalette[0], nullptr);
    EXPECT_NE(compressionBuffer, nullptr);
    EXPECT_EQ(r->GetTexture(0)->m_uTbp, CRender::vrampos);
    // Two frames at start-up, four of the loading picture, at least one of progress.
    EXPECT_GE(static_cast<size_t>(feSentLog().swaps) - swapsBefore, 7u);
    EXPECT_EQ(alphaShift, 0) << "progress is cleared once loaded";
    // The image cursor follows the file: texture 1's image starts after texture 0's and palette.
    const u8* t0 = r->GetTexture(0)->m_pImage;
    // The 1024 bytes are a palette of 256 colours at four bytes each. Subtracting the two pointers
    // has a meaning only because both images lie in the same loaded block.
    EXPECT_EQ(r->GetTexture(1)->m_pImage - t0, static_cast<long>(r->GetTexture(0)->PlainBytes() + 1024));
    EXPECT_EQ(std::memcmp(t0, kvfep::PlainImage(p.textures[0]).data(), r->GetTexture(0)->PlainBytes()), 0);
}

// The loading picture only covers the wait: a project without one loads all the same, says so
// once, and the run goes on.
TEST_F(ProjectLoad, AProjectWithoutItsLoadingPictureSaysSoOnceAndRuns) {
    WriteProject(MenuFixture());
    // Any earlier fault is cleared first, so the empty text expected below speaks for this load
    // alone.
    ContentFaultClear();
    testing::internal::CaptureStdout();
    Open(true);
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string line =
        "[FELIB] CfeProject::LoadProject(...) : no loading picture FRONTEND\\TEST\\GRAPHICS\\FLOAD.BMP; the project loads "
        "without one\n";
    // The whole output is compared, not searched: a second copy of the line, or any other message,
    // fails the test. The missing picture is also neither a load problem nor a content fault.
    EXPECT_EQ(out, line);
    EXPECT_STREQ(Project()->GetLoadProblem(), "");
    EXPECT_STREQ(ContentFaultText(), "");
    EXPECT_NE(static_cast<CFrontend*>(fe)->GetRenderer()->GetTexture(0)->m_pImage, nullptr);
}

TEST_F(ProjectLoad, MissingProjectLeavesAHarmlessEmptyInstance) {
    // The archive exists and holds an unrelated file, so the load fails on the project's name and
    // not on the archive itself.
    WriteArchive({{"OTHER.BIN", {1, 2, 3}}});
    testing::internal::CaptureStdout();
    Open();
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              std::string("[FELIB] CfeProject::LoadProject(...) : Failed To Load Project File : ") + kName + " \n");
    // The game cannot run a menu that is not there: the run stops after the tick, naming it.
    EXPECT_EQ(std::string(ContentFaultText()), std::string(kName) + ": the file is not in the disc archive");
    ContentFaultClear();
    // With no project loaded, each of these calls must still return without a screen to work on.
    // The two inputs give different results, 0 for 1 and -1 for 0x8000, and the drawing log must
    // stay empty at the end.
    EXPECT_EQ(fe->HandleUserInput(1), 0);
    EXPECT_EQ(fe->HandleUserInput(0x8000), -1);
    fe->DrawScene();
    fe->Update(0);
    char main[] = "MAIN";
    fe->SetScreen(main, true, true, true);
    fe->DropBack(3);
    EXPECT_EQ(fe->GetScreenLabel(), nullptr);
    EXPECT_TRUE(DrawLog().empty());
}

// A project built for another platform or library version is a fault of the disc: the run stops
// after the tick with the file and the reason, and the library is left with nothing loaded.
TEST_F(ProjectLoad, ForeignTagOrVersionStopsTheRunNamingTheProject) {
    // Builds an edit that overwrites bytes in place, leaving the project file's length unchanged.
    // The inner lambda captures by value because it runs inside WriteProject, after this call's
    // arguments are gone.
    auto edit = [](size_t at, std::vector<uint8_t> bytes) {
        return [at, bytes](kvfep::Files& f) { std::copy(bytes.begin(), bytes.end(), f[kName].begin() + long(at)); };
    };
    // The first case changes a byte of the tag. The second stores the little-endian float
    // 0x404CCCCC, one step below 3.2 (0x404CCCCD). Both print as 3.20, which is why the message
    // shows the same number twice, and the load must still refuse the file.
    const struct {
        size_t at;
        std::vector<uint8_t> bytes;
        const char* message;
        const char* fault;
    } cases[] = {
        {1, {'X'}, "[FELIB.A] : LoadProject( FRONTEND\\TEST\\Menu.FEP ) : \n\tProject File not meant for Ps2 - aborting \n",
         "FRONTEND\\TEST\\Menu.FEP: the project file is not one of this library's"},
        {12, {0xCC, 0xCC, 0x4C, 0x40}, "Project File[version 3.20] Is Incompatible with this Lib [3.20]- aborting",
         "FRONTEND\\TEST\\Menu.FEP: the project file's version is not this library's"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fault);
        ContentFaultClear();
        WriteProject(MenuFixture(), kName, edit(c.at, c.bytes));
        testing::internal::CaptureStdout();
        Open();
        EXPECT_NE(testing::internal::GetCapturedStdout().find(c.message), std::string::npos);
        EXPECT_STREQ(ContentFaultText(), c.fault);
        EXPECT_EQ(Project()->GetScreenCount(), 0u);
        // The interface is deleted in each pass so the next case opens its own, and the pointer is
        // cleared so it never refers to the deleted one.
        DeleteFEInterface(fe);
        fe = nullptr;
    }
    ContentFaultClear();
}

// Each case breaks one file of the set; the project still loads what is sound and says why, and
// the game's run stops naming the broken file (the reason of a file that is not there is the
// disc's).
TEST_F(ProjectLoad, BrokenCompanionsLoadWhatFitsAndStopTheRunNamingTheFile) {
    const std::string pst = "FRONTEND\\TEST\\GRAPHICS\\Menu.PST", img = "FRONTEND\\TEST\\GRAPHICS\\Menu.IMG",
                      bks = "FRONTEND\\TEST\\FONTS\\Menu.BKS", txt = "FRONTEND\\TEST\\TEXT\\TSTRINGS.TXT";
    // One way of breaking the set, with what must survive it. An empty project or files function
    // means no edit at that stage; an empty message means the load must report no problem.
    struct Case {
        const char* what;
        // Changes the model before writing, so the files are well formed but disagree with each
        // other, such as a header asking for 5 texts when 3 are written.
        std::function<void(kvfep::Project&)> project;
        // Changes the finished bytes. Cutting the PST to 4 + 68 * 2 + 10 = 150 bytes leaves its
        // count, two whole records and ten bytes of a third, so two textures load.
        std::function<void(kvfep::Files&)> files;
        // Images are read only when the library owns the display, so the cases about image data
        // need this set.
        bool ownDisplay;
        std::function<void(CfeProject*, CRender*)> check;
        const char* message; // part of what is printed
        std::string fault = ""; // the content fault's start: the file, and for a missing one its reason
    } cases[] = {
        {"PST holds more records than the header asks", [](kvfep::Project& p) { p.textureCountOverride = 2; }, {}, false,
         [](CfeProject*, CRender* r) { EXPECT_EQ(r->TextureCount(), 2u + 1u); }, "texture file holds 4 records", pst + ": texture file holds 4 records"},
        {"PST cut short", {}, [&](kvfep::Files& f) { f[pst].resize(4 + 68 * 2 + 10); }, false,
         [](CfeProject*, CRender* r) { EXPECT_EQ(r->TextureCount(), 2u + 1u); }, "cut short after 2 records", pst + ": texture file is cut short after 2 records"},
        {"IMG cut short", {}, [&](kvfep::Files& f) { f[img].resize(9300); }, true,
         [](CfeProject*, CRender* r) {
             // The 9300 bytes left hold texture 0 completely but not texture 1. The first image
             // stays usable and the second has none.
             EXPECT_NE(r->GetTexture(0)->m_pImage, nullptr);
             EXPECT_EQ(r->GetTexture(1)->m_pImage, nullptr);
         },
         "image file ends before texture 1", img + ": image file ends before texture 1"},
        {"IMG empty", {}, [&](kvfep::Files& f) { f[img].clear(); }, true,
         [](CfeProject*, CRender* r) { EXPECT_EQ(r->GetTexture(0)->m_pImage, nullptr); }, "image file ends before texture 0",
         img + ": image file ends before texture 0"},
        {"fewer text lines than the count", [](kvfep::Project& p) { p.textCountOverride = 5; }, {}, false,
         [](CfeProject* pr, CRender*) {
             // The count stays at the 5 the header asks for, and a text the file lacks reads as an
             // empty string rather than null. A failed ASSERT here leaves just this lambda; the
             // loop goes on with the other cases.
             ASSERT_EQ(pr->GetTextCount(), 5u);
             EXPECT_EQ(pr->GetTextString(4)[0], 0);
         },
         "text file ends after 3 of 5 texts", txt + ": text file ends after 3 of 5 texts"},
        {"text file without its mark", {}, [&](kvfep::Files& f) { f[txt].erase(f[txt].begin(), f[txt].begin() + 2); }, false,
         [](CfeProject* pr, CRender*) { EXPECT_EQ(pr->GetTextCount(), 0u); }, "text file has no byte-order mark",
         txt + ": text file has no byte-order mark"},
        {"no text file", {}, [&](kvfep::Files& f) { f.erase(txt); }, false,
         [](CfeProject* pr, CRender*) { EXPECT_EQ(pr->GetTextCount(), 0u); },
         "text file FRONTEND\\TEST\\TEXT\\TSTRINGS.TXT is missing", txt + ": the file is not in the disc archive"},
        {"PST missing", {}, [&](kvfep::Files& f) { f.erase(pst); }, false,
         [](CfeProject* pr, CRender* r) {
             EXPECT_EQ(pr->GetTextureRecordCount(), 0u);
             EXPECT_EQ(r->TextureCount(), 1u) << "the font's page only";
         },
         "texture file FRONTEND\\TEST\\GRAPHICS\\Menu.PST is missing", pst + ": the file is not in the disc archive"},
        {"PST without its count", {}, [&](kvfep::Files& f) { f[pst].resize(2); }, false,
         [](CfeProject* pr, CRender*) { EXPECT_EQ(pr->GetTextureRecordCount(), 0u); },
         "texture file is cut short before its count", pst + ": texture file is cut short before its count"},
        {"BKS missing", {}, [&](kvfep::Files& f) { f.erase(bks); }, false,
         [](CfeProject* pr, CRender*) { EXPECT_EQ(pr->GetFontCount(), 0u); },
         "font file FRONTEND\\TEST\\FONTS\\Menu.BKS is missing", bks + ": the file is not in the disc archive"},
        {"BKS with fewer fonts than the count", [](kvfep::Project& p) { p.fontCountOverride = 2; }, {}, false,
         [](CfeProject* pr, CRender*) { EXPECT_EQ(pr->GetFontCount(), 1u); }, "font file holds 1 of 2 fonts", bks + ": font file holds 1 of 2 fonts"},
        {"font file cut short", {}, [&](kvfep::Files& f) { f[bks].resize(3000); }, false,
         [](CfeProject* pr, CRender*) {
             ASSERT_EQ(pr->GetFontCount(), 1u);
             // A font whose block is cut short keeps its place in the count but is not loaded,
             // unlike a font absent from the file, which is not counted.
             EXPECT_FALSE(pr->GetFont(0)->IsLoaded());
         },
         "font 0 is cut short", bks + ": font 0 is cut short"},
        {"project cut inside a button", {}, [&](kvfep::Files& f) { f[kName].resize(f[kName].size() - 150); }, false,
         [](CfeProject* pr, CRender*) {
             // The cut falls somewhere in the later screens, so a range is checked instead of an
             // exact count. At least the first screen must survive, since a current screen is
             // expected.
             EXPECT_GE(pr->GetScreenCount(), 1u);
             EXPECT_LE(pr->GetScreenCount(), 3u);
             EXPECT_NE(pr->GetCurrentScreen(), nullptr);
         },
         "is cut short after", std::string(kName) + ": the project file is cut short after "},
        {"start screen out of range", [](kvfep::Project& p) { p.startScreen = 9; }, {}, false,
         [](CfeProject* pr, CRender*) { EXPECT_EQ(pr->GetCurrentScreen(), pr->GetScreen(0)); },
         "start screen 9 does not exist", std::string(kName) + ": start screen 9 does not exist"},
        {"start screen 0xFF", [](kvfep::Project& p) { p.startScreen = 0xFF; }, {}, false,
         [](CfeProject* pr, CRender*) { EXPECT_EQ(pr->GetCurrentScreen(), pr->GetScreen(0)); }, ""},
        {"default button out of range", [](kvfep::Project& p) { p.screens[0].defaultButton = 7; }, {}, false,
         [](CfeProject* pr, CRender*) { EXPECT_EQ(pr->GetScreen(0)->GetCurrentButton(), nullptr); }, ""},
        {"texture record inconsistent", {}, [&](kvfep::Files& f) { f[pst][4 + 60] ^= 0x40; }, true,
         [](CfeProject*, CRender* r) { EXPECT_EQ(r->GetTexture(0)->m_pImage, nullptr); }, "inconsistent record",
         pst + ": texture 0 has an inconsistent record"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        kvfep::Project p = MenuFixture();
        if (c.project) c.project(p);
        WriteProject(p, kName, c.files);
        ContentFaultClear();
        testing::internal::CaptureStdout();
        Open(c.ownDisplay);
        std::string out = testing::internal::GetCapturedStdout();
        // Only the start is compared, because some faults end in a number the table leaves out,
        // such as how much was read before the cut.
        EXPECT_TRUE(std::string(ContentFaultText()).starts_with(c.fault)) << ContentFaultText();
        // Every string starts with an empty one, so the check above proves nothing for cases
        // without a fault. Those need this exact comparison.
        if (c.fault.empty()) {
            EXPECT_STREQ(ContentFaultText(), "");
        }
        EXPECT_NE(out.find(c.message), std::string::npos) << out;
        // The first complaint is kept for callers; a sound set of files has none.
        if (*c.message)
            EXPECT_NE(std::string(Project()->GetLoadProblem()).find(c.message), std::string::npos) << Project()->GetLoadProblem();
        else
            EXPECT_STREQ(Project()->GetLoadProblem(), "");
        c.check(Project(), static_cast<CFrontend*>(fe)->GetRenderer());
        // And it still runs.
        fe->HandleUserInput(FE_PAD_DOWN);
        fe->Update(FE_PAD_SELECT);
        // Everything this pass opened is taken down before the next broken set is written, so no
        // case sees the files or state of the one before. The check above has to run first, as it
        // uses the project and renderer.
        DeleteFEInterface(fe);
        ResetLibrary();
        ResetFileLayer();
    }
    ContentFaultClear();
}

TEST_F(ProjectLoad, LookupsOutOfRangeSayWhy) {
    WriteProject(MenuFixture());
    Open();
    testing::internal::CaptureStdout();
    // Three texts and one font are loaded, so 3 and 1 are the first indexes past the end. Each
    // lookup returns null and prints the index with the container's size.
    EXPECT_EQ(Project()->GetTextString(3), nullptr);
    EXPECT_EQ(Project()->GetFont(1), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "[FELIB] CfeProject::GetTextString(...) Trying to access a TextString ( 3 )  that exceeds String Container size ( 3 )\n"
              "[FELIB] CfeProject::Getfont(...) : Trying to access a Font ( 1 ) that exceeds Font Container size ( 1 )\n");
}

TEST_F(ProjectLoad, FontBlocksOccupyWholeSectors) {
    // A broken 100-byte block takes 2,048 bytes; the next font's size word follows it.
    std::vector<uint8_t> bks(16, 0);
    // Each font is a four-byte size word followed by its block, padded to a multiple of 2,048.
    // After 16 leading bytes the first size word ends at 20, its block at 20 + 2048 = 2068, and
    // there the second size word begins.
    uint32_t s = 100;
    bks.insert(bks.end(), reinterpret_cast<uint8_t*>(&s), reinterpret_cast<uint8_t*>(&s) + 4);
    bks.resize(bks.size() + 2048, 0xAB);
    auto font = TestFont();
    s = static_cast<uint32_t>(font.size());
    bks.insert(bks.end(), reinterpret_cast<uint8_t*>(&s), reinterpret_cast<uint8_t*>(&s) + 4);
    bks.insert(bks.end(), font.begin(), font.end());
    // Pads the last block to a whole sector. The outer remainder matters when the size already
    // fits: 3000 bytes get 1096 more, while 4096 get 0 and not another 2048.
    bks.resize(bks.size() + (2048 - font.size() % 2048) % 2048, 0);
    CfeProject project(nullptr);
    u8* data = static_cast<u8*>(HeapAllocate(static_cast<unsigned>(bks.size()), 16));
    std::memcpy(data, bks.data(), bks.size());
    testing::internal::CaptureStdout();
    // Asks for 2 fonts with texture numbers starting at 10. The broken font still uses up its
    // number, so the second has base 10 + 1 = 11, and references to later fonts do not shift.
    project.ReadFonts(data, static_cast<u32>(bks.size()), 2, 10);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("font 0 not loaded: not a font block"), std::string::npos);
    ASSERT_EQ(project.GetFontCount(), 2u);
    EXPECT_FALSE(project.GetFont(0)->IsLoaded());
    EXPECT_TRUE(project.GetFont(1)->IsLoaded());
    EXPECT_EQ(project.GetFont(1)->GetTextureBase(), 11u);
    HeapFree(data);
}

TEST_F(ProjectLoad, SampleMainMenuLoads) {
    WriteProject(kvfep::MainMenuProject(), kvfep::kMainMenuName);
    Open(true, kvfep::kMainMenuName);
    // The expected count comes from building the sample project again, so the test follows the
    // sample when screens are added to it. ASSERT stops here before the label and font are read
    // from a project that did not load.
    ASSERT_EQ(Project()->GetScreenCount(), kvfep::MainMenuProject().screens.size());
    EXPECT_EQ(std::string(fe->GetScreenLabel(), 4), "MAIN");
    EXPECT_TRUE(Project()->GetFont(0)->IsLoaded());
}

} // namespace
