// kvcheck level and grid: a record line per section (per column) and success for written files;
// the loader's own reason and failure for damaged ones; never a crash on any bytes.
#include "Check.h"
#include "level/LevelWriter.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {

int Check(const char* format, const std::vector<uint8_t>& bytes, std::string* said = nullptr)
{
    const auto path = std::filesystem::temp_directory_path() / ("kv_level_check_" + std::to_string(::getpid()));
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    std::FILE* sink = std::tmpfile();
    const int status = kvcheck::Run(*kvcheck::Find(format), path, sink, sink);
    if (said != nullptr) {
        std::rewind(sink);
        said->clear();
        for (int c; (c = std::fgetc(sink)) != EOF;)
            said->push_back(static_cast<char>(c));
    }
    std::fclose(sink);
    std::filesystem::remove(path);
    return status;
}

TEST(LevelChecks, WrittenFilesPassDamagedOnesFailNothingCrashes)
{
    ASSERT_NE(kvcheck::Find("level"), nullptr);
    ASSERT_NE(kvcheck::Find("grid"), nullptr);
    kvlevel::Level l;
    kvgrid::Quad(l.ground, 0, 0, 8, 8, 0, 1, 0, 1, 1);
    l.gridLayout.cellSize = 4.0f;
    l.gridLayout.columns = l.gridLayout.rows = 2;
    l.models.push_back({{}, {{0, 0, 0}, 5.0f}, 1.0f, 0, {}, 0, {}, {}});
    l.nodes.push_back({kvlevel::Placed(0, 4, 0, 4), {}});
    const std::vector<uint8_t> level = kvlevel::Write(l);
    const std::vector<uint8_t> grid = kvgrid::Write(l.ground, l.gridLayout);
    EXPECT_EQ(Check("level", level), 0);
    EXPECT_EQ(Check("grid", grid), 0);
    EXPECT_EQ(Check("level", std::vector<uint8_t>(level.begin(), level.begin() + 40)), 1);
    EXPECT_EQ(Check("grid", std::vector<uint8_t>(grid.begin(), grid.begin() + 70)), 1);
    std::mt19937 rng(11);
    for (int i = 0; i < 200; ++i) {
        std::vector<uint8_t> a = level, b = grid;
        for (int k = 0; k < 4; ++k) {
            a[rng() % a.size()] ^= static_cast<uint8_t>(1u << (rng() % 8));
            b[rng() % b.size()] ^= static_cast<uint8_t>(1u << (rng() % 8));
        }
        const int sa = Check("level", a), sb = Check("grid", b);
        EXPECT_TRUE(sa == 0 || sa == 1);
        EXPECT_TRUE(sb == 0 || sb == 1);
    }
}

// The sample level's shadow-casting tree models: kvcheck level counts the tree instances that
// cast and the volumes the game built for them; a shadow model named over a tree record, or
// outside the body, refuses the file. Damaged bytes anywhere in a level with every section
// (a tree caster among them) never crash the check.
TEST(LevelChecks, TreeCastersAreCountedAndTheirDamageRefused)
{
    std::ifstream in(std::string(KV_SOURCE_DIR) + "/data/levels/London.txt");
    std::stringstream text;
    text << in.rdbuf();
    const std::vector<uint8_t> sample = kvlevel::Write(kvlevel::Parse(text.str()));
    std::string said;
    EXPECT_EQ(Check("level", sample, &said), 0) << said;
    EXPECT_NE(said.find("shadows: 3 tree instances cast (3 volumes built)"), std::string::npos) << said;

    const std::vector<uint8_t> every = kvlevel::Write(kvlevel::EverySection());
    const kvlevel::Offsets o = kvlevel::Locate(every);
    ASSERT_EQ(Check("level", every, &said), 0) << said;
    EXPECT_NE(said.find("shadows: 1 tree instances cast (1 volumes built), 1 casters in the shadows block"), std::string::npos) << said;
    const uint32_t word = kvlevel::GetWord(every, o.nodes[1]) + 16 + kvlevel::kInstanceShadowModel;
    for (uint32_t at : {o.nodes[0] - 16, 0x7FFFFFF0u}) {
        std::vector<uint8_t> damaged = every;
        kvlevel::SetWord(damaged, word, at);
        EXPECT_EQ(Check("level", damaged, &said), 1) << at;
        EXPECT_NE(said.find("refused"), std::string::npos) << said;
    }
    std::mt19937 rng(5);
    for (int i = 0; i < 200; ++i) {
        std::vector<uint8_t> a = every;
        for (int k = 0; k < 4; ++k)
            a[rng() % a.size()] ^= static_cast<uint8_t>(1u << (rng() % 8));
        const int status = Check("level", a);
        EXPECT_TRUE(status == 0 || status == 1);
    }
}

} // namespace
