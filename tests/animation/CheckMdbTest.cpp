// kvcheck mdb: one line per motion (refused motions named), the loader's reason for broken files,
// and no crash on mangled ones.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <unistd.h>

#include "Check.h"
#include "mdb/MdbWriter.h"

namespace {

namespace fs = std::filesystem;

// Runs the mdb check over motion databases built in memory, sound or deliberately damaged. Small
// makes a motion, the writer turns motions into file bytes, and Check puts those bytes in a
// temporary file, runs the checker and returns its exit status with both captured streams for the
// tests to judge.
struct Outcome {
    int status;
    std::string out, err;
};

std::string ReadAll(std::FILE* f) {
    std::string s;
    std::rewind(f);
    for (int c; (c = std::fgetc(f)) != EOF;) s += static_cast<char>(c);
    return s;
}

Outcome Check(const std::vector<uint8_t>& bytes) {
    fs::path p = fs::temp_directory_path() / ("kv_checkmdb_" + std::to_string(::getpid()) + ".mdb");
    // The unnamed stream closes at the end of this statement, so the bytes are on disk before the
    // checker opens the file.
    std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    // A braced list is evaluated left to right: the run is over before its output is read back.
    Outcome o{kvcheck::Run(*kvcheck::Find("mdb"), p, out, err), ReadAll(out), ReadAll(err)};
    std::fclose(out);
    std::fclose(err);
    fs::remove(p);
    return o;
}

mdb::Motion Small(uint32_t frames, uint32_t bones) {
    mdb::Motion m;
    m.frames = frames;
    m.bones = bones;
    m.distances.assign(frames, 8.0f);
    m.keys.assign(size_t(frames) * bones, mdb::Key{{1, 2, 3}, {0, 0.6f, 0, 0.8f}});
    return m;
}

TEST(CheckMdbTest, OneLinePerMotionOrTheLoadersReason) {
    auto good = mdb::WriteMdb({Small(3, 16), Small(1, 2)});
    Outcome ok = Check(good);
    EXPECT_EQ(ok.status, 0) << ok.err;
    EXPECT_NE(ok.out.find("motion 0: 3 key frames, 16 bones"), std::string::npos) << ok.out;
    EXPECT_NE(ok.out.find("motion 1: 1 key frames, 2 bones"), std::string::npos) << ok.out;
    Outcome refused = Check(mdb::BreakMdb(good, mdb::Break::Bones17));
    // A refused motion is reported but does not fail the file; only the broken files below give
    // status 1.
    EXPECT_EQ(refused.status, 0);
    EXPECT_NE(refused.out.find("motion 0: refused"), std::string::npos) << refused.out;
    struct Case {
        mdb::Break how;
        const char* why;
    } cases[] = {{mdb::Break::BadId, "MDB4"},
                 {mdb::Break::Truncated, "motion 1: a motion's distances or keys run past"},
                 {mdb::Break::OffsetOutside, "motion 0: a motion starts outside"},
                 {mdb::Break::TableOutside, "offset table"}};
    for (const Case& c : cases) {
        Outcome o = Check(mdb::BreakMdb(good, c.how));
        EXPECT_EQ(o.status, 1) << c.why;
        EXPECT_NE(o.err.find(c.why), std::string::npos) << o.err;
    }
}

TEST(CheckMdbTest, MangledFilesNeverCrash) {
    auto good = mdb::WriteMdb({Small(4, 5), Small(2, 16)});
    // The fixed seed makes a failing round repeatable.
    std::mt19937 rng(18);
    for (int i = 0; i < 200; ++i) {
        auto bytes = good;
        for (int k = 0; k < 4; ++k) bytes[rng() % bytes.size()] = uint8_t(rng());
        // Rounds 0, 3, 6 and so on also cut the file, possibly to nothing. Cutting last keeps the
        // modulus above from being zero.
        if (i % 3 == 0) bytes.resize(rng() % bytes.size());
        int status = Check(bytes).status;
        EXPECT_TRUE(status == 0 || status == 1);
    }
}

} // namespace
