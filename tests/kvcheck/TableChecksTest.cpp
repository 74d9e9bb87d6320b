// kvcheck on a texture set's tables in files of their own: each table is checked after the
// tables it names, read from the files beside it, and a refusal names the file it is in.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

#include "Check.h"
#include "KvcheckTestUtil.h"
#include "tsc/TscWriter.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;
using kvtest::PutU32;
using kvtest::ReadAll;

// Writes one small texture set in memory, stages its tables as neighbouring files in a private
// directory and runs kvcheck on one of them at a time. Desc feeds the fixture's SetUp, which keeps
// the intact tables; each case damages a copy, stages it and compares the checker's status and
// text. Intact tables must give an exact listing, damaged ones a stated reason, which may lie in a
// neighbour of the file being checked.
tsc::SetDesc Desc() {
    tsc::SetDesc d;
    tsc::Image img{16, 16, std::vector<uint32_t>(256, 0x80123456u)};
    d.bin = 4;
    // One texture per partition is why the expected listing shows two clumps, each in a partition
    // of 1.
    d.texturesPerPartition = 1;
    // Two textures go in, but the expected table lists three: 16x16 at 4 bytes a pixel is 1024
    // bytes, 16x16 at 4 bits is 128, and an 8x2 entry of 64 bytes follows.
    d.textures = {{img, tsc::Format::CT32}, {img, tsc::Format::T4}};
    tsc::SubstanceDesc a, b;
    a.texture = 0;
    a.tfx = 1;
    b.texture = 1;
    d.substances = {a, b};
    // The second material uses both substances and a non-zero type, so the listings can tell it
    // from the first.
    d.materials = {{0, 0, {0}}, {3, 4, {0, 1}}};
    return d;
}

class TableChecksTest : public ::testing::Test {
protected:
    void SetUp() override {
        static std::atomic<int> counter{0};
        // The process id separates parallel runs, and the counter separates fixtures within one
        // process.
        dir = fs::temp_directory_path() / ("kv_tables_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
        fs::create_directories(dir);
        std::string error;
        ASSERT_TRUE(tsc::WriteTables(Desc(), files, error)) << error;
    }
    void TearDown() override {
        // The error_code overload keeps a failed removal from throwing out of the teardown.
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    // Writes the tables as set.tsp ... set.tsm and lists.tsml; empty ones are left off the disc.
    void Stage(const tsc::TableFiles& f) {
        const std::pair<const char*, const Bytes*> named[] = {{"set.tsp", &f.tsp}, {"set.tst", &f.tst},
                                                              {"set.tss", &f.tss}, {"set.tsm", &f.tsm},
                                                              {"set.tsml", &f.materialLists}};
        for (auto [name, bytes] : named) {
            // Cases share the directory, so the old file must go first; otherwise the case that
            // clears the tss table would still find the one staged before it.
            fs::remove(dir / name);
            if (!bytes->empty())
                std::ofstream(dir / name, std::ios::binary)
                    .write(reinterpret_cast<const char*>(bytes->data()), static_cast<std::streamsize>(bytes->size()));
        }
    }
    // status, then stdout and stderr.
    std::string Check(const char* format, const char* file) {
        const kvcheck::Format* f = kvcheck::Find(format);
        // ASSERT_NE cannot be used in a function that returns a value, so the failure is recorded
        // here and the next line returns early.
        EXPECT_NE(f, nullptr) << format;
        if (!f) return "";
        std::FILE* out = std::tmpfile();
        std::FILE* err = std::tmpfile();
        const int status = kvcheck::Run(*f, dir / file, out, err);
        // Both streams must be read before fclose, which deletes a tmpfile.
        std::string text = std::to_string(status) + "\n" + ReadAll(out) + ReadAll(err);
        std::fclose(out);
        std::fclose(err);
        return text;
    }
    fs::path dir;
    tsc::TableFiles files;
};

TEST_F(TableChecksTest, EachTableIsCheckedAfterTheTablesBesideIt) {
    struct Case {
        const char* format;
        const char* file;
        std::function<void(tsc::TableFiles&)> damage;
        int status;
        std::string text; // accepted: everything kvcheck prints; refused: the reason
    };
    // Damage to the tst table is tried both through set.tsm, where the message names the
    // neighbour, and on set.tst itself, where cutting to 20 bytes leaves a count of 3 entries that
    // no longer fit.
    const Case cases[] = {
        {"tsp", "set.tsp", {}, 0, "clump 0: stored bin 4, partition of 1 clump(s)\nclump 1: stored bin 4, partition of 1 clump(s)\n"},
        {"tst", "set.tst", {}, 0,
         "texture 0: 16x16 psm 0x00, 1024 bytes\ntexture 1: 16x16 psm 0x14, 128 bytes\n"
         "texture 2: 8x2 psm 0x00, 64 bytes\n"},
        {"tss", "set.tss", {}, 0,
         "substance 0: 6-quadword packet, 1 texture reference(s), always lit\n"
         "substance 1: 6-quadword packet, 2 texture reference(s)\n"},
        {"tsm", "set.tsm", {}, 0, "material 0: type 0, 1 substance(s)\nmaterial 1: type 3, 2 substance(s)\n"},
        {"tsml", "set.tsml", {}, 0, "material 0: type 0, 1 substance(s)\nmaterial 1: type 0, 2 substance(s)\n"},
        {"tsm", "set.tsm", [](tsc::TableFiles& f) { f.tss.clear(); }, 1, "set.tss beside it cannot be read"},
        {"tsm", "set.tsm", [](tsc::TableFiles& f) { PutU32(f.tst, 8 + 12, 7); }, 1,
         "set.tst beside it: texture 0 names clump 7, past the table"},
        {"tst", "set.tst", [](tsc::TableFiles& f) { f.tst.resize(20); }, 1, "3 entries run past the block"},
        {"tsml", "set.tsml", [](tsc::TableFiles& f) { PutU32(f.materialLists, 24, 5); }, 1,
         "material 1 names substance 5, past the table"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.format) + ": " + c.text);
        // Damage goes to a copy, so it never carries over into the next case.
        tsc::TableFiles f = files;
        if (c.damage) c.damage(f);
        Stage(f);
        const std::string text = Check(c.format, c.file);
        if (c.status == 0) {
            // The text holds error output too, so an exact match also proves that an accepted
            // table printed no errors.
            EXPECT_EQ(text, "0\n" + c.text);
        } else {
            EXPECT_EQ(text.substr(0, 2), "1\n");
            EXPECT_NE(text.find(c.text), std::string::npos) << text;
        }
    }
}

} // namespace
