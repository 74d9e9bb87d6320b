// Saves through a card kept as a PC folder, and new runs on that folder: the savers' fixture with
// the arena open, a card the player had (options, a career with a replay, arena saves), a restart
// that loads the folder and runs the card check as start-up does, and what every restart must show.
#pragma once

#include "career/SaverFixture.h"

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "Game/Arena/ArenaLayoutPack.h"
#include "Game/Arena/ArenaObjects.h"
#include "Game/ArenaSavers.h"
#include "Game/Career.h"
#include "Game/Savers.h"
#include "layout/LayoutWriter.h"

namespace kvtest {

namespace fs = std::filesystem;

inline constexpr const char* kArenaFolder = "BESLES-12345ARENA";
inline constexpr const char* kBobFolder = "BESLES-12345CBOB";

// A layout of `groups` groups of toys placed from the seed.
inline std::vector<uint8_t> Layout(size_t groups, uint8_t seed) {
    kvlayout::LayoutDesc desc;
    for (size_t i = 0; i < groups; ++i)
        desc.groups.push_back({static_cast<uint32_t>(3 + (seed + i) % 3), float(seed) + i, 0.0f, -float(i), 0.0f, 0.25f});
    return kvlayout::Write(desc);
}

inline void Place(const std::vector<uint8_t>& layout) {
    std::copy(layout.begin(), layout.end(), g_pArenaLayoutPack->getBufferStart(CArenaLayoutPack::EBuffer_General));
    g_pArenaLayoutPack->setBufferDataSize(CArenaLayoutPack::EBuffer_General, static_cast<unsigned>(layout.size()));
    g_pArenaLayoutPack->GeneralBufferToObjects();
}

inline std::vector<std::string> Listed(unsigned char (*list)(MUEntry*, unsigned char)) {
    MUEntry entries[MC_DIRLIST_ENTRIES] = {};
    std::vector<std::string> out;
    const unsigned char n = list(entries, MC_DIRLIST_ENTRIES);
    for (unsigned char i = 0; i < n; ++i) out.emplace_back(entries[i].filename);
    return out;
}
inline unsigned char Layouts(MUEntry* p, unsigned char max) { return g_arenaSaver.GetLayoutListing(p, max); }
inline unsigned char ArenaReplays(MUEntry* p, unsigned char max) { return g_arenaSaver.GetReplayListing(p, max); }
inline unsigned char TrainingRuns(MUEntry* p, unsigned char max) { return g_trainingSaver.GetReplayListing(p, max); }
inline unsigned char BobReplays(MUEntry* p, unsigned char max) { return g_careerSaver.GetReplayListing("BOB", LONDON_FILM, p, max); }

inline bool Has(const std::vector<std::string>& names, const std::string& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

// What the player had before the save, and what every restart must show.
struct Saves {
    std::set<std::string> careers{"BOB"}, layouts{"OLD"}, arenaReplays{"OLD"}, trainingRuns{"OLD"}, bobReplays{"JUMP"};
};

class FolderSaves : public Savers {
protected:
    void SetUp() override {
        Savers::SetUp();
        WriteIcons(true);
        g_pArenaObjects = new CArenaObjects;
        static std::atomic<int> counter{0};
        // Memory-backed where the PC has it: a kill needs no disk, and the many flushes cost none.
        std::error_code ec;
        const fs::path scratch = fs::is_directory("/dev/shm", ec) ? fs::path("/dev/shm") : fs::temp_directory_path();
        dir = scratch / ("kv_folder_saves_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
        fs::create_directories(dir);
    }
    void TearDown() override {
        saDestroyArenaObjects();
        fs::remove_all(dir);
        Savers::TearDown();
    }
    void Record() {
        ForgetMissionReplay();
        CMission::GetInstance()->Initialize(1);
        PlayStunt(7, 1);
        CMission::GetInstance()->SaveReplay();
    }
    // The card the player had: options, the career BOB with a London replay, a layout, an arena
    // replay and a training run, each "OLD" (the training run shorter than a new one), as a folder.
    fs::path Base() {
        std::strcpy(Career.PlayerName, "BOB");
        EXPECT_EQ(g_configSaver.CreateConfig(), mcOK);
        EXPECT_EQ(g_careerSaver.CreateCareer("BOB"), mcOK);
        Record();
        EXPECT_EQ(g_careerSaver.CreateReplay("BOB", LONDON_FILM, "JUMP"), mcOK);
        Place(Layout(6, 1));
        EXPECT_EQ(g_arenaSaver.CreateLayout("OLD"), mcOK);
        EXPECT_EQ(g_arenaSaver.CreateReplay("OLD"), mcOK);
        EXPECT_EQ(g_trainingSaver.CreateReplay("OLD"), mcOK);
        hw::mc::CardImage card = hw::mc::Contents(0);
        for (hw::mc::CardFolder& d : card.folders)
            for (hw::mc::CardFile& f : d.files)
                if (d.name == kArenaFolder && f.name == "t-OLD") f.data = kvsave::ReplayFile(7, 1, std::vector<uint8_t>(4000, 3));
        const fs::path base = dir / "base";
        std::string error;
        EXPECT_TRUE(hw::mc::WriteCardFolder(base.string(), card, error)) << error;
        // The arena as the saves under test find it: another layout placed.
        Place(Layout(11, 2));
        return base;
    }
    // The folder as slot 1's card, noticed by the device. False, with a failure, when refused.
    bool Open(const fs::path& folder) {
        hw::mc::Reset();
        CMemCardSaver::ForgetCardSettings();
        std::string error;
        const bool bAttached = hw::mc::AttachFolder(0, folder.string(), error);
        EXPECT_TRUE(bAttached) << error;
        if (bAttached) Noticed();
        return bAttached;
    }
    // A new run on the folder: the card stand-in loads it, and the card check runs as at start-up.
    // What the two said.
    std::string Restart(const fs::path& folder) {
        testing::internal::CaptureStderr();
        testing::internal::CaptureStdout();
        if (Open(folder)) {
            g_careerSaver.RemoveUnfinishedCareers();
            g_configSaver.RemoveUnfinishedConfig();
            g_arenaSaver.ResolveCutReplacements();
        }
        return testing::internal::GetCapturedStderr() + testing::internal::GetCapturedStdout();
    }
    std::vector<uint8_t> PcBytes(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    // Everything listed loads, and everything the player had is listed.
    void EverySaveListedLoads(const Saves& had) {
        MUDirectory careers[8] = {};
        const unsigned n = g_careerSaver.GetCareerListing(careers, 8);
        std::set<std::string> listed;
        for (unsigned i = 0; i < n; ++i) {
            listed.insert(careers[i].dirName);
            EXPECT_EQ(g_careerSaver.GetCareerFileState(careers[i].dirName), CareerSaver::FILE_SOUND) << careers[i].dirName;
        }
        for (const std::string& c : had.careers) EXPECT_TRUE(listed.contains(c)) << "career " << c;
        EXPECT_EQ(g_configSaver.LoadConfig(), mcOK);
        struct List {
            const char* what;
            unsigned char (*list)(MUEntry*, unsigned char);
            const std::set<std::string>& had;
            std::function<eMCStatus(const char*)> load;
        };
        const List lists[] = {
            {"layout", &Layouts, had.layouts, [](const char* n) { return g_arenaSaver.LoadLayout(n); }},
            {"arena replay", &ArenaReplays, had.arenaReplays, [](const char* n) { return g_arenaSaver.LoadReplay(n); }},
            {"training run", &TrainingRuns, had.trainingRuns, [](const char* n) { return g_trainingSaver.LoadReplay(n); }},
            {"career replay", &BobReplays, had.bobReplays,
             [](const char* n) { return g_careerSaver.LoadReplay("BOB", LONDON_FILM, n); }},
        };
        for (const List& l : lists) {
            const std::vector<std::string> names = Listed(l.list);
            for (const std::string& name : names) EXPECT_EQ(l.load(name.c_str()), mcOK) << l.what << " " << name;
            for (const std::string& name : l.had) EXPECT_TRUE(Has(names, name)) << l.what << " " << name << " is gone";
        }
    }
    // No file a killed write left: nothing staged, empty, or named for a replacement under way.
    void NothingLeftOver(const fs::path& folder) {
        for (const fs::directory_entry& e : fs::recursive_directory_iterator(folder)) {
            const std::string name = e.path().filename().string();
            if (!e.is_regular_file()) continue;
            EXPECT_EQ(name.find('*'), std::string::npos) << e.path();
            EXPECT_GT(e.file_size(), 0u) << e.path();
            EXPECT_TRUE(name[0] != '+' && name[0] != '~') << e.path();
        }
    }
    fs::path dir;
};

} // namespace kvtest
