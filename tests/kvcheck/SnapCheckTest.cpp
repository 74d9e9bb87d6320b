// kvcheck snap: one "SNAP" record through the game's reader and the walk playback makes, a line per
// segment and record; damaged records are refused with exit 1.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "Check.h"
#include "snap/SnapWriter.h"

namespace {

namespace fs = std::filesystem;

// Builds snapshot records in memory, writes them to a temporary file and runs the "snap" format of
// kvcheck on it, keeping exit status, standard output and error output apart. One test takes an
// intact record and compares the whole listing; the other feeds damaged bytes and looks for status
// 1 with a matching reason in the error text.
struct Result {
    int status;
    std::string out, err;
};

Result CheckSnap(const kvsnap::Bytes& bytes) {
    const fs::path file = fs::temp_directory_path() / ("kv_snapcheck_" + std::to_string(::getpid()) + ".bin");
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the checker opens the file. Empty input still creates a file, of zero length.
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    const kvcheck::Format* f = kvcheck::Find("snap");
    // An unknown format gives -1, which satisfies neither test's expected status.
    Result r{f ? kvcheck::Run(*f, file, out, err) : -1, {}, {}};
    for (auto [stream, text] : {std::pair{out, &r.out}, std::pair{err, &r.err}}) {
        std::rewind(stream);
        for (int c; (c = std::fgetc(stream)) != EOF;) *text += static_cast<char>(c);
        std::fclose(stream);
    }
    fs::remove(file);
    return r;
}

// The SNAP record of a trailer stream holding one.
kvsnap::Bytes FirstSnapshot(const kvsnap::Bytes& trailer) { return kvsnap::Bytes(trailer.begin() + 16, trailer.end()); }

TEST(SnapCheck, ListsEachSegmentAndRecord) {
    const kvsnap::SnapDesc d = kvsnap::Sample();
    const kvsnap::Bytes body = kvsnap::Body(d);
    // The listing counts payload without the 16 bytes of header, so they come off the input's size
    // here.
    const size_t pad = d.inputs[0].size() - 16;
    const Result r = CheckSnap(kvsnap::Snapshot(d.clipId, body));
    ASSERT_EQ(r.status, 0) << r.err;
    // Each offset is the previous one plus a 16-byte header and the payload: MISC 0 + 16 + 68 =
    // 84, first SOBJ 84 + 16 = 100, the next 100 + 16 + 28 = 144. A segment's size includes its
    // records' headers: OBHD is 3 * 16 + 28 + 12 + 8 = 96.
    EXPECT_EQ(r.out, "SNAP: clip 1, " + std::to_string(body.size()) +
                         " bytes\n"
                         "MISC at 0: 68 bytes of mission state\n"
                         "OBHD at 84: 3 records, 96 bytes\n"
                         "  SOBJ at 100: key 1,1, 28 bytes (flags and state)\n"
                         "  SOBJ at 144: key 1,2, 12 bytes (flags and state)\n"
                         "  SNDE at 172: key 256,1, 8 bytes (flags and state)\n"
                         "INHD at 196: 2 records, " + std::to_string(pad + 32) + " bytes\n"
                         "  IST_PadRecordedData at 212: key 1,1, " + std::to_string(pad) + " bytes\n"
                         "  IST_Parked at " + std::to_string(228 + pad) + ": key 1,2, 0 bytes\n");
}

TEST(SnapCheck, RefusesDamagedRecords) {
    const kvsnap::SnapDesc d = kvsnap::Sample();
    kvsnap::Bytes cut = kvsnap::Snapshot(d.clipId, kvsnap::Body(d));
    cut.resize(cut.size() - 1);
    struct Case {
        const char* name;
        kvsnap::Bytes bytes;
        const char* error;
    };
    kvsnap::Bytes v4, segment, record;
    // Corrupt fills a whole trailer stream, so these three pass through FirstSnapshot below, while
    // the cut record is already bare.
    ASSERT_TRUE(kvsnap::Corrupt("snap-version", v4));
    ASSERT_TRUE(kvsnap::Corrupt("segment-past-body", segment));
    ASSERT_TRUE(kvsnap::Corrupt("record-past-segment", record));
    const Case cases[] = {{"version 4", FirstSnapshot(v4), "not a whole \"SNAP\" version 5 record"},
                          {"cut short", cut, "not a whole \"SNAP\" version 5 record"},
                          {"empty", {}, "not a whole \"SNAP\" version 5 record"},
                          {"segment past the body", FirstSnapshot(segment), "runs past its parent"},
                          {"record past its segment", FirstSnapshot(record), "runs past its parent"}};
    for (const Case& c : cases) {
        const Result r = CheckSnap(c.bytes);
        EXPECT_EQ(r.status, 1) << c.name;
        EXPECT_NE(r.err.find(c.error), std::string::npos) << c.name << ": " << r.err;
    }
}

} // namespace
