// The level's static shadows: one frame of the sample level (data/levels/London.txt) drawn by
// CLevel::OnRender3D through the renderer and the GS stand-in, with the level as the sample disc
// carries it (the walls and the ramp casting) and with the same level written without casters.
// Two views: the chase camera at the sample stunt's start, and over the landing towards the end
// wall, whose shadow is in the picture. Times are per frame.
#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "Level/Level.h"
#include "Renderer/FrontEnd.h"
#include "Renderer/GsSetup.h"
#include "Renderer/Renderer.h"
#include "Renderer/Shadow.h"
#include "System/FEFile.h"
#include "System/FileCache.h"
#include "System/Heap/Heap.h"
#include "System/IMG.h"
#include "archive/ArchiveWriter.h"
#include "hw/clock.h"
#include "hw/disc.h"
#include "hw/dmac.h"
#include "hw/gs.h"
#include "hw/memory.h"
#include "hw/trace.h"
#include "hw/vu1.h"
#include "level/LevelWriter.h"
#include "sce/fileio.h"
#include "sce/kernel.h"
#include "sce/libcdvd.h"
#include "../BenchRenderer.h"

namespace {

namespace fs = std::filesystem;

struct Eye {
    MAv4 from, to;
};

// A world-to-camera matrix looking from `from` at `to` (camera x = up x forward, y up).
MAm4 Look(const Eye& e) {
    auto sub = [](const MAv4& a, const MAv4& b) { return MAv4(a[0] - b[0], a[1] - b[1], a[2] - b[2], 0.0f); };
    auto unit = [](MAv4 v) {
        const float l = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
        return MAv4(v[0] / l, v[1] / l, v[2] / l, 0.0f);
    };
    auto cross = [](const MAv4& a, const MAv4& b) {
        return MAv4(a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0], 0.0f);
    };
    auto dot = [](const MAv4& a, const MAv4& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; };
    const MAv4 f = unit(sub(e.to, e.from)), x = unit(cross(MAv4(0, 1, 0, 0), f)), y = cross(f, x);
    MAm4 m = MAm4::CreateIdentity();
    m[0] = MAv4(x[0], y[0], f[0], 0.0f);
    m[1] = MAv4(x[1], y[1], f[1], 0.0f);
    m[2] = MAv4(x[2], y[2], f[2], 0.0f);
    m[3] = MAv4(-dot(e.from, x), -dot(e.from, y), -dot(e.from, f), 1.0f);
    return m;
}

// A fresh machine with the renderer on the GS, and the level loaded from a disc of its own.
class LevelOnGs {
public:
    explicit LevelOnGs(bool casters) {
        root_ = fs::temp_directory_path() / ("kv_bench_level_shadow_" + std::to_string(::getpid()));
        fs::create_directories(root_);
        hw::trace::Enable(false);
        hw::disc::SetRoot(root_.string());
        hw::disc::SetOutputRoot((root_ / "out").string());
        FEClose(FE_FILE_HANDLE);
        FlushFileCache();
        IMGShutdown();
        hw::fileio::Reset();
        hw::cdvd::Reset();
        kvbench::StartRenderer(2);

        std::ifstream in(std::string(KV_SOURCE_DIR) + "/data/levels/London.txt");
        std::stringstream text;
        text << in.rdbuf();
        kvlevel::Level desc = kvlevel::Parse(text.str());
        if (!casters)
            for (kvlevel::Model& m : desc.models) {
                m.type = 0;
                m.shadowModel.clear();
                m.shadowMesh = {};
            }
        std::vector<uint8_t> image;
        std::string error;
        if (!kvarchive::BuildArchive({{"levels\\London.lvl", kvlevel::Write(desc)}}, kvarchive::WriteOptions{}, image,
                                     error) ||
            !kvarchive::WriteFile(root_ / "KESTRAVA.IMG", image, error))
            return;
        if (!level_.OpenLevel("London.lvl"))
            return;
        for (int i = 0; i < 100000 && !level_.OnUpdateRead(); ++i)
            hw::Idle();
        ready_ = level_.AssertValid();
    }
    ~LevelOnGs() {
        level_.DestroyLevel();
        freeShadowCache();
        IMGShutdown();
        std::error_code ec;
        fs::remove_all(root_, ec);
    }
    bool Ready() const { return ready_; }

    // One frame in the sun, drawn to the end.
    void Frame(const MAm4& worldToCamera) {
        MAv4 towards;
        GetSunDirection(&towards);
        clearFrameBuffer();
        startFrame_renderer();
        setPerFrameData_renderer(1.04719758f, &worldToCamera, MAv4(0.31f, 0.35f, 0.37f, 0.0f),
                                 MAv4(0.75f, 0.75f, 0.63f, 0.0f), towards);
        CRenderer renderer;
        renderer.m_bShadowsEnabled = 1;
        level_.OnRender3D(&renderer);
        startFrame_renderer();
        startFrame_renderer();
        for (int i = 0; i < 20 && !isFinished(&renderer_m().sending->vif1Chain); ++i)
            hw::Idle();
    }

private:
    fs::path root_;
    CLevel level_;
    bool ready_ = false;
};

// range(0): 1 with the level's casters, 0 without; range(1): the view.
void BM_SampleLevelFrame(benchmark::State& state) {
    const Eye views[] = {
        {MAv4(3.0f, 1.3f, 16.0f, 1.0f), MAv4(20.0f, 0.0f, 16.0f, 1.0f)}, // the chase camera at the start
        {MAv4(50.0f, 14.0f, 12.0f, 1.0f), MAv4(62.0f, 6.0f, 14.0f, 1.0f)}, // the landing and the end wall
    };
    LevelOnGs scene(state.range(0) != 0);
    if (!scene.Ready()) {
        state.SkipWithError("the sample level did not load");
        return;
    }
    const MAm4 camera = Look(views[state.range(1)]);
    for (auto _ : state)
        scene.Frame(camera);
    state.SetLabel(std::string(state.range(0) ? "casters" : "no casters") + (state.range(1) ? ", landing" : ", start"));
}
BENCHMARK(BM_SampleLevelFrame)->ArgsProduct({{0, 1}, {0, 1}})->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
