// Front-end library: run-length decoding, loading a large project, drawing a busy screen, text
// layout with markup, and the cost of one sprite in the frame packet.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <unistd.h>

#include "System/FEFile.h"
#include "System/FileCache.h"
#include "System/Heap/Heap.h"
#include "System/IMG.h"
#include "archive/ArchiveWriter.h"
#include "fep/FepWriter.h"
#include "felib/Source/Frontend.h"
#include "felib/Source/feProject.h"
#include "felib/System/font/QonFont.h"
#include "felib/System/renderer/RLE.h"
#include "felib/System/renderer/Render.h"
#include "font/FontWriter.h"
#include "hw/clock.h"
#include "hw/disc.h"
#include "rle/RleWriter.h"
#include "sce/fileio.h"
#include "sce/libcdvd.h"

#include "../BenchDisc.h"

namespace {

namespace fs = std::filesystem;

// Does nothing with the front end's messages; the benchmarks only need a valid function to pass to
// Initalise.
void Handler(unsigned short, unsigned short, unsigned short*) {}
// The two drawing stubs drop what they are given, so the drawing benchmarks time the library's own
// work up to the call and no packet building.
void CountSprite(FE_SPRITE*, externalTextureInfo*) {}
void CountPoly(POLY*, externalTextureInfo*) {}
unsigned short Place() { return 0x1000; }

// These globals outlive a benchmark, so they are put back before the next one starts. The pointers
// are only cleared here; nothing is freed.
void ResetLibrary() {
    alphaShift = 0;
    fadeShift = 1;
    bPadRemoved = false;
    pLastUpload = nullptr;
    compressionBuffer = pCompressionBuffer = nullptr;
}

// A disc folder holding one project, written once per benchmark.
struct Disc {
    fs::path root;
    explicit Disc(const kvfep::Project& p, const char* name) {
        // The process id and this counter give each Disc its own folder, ending in _0, _1 and so
        // on. That matters because the benchmark library may call one function several times while
        // it settles the iteration count.
        static std::atomic<int> n{0};
        root = fs::temp_directory_path() / ("kv_bench_felib_" + std::to_string(::getpid()) + "_" + std::to_string(n++));
        fs::create_directories(root);
        hw::disc::SetRoot(root.string());
        std::vector<kvarchive::Entry> entries;
        for (auto& [path, data] : kvfep::BuildProject(p, name)) entries.push_back({path, data});
        std::vector<uint8_t> image;
        std::string error;
        kvarchive::BuildArchive(entries, {}, image, error);
        kvarchive::WriteFile(root / "KESTRAVA.IMG", image, error);
        // The reset comes after the root has changed and the image is written, so the first load
        // starts from fresh state on the new disc.
        Reset();
    }
    // Static, so that the load benchmark can also call it between iterations while its disc stays
    // in place.
    static void Reset() {
        kvbench::ResetFiles();
        ResetLibrary();
    }
    ~Disc() {
        Reset();
        fs::remove_all(root);
    }
};

void BM_RleDecode512Rgba(benchmark::State& state) {
    HeapInit();
    std::vector<uint8_t> pixels(512 * 512 * 4);
    // Alpha is 128 throughout and the colours step every 24 pixels along a row, which gives the
    // coder runs to find. Pixel 30 has 30 / 24 = 1, so its bytes are 1, 41, 81 and 128.
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>((i % 4 == 3) ? 128 : ((i / 4) % 512) / 24 + (i % 4) * 40);
    auto coded = kvrle::EncodeRGBA(pixels.data(), pixels.size());
    auto* in = static_cast<u8*>(HeapAllocate(static_cast<unsigned>(coded.size()), 16));
    auto* out = static_cast<u8*>(HeapAllocate(static_cast<unsigned>(pixels.size()), 16));
    std::memcpy(in, coded.data(), coded.size());
    for (auto _ : state) {
        unsigned n = DecompressImage(in, out, static_cast<unsigned>(coded.size()), static_cast<unsigned>(pixels.size()));
        benchmark::DoNotOptimize(n);
    }
    // Throughput is counted in decoded bytes, 512 * 512 * 4 = 1,048,576 an iteration, not in coded
    // bytes read.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(pixels.size()));
    state.counters["coded_bytes"] = static_cast<double>(coded.size());
}
BENCHMARK(BM_RleDecode512Rgba)->Unit(benchmark::kMicrosecond);

// Builds 200 textures and 50 screens. With 8 icons and 4 buttons a screen, and a picture and a
// text in each of a button's three groups, that makes 400 icons, 200 buttons and 1,200 group
// items.
kvfep::Project LargeProject() {
    kvfep::Project p;
    p.fonts.push_back(kvfont::BuildFontBlock(kvfont::DrawnFont(2)));
    p.texts = {u"PLAY", u"OPTIONS", u"NOTICE"};
    for (int t = 0; t < 200; ++t) {
        kvfep::Texture tex;
        tex.width = 64, tex.height = 32, tex.bpp = t % 2 ? 8 : 4;
        tex.pixels.assign(64 * 32, static_cast<uint8_t>(t));
        // Four bytes a palette entry: 256 entries for 8-bit textures, 16 for 4-bit ones.
        tex.palette.assign(tex.bpp == 8 ? 1024 : 64, 100);
        p.textures.push_back(tex);
    }
    for (int s = 0; s < 50; ++s) {
        kvfep::Screen screen;
        // Adding 100 and dropping the first digit pads the number to two digits: s = 7 gives
        // "107", then "S07".
        screen.label = "S" + std::to_string(100 + s).substr(1);
        // Screen s uses textures 4s to 4s + 7, so neighbouring screens share four and every
        // texture is used. Screen 49 wraps round, taking 196 to 199 and then 0 to 3.
        for (int i = 0; i < 8; ++i) screen.icons.push_back(kvfep::Picture(i * 60, 40, 60, 30, static_cast<uint16_t>((s * 4 + i) % 200)));
        for (int b = 0; b < 4; ++b) {
            kvfep::Button button;
            button.x = 200, button.y = static_cast<uint16_t>(150 + b * 50);
            // The remainders keep both targets in range: screen 49 leads back to screen 0, and
            // button 3 down to button 0.
            button.lists[kvfep::kSelect] = {{130, static_cast<uint16_t>((s + 1) % 50)}};
            button.lists[kvfep::kDown] = {{135, static_cast<uint16_t>((b + 1) % 4)}};
            for (int g = 0; g < 3; ++g) {
                button.groups[g].push_back(kvfep::Picture(0, 0, 128, 32, static_cast<uint16_t>(g)));
                button.groups[g].push_back(kvfep::Text(0, 0, 128, 32, static_cast<uint16_t>(b % 2), 0, 2));
            }
            screen.buttons.push_back(button);
        }
        p.screens.push_back(screen);
    }
    return p;
}

// Times creating the interface, loading the project and deleting the interface together. The disc
// is written once, before the loop.
void BM_LoadProject50Screens200Textures(benchmark::State& state) {
    Disc disc(LargeProject(), "FRONTEND\\BIG\\BIG.FEP");
    for (auto _ : state) {
        IFrontend* fe = CreateFEInterface();
        // A writable copy made for each iteration, so nothing done to the name in one load can
        // carry over to the next.
        char name[] = "FRONTEND\\BIG\\BIG.FEP";
        fe->Initalise(name, Handler, nullptr, 640, 512, 0);
        benchmark::DoNotOptimize(fe->GetScreenLabel());
        DeleteFEInterface(fe);
        state.PauseTiming();
        // Puts the file and library state back so that the next load does not start from what this
        // one left; the clock is stopped meanwhile.
        Disc::Reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_LoadProject50Screens200Textures)->Unit(benchmark::kMillisecond);

// 100 picture icons and text icons holding 500 glyphs, drawn through the game's routines (a
// frame of that many library sprites would not fit the library's own 64 KB packet).
void BM_DrawScreen100Icons500Glyphs(benchmark::State& state) {
    kvfep::Project p;
    p.fonts.push_back(kvfont::BuildFontBlock(kvfont::DrawnFont(2)));
    // The first text is 50 characters long, the space included, so the ten text icons that use it
    // make up the 500 glyphs.
    p.texts = {u"ABCDEFGHIJKLMNOPQRSTUVWXYZ ABCDEFGHIJKLMNOPQRSTUVW", u"NOTICE"};
    p.textures.push_back({64, 64, 8, std::vector<uint8_t>(64 * 64, 1), std::vector<uint8_t>(1024, 100), false});
    kvfep::Screen s;
    // A grid of ten by ten. The last picture starts at (576, 450) and ends at (636, 490), inside
    // the 640 x 512 screen.
    for (int i = 0; i < 100; ++i) s.icons.push_back(kvfep::Picture((i % 10) * 64, (i / 10) * 50, 60, 40, 0, float(i % 7)));
    for (int i = 0; i < 10; ++i) s.icons.push_back(kvfep::Text(0, i * 50, 640, i * 50 + 40, 0, 0, static_cast<int8_t>(i % 3)));
    p.screens.push_back(s);
    Disc disc(p, "FRONTEND\\DRAW\\DRAW.FEP");
    IFrontend* fe = CreateFEInterface();
    FE_OVERLOAD_ROUTINES routines = {CountSprite, CountPoly, Place};
    char name[] = "FRONTEND\\DRAW\\DRAW.FEP";
    fe->Initalise(name, Handler, &routines, 640, 512, 0);
    for (auto _ : state) fe->DrawScene();
    // The interface goes first; the disc's destructor then resets the library and removes the
    // folder as the function returns.
    DeleteFEInterface(fe);
}
BENCHMARK(BM_DrawScreen100Icons500Glyphs)->Unit(benchmark::kMicrosecond);

// A renderer with the stub drawing routines and a font loaded on it, for timing text without a
// project or a disc.
struct FontRig {
    CRender* render;
    CQonFont* font;
    FontRig() {
        HeapInit();
        ResetLibrary();
        render = new CRender;
        FE_OVERLOAD_ROUTINES routines = {CountSprite, CountPoly, Place};
        render->SetDrawingRoutines(routines);
        font = new CQonFont(render);
        auto block = kvfont::BuildFontBlock(kvfont::DrawnFont(2));
        // The font is loaded from a heap copy because the vector it was built in is gone when the
        // constructor returns.
        auto* b = static_cast<u8*>(HeapAllocate(static_cast<unsigned>(block.size()), 16));
        std::memcpy(b, block.data(), block.size());
        font->LoadFont(b, static_cast<unsigned>(block.size()));
    }
    ~FontRig() {
        // The font was made with a pointer to the renderer, so it is deleted before it.
        delete font;
        delete render;
    }
};

void BM_DrawStringWithMarkupPerGlyph(benchmark::State& state) {
    FontRig rig;
    std::vector<u16> text;
    // The limit counts 16-bit units, markup included. The loop ends at exactly 200 units: 155
    // letters, eight colour markers of five units each and five single-unit markers.
    for (int i = 0; text.size() < 200; ++i) {
        if (i % 20 == 0) text.insert(text.end(), {0xE600, 255, u16(i + 1), 40, 255});
        // i is a multiple of 33 here, so its parity alternates and the two markers take turns:
        // 0xE602 at 0, 0xE601 at 33, 0xE602 at 66.
        if (i % 33 == 0) text.push_back(i % 2 ? 0xE601 : 0xE602);
        text.push_back(static_cast<u16>('A' + i % 26));
    }
    text.push_back(0);
    for (auto _ : state) rig.font->DrawString(text.data(), 10, 10);
    // The 200 items are the string's units without the closing zero, so the time per item is
    // spread over letters and markup alike.
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 200);
}
BENCHMARK(BM_DrawStringWithMarkupPerGlyph);

// Every line break of a right-aligned text measures the rest again: quadratic in the lines.
void BM_GetDimensionsAfterManyAlignmentMarkers(benchmark::State& state) {
    FontRig rig;
    std::vector<u16> text;
    // Each line is a marker, ten letters and a line break, 12 units, so 256 lines give 3,072 units
    // before the closing zero.
    for (int line = 0; line < state.range(0); ++line) {
        text.push_back(0xE605);
        for (int i = 0; i < 10; ++i) text.push_back(static_cast<u16>('A' + i));
        text.push_back('\n');
    }
    text.push_back(0);
    for (auto _ : state) rig.font->DrawString(text.data(), 600, 0);
    // N is the number of lines, 4, 16, 64 and 256, which Complexity() fits the growth of the time
    // against.
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_GetDimensionsAfterManyAlignmentMarkers)->RangeMultiplier(4)->Range(4, 256)->Complexity();

// Unlike the text benchmarks, this one sets no drawing routines, so DrawSprite goes through the
// library's own renderer.
void BM_PacketEmissionPerSprite(benchmark::State& state) {
    HeapInit();
    ResetLibrary();
    auto* render = new CRender;
    DISPLAY_SETTINGS s = {640, 512, 1, 0};
    render->OpenDisplay(&s);
    u32 n = render->CreateTexture(64, 64, 32);
    CTexture* t = render->GetTexture(n);
    // The image memory must be in place, at the size the texture itself reports, before
    // LoadTexture is called.
    t->m_pImage = static_cast<u8*>(HeapAllocate(t->PlainBytes(), 16));
    render->LoadTexture(*t);
    FE_SPRITE sprite{};
    sprite.x1 = 64, sprite.yy = 64, sprite.texID = n, sprite.colour = {128, 128, 128, 128}, sprite.u1 = 63, sprite.v1 = 63;
    int i = 0;
    render->BeginScene();
    for (auto _ : state) {
        render->DrawSprite(&sprite);
        // The scene is closed and a new one begun every 400 sprites, off the clock, so that a
        // frame's sprites stay within the 64 KB packet; that leaves about 163 bytes for each.
        if (++i == 400) {
            state.PauseTiming();
            render->EndScene();
            render->BeginScene();
            i = 0;
            state.ResumeTiming();
        }
    }
    // Closes whatever scene the loop left open, which may hold anything from no sprites to 399.
    render->EndScene();
    delete render;
}
BENCHMARK(BM_PacketEmissionPerSprite);

} // namespace

BENCHMARK_MAIN();
