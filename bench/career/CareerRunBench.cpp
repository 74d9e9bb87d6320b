// The whole career as the program plays it headless (--no-draw) from an empty card folder, driven
// by data/scripts/Career.txt: the ticks it runs, the CPU seconds the game process takes, and the
// CPU time per tick, without and with a census of the run. And the sample disc: the size of the
// image the build writes and the time kvmkdisc takes to write it from data/. Each run is a fresh process, as the build and a player
// run them; the figures are the child's own CPU time (wait4), so other work on the machine
// changes them less than the wall clock.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct ChildRun {
    bool ok = false;
    double cpuSeconds = 0;
    double wallSeconds = 0;
};

double Seconds(const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; }

// Runs the program with its output thrown away; its CPU time is what wait4 reports for it.
ChildRun RunChild(std::vector<std::string> args) {
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int null = ::open("/dev/null", O_WRONLY);
        if (null < 0 || ::dup2(null, 1) < 0 || ::dup2(null, 2) < 0) ::_exit(127);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ChildRun run;
    if (pid < 0) return run;
    int status = 0;
    rusage usage{};
    if (::wait4(pid, &status, 0, &usage) != pid) return run;
    run.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.cpuSeconds = Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
    run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return run;
}

// A fresh folder under the temporary directory, removed with the object.
class TempFolder {
public:
    explicit TempFolder(const std::string& tag)
        : m_path(fs::temp_directory_path() / ("kv_bench_" + tag + "_" + std::to_string(::getpid()))) {
        fs::remove_all(m_path);
        fs::create_directories(m_path);
    }
    ~TempFolder() {
        std::error_code ec;
        fs::remove_all(m_path, ec);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const fs::path& path() const { return m_path; }

private:
    fs::path m_path;
};

// The frame count the composed career script gives for its whole run ("# frames: N").
long CareerFrames(const std::string& script) {
    std::ifstream in(script);
    for (std::string line; std::getline(in, line);)
        if (line.rfind("# frames: ", 0) == 0) return std::stol(line.substr(10));
    return 0;
}

// Argument 1 takes a census of the run (--census): what the census costs when on, beside the run
// without it, whose hooks then cost a test of a flag each (BM_CensusNoteOff in kv_bench_system).
void BM_CareerNoDraw(benchmark::State& state) {
    const bool census = state.range(0) != 0;
    const std::string script = KV_SOURCE_DIR "/data/scripts/Career.txt";
    const long frames = CareerFrames(script);
    if (frames <= 0) {
        state.SkipWithError("data/scripts/Career.txt names no frame count");
        return;
    }
    double cpu = 0;
    for (auto _ : state) {
        TempFolder folder("career_run");
        const fs::path card = folder.path() / "card";
        fs::create_directories(card);
        std::vector<std::string> args = {KV_GAME, "--disc", KV_DISC_DIR, "--out", (folder.path() / "out").string(),
                                         "--card", card.string(), "--no-draw", "--input", script, "--frames",
                                         std::to_string(frames)};
        if (census) args.insert(args.end(), {"--census", (folder.path() / "census.txt").string()});
        const ChildRun run = RunChild(args);
        if (!run.ok) {
            state.SkipWithError("the career run failed");
            return;
        }
        state.SetIterationTime(run.wallSeconds);
        cpu += run.cpuSeconds;
    }
    const double runs = double(state.iterations());
    state.counters["ticks"] = double(frames);
    state.counters["cpu_s"] = cpu / runs;
    state.counters["cpu_ms/tick"] = cpu / runs / double(frames) * 1e3;
}
BENCHMARK(BM_CareerNoDraw)->ArgName("census")->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(1);

void BM_SampleDiscWrite(benchmark::State& state) {
    double cpu = 0;
    uintmax_t bytes = 0, files = 0, image = 0;
    for (auto _ : state) {
        TempFolder folder("sample_disc");
        const fs::path disc = folder.path() / "disc";
        const ChildRun run = RunChild({KV_MKDISC, KV_SOURCE_DIR "/data", disc.string()});
        if (!run.ok) {
            state.SkipWithError("kvmkdisc failed");
            return;
        }
        state.SetIterationTime(run.wallSeconds);
        cpu += run.cpuSeconds;
        bytes = files = 0;
        for (const auto& entry : fs::recursive_directory_iterator(disc))
            if (entry.is_regular_file()) bytes += entry.file_size(), ++files;
        if (fs::exists(disc / "KESTRAVA.IMG")) image = fs::file_size(disc / "KESTRAVA.IMG");
    }
    state.counters["cpu_s"] = cpu / double(state.iterations());
    state.counters["disc_MiB"] = double(bytes) / (1024.0 * 1024.0);
    state.counters["disc_files"] = double(files);
    state.counters["image_MiB"] = double(image) / (1024.0 * 1024.0);
}
BENCHMARK(BM_SampleDiscWrite)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(1);

} // namespace

BENCHMARK_MAIN();
