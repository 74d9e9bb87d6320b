// kvcheck crdp on recordings from the tools' writer: one line per record for a good file, the
// loader's reason and exit 1 for damaged ones.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "Check.h"
#include "crdp/CrdpWriter.h"

namespace {

namespace fs = std::filesystem;

// What one run of the checker leaves behind: its exit status and the text it wrote to each of its
// two files.
struct Result {
    int status;
    std::string out, err;
};

Result Check(const std::vector<uint8_t>& bytes) {
    // The seed stays the same within one test run, so successive calls reuse the name. That works
    // because each call removes its file before returning.
    fs::path p = fs::temp_directory_path() / ("kv_crdp_check_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + ".crdp");
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the checker opens the file.
    std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    const kvcheck::Format* f = kvcheck::Find("crdp");
    EXPECT_NE(f, nullptr);
    // An unknown format gives status 2, which no test here expects, and avoids dereferencing null.
    Result r{f ? kvcheck::Run(*f, p, out, err) : 2, {}, {}};
    for (auto [file, text] : {std::pair{out, &r.out}, {err, &r.err}}) {
        // The checker leaves the position at the end of what it wrote, so reading has to start
        // over from the front.
        std::rewind(file);
        for (int c; (c = std::fgetc(file)) != EOF;) text->push_back(static_cast<char>(c));
        std::fclose(file);
    }
    fs::remove(p);
    return r;
}

TEST(CheckCrdp, ListsTheRecordsOfAGoodFileAndRefusesDamagedOnes) {
    kvcrdp::Recording rec;
    // The first byte changes every ten frames and the other six stay constant, so both short runs
    // and runs longer than 255 occur.
    for (int f = 0; f < 300; ++f) rec.frames.push_back(kvcrdp::Frame{uint8_t(f / 10), 0, 0, 0, 255, 0, 2});
    kvcrdp::Coded coded;
    std::vector<uint8_t> good = kvcrdp::Write(rec, &coded);
    Result r = Check(good);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("version 3"), std::string::npos);
    // A frame has seven recorded bytes, one stream for each, and every stream holds one value per
    // frame.
    EXPECT_NE(r.out.find("stream 6: starts in block 6, 300 values"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("replay: 300 frames"), std::string::npos) << r.out;

    std::vector<uint8_t> bad = good;
    // The stream records lie behind the used blocks, so their offset depends on how many blocks
    // the coder took. The sum is left stale on purpose.
    bad[kvcrdp::StreamOffset(rec, coded.usedBlocks, 0) + 12] ^= 1;
    r = Check(bad);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("checksum"), std::string::npos) << r.err;

    r = Check({});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("ends inside a record"), std::string::npos) << r.err;
}

} // namespace
