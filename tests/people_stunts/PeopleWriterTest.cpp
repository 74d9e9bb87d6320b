// The mission writer's lines for people, cameras, zones and recorded cars: actor sets, camera
// paths of whole segments and pad recordings (held in the mission or written to
// the disc), each refused with its line named when it is wrong.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include <unistd.h>

#include "mps/MpsRoutes.h"
#include "mps/MpsText.h"

namespace {

namespace fs = std::filesystem;

// The message ParseText throws for a description, or "" when it is accepted.
std::string Refusal(const std::string& text, const std::string& folder = {}) {
    // Nothing is kept of a text that parses. The empty result then fails the callers' searches,
    // because each looks for a non-empty phrase, so wrongly accepted text shows up as a failed
    // case.
    try {
        mps::ParseText(text, folder);
    } catch (const std::exception& e) {
        return e.what();
    }
    return "";
}

// Copies the four bytes out instead of casting the pointer, so the offset need not be aligned, and
// reads them in the machine's own byte order. There is no bounds check: callers must establish the
// size first.
uint32_t U32At(const mps::Bytes& b, size_t at) {
    uint32_t v;
    std::memcpy(&v, b.data() + at, 4);
    return v;
}
// Same contract as U32At, with the four bytes taken as the bit pattern of a float.
float F32At(const mps::Bytes& b, size_t at) {
    float v;
    std::memcpy(&v, b.data() + at, 4);
    return v;
}

// Gives each test a real folder for its recordings, since a pad-recording line names a file that
// the parser opens from the folder passed to it.
class PeopleRecordingFiles : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes running at the same time out of each other's folder.
        // Tests within one process share the name, which works because TearDown empties it between
        // them.
        dir = fs::temp_directory_path() / ("kv_people_writer_" + std::to_string(::getpid()));
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // parser opens it. Writing to an existing name replaces its content.
    void Put(const std::string& name, const std::string& text) { std::ofstream(dir / name) << text; }
    fs::path dir;
};

TEST(PeopleWriter, BadLinesAreRefusedNamingTheLine) {
    struct Case {
        const char* what;
        std::string text;
        std::string expected;
    };
    const Case cases[] = {
        {"a set member not described above", "instance class=3\nactor-set 0,1\n", "line 2: actor-set names instance 1"},
        {"a negative set member", "instance class=3\nactor-set -1\n", "line 2: actor-set names instance -1"},
        {"a camera path of part of a segment", "instance class=11\ncampath 0,0,0 1,0,0 2,0,0 3,0,0 4,0,0\n",
         "line 2: a campath has 3K + 1 vertices"},
        {"a recording for a pad stream", "stream type=0\npad-recording car.pad\n", "line 2: a pad-recording line belongs to a stream of type 4"},
        {"a recording file that is not there", "stream type=4\npad-recording absent.pad\n", "line 2: cannot read"},
    };
    for (const Case& c : cases) {
        const std::string got = Refusal(c.text);
        EXPECT_NE(got.find(c.expected), std::string::npos) << c.what << ": " << got;
    }
}

TEST(PeopleWriter, ActorSetsAreNumberedInTheirLinesOrder) {
    const mps::Mission m = mps::ParseText("instance class=3\ninstance class=3\nactor-set 1,0\nactor-set 1\n");
    ASSERT_EQ(m.sets.size(), 2u);
    // Members stay in the order written, not sorted, and instance 1 may belong to both sets.
    EXPECT_EQ(m.sets[0], (std::vector<int32_t>{1, 0}));
    EXPECT_EQ(m.sets[1], (std::vector<int32_t>{1}));
}

TEST_F(PeopleRecordingFiles, AMissionHoldsItsRecordingWithTheStartAndFlagsGiven) {
    Put("car.pad", "# a car\nstart 10,0,20 yaw=90\nflags 4\nhold 30 cross=200 steer=-0.5\nhold 20 square=255\n");
    const mps::Mission m = mps::ParseText("stream type=4 key=1,2\npad-recording car.pad\n", dir.string());
    ASSERT_EQ(m.streams.size(), 1u);
    const mps::Bytes& data = m.streams[0].data;
    // Must stop the test here if it fails: the furthest read below ends at byte 4 + 88 + 4 = 96.
    ASSERT_GT(data.size(), 4u + 100);
    EXPECT_EQ(U32At(data, 0), data.size() - 4) << "the length word counts the recording";
    EXPECT_EQ(std::memcmp(data.data() + 4, "CRDP", 4), 0);
    EXPECT_EQ(U32At(data, 8), 3u) << "version";
    EXPECT_EQ(U32At(data, 12), 4u) << "flags";
    // The start: yaw 90 faces +x (forward row (1, 0, 0)), then the position.
    EXPECT_NEAR(F32At(data, 4 + 16 + 32), 1.0f, 1e-6f);
    // The direction goes through trigonometry and needs a tolerance, while the position is stored
    // as given and is compared exactly.
    EXPECT_NEAR(F32At(data, 4 + 16 + 40), 0.0f, 1e-6f);
    EXPECT_EQ(F32At(data, 4 + 80), 10.0f);
    EXPECT_EQ(F32At(data, 4 + 88), 20.0f);
    EXPECT_EQ(mps::PadRecordingFromText("start 10,0,20 yaw=90\nflags 4\nhold 30 cross=200 steer=-0.5\nhold 20 square=255\n"),
              mps::Bytes(data.begin() + 4, data.end()))
        << "the same lines give the same recording on the disc";
}

TEST_F(PeopleRecordingFiles, ABadRecordingIsRefusedNamingItsFileAndLine) {
    struct Case {
        const char* what;
        std::string text;
        std::string expected;
    };
    const Case cases[] = {
        {"a pressure out of range", "start 0,0,0\nhold 10 cross=256\n", "line 2: a pressure is 0 to 255"},
        {"steering past full lock", "start 0,0,0\nhold 10 steer=1.5\n", "line 2: steer is -1 to 1"},
        {"a hold of no frames", "start 0,0,0\nhold 0\n", "line 2: a hold lasts 1 to 100000 frames"},
        {"an unknown button", "start 0,0,0\nhold 10 l2=9\n", "line 2: unknown pad field l2"},
        {"no start", "hold 10\n", "line 1: a recording needs a start line"},
        {"no input", "start 0,0,0\n", "line 1: a recording needs a hold line"},
        {"an unknown line", "start 0,0,0\ndrive 10\n", "line 2: unknown line \"drive\""},
    };
    for (const Case& c : cases) {
        Put("bad.pad", c.text);
        const std::string got = Refusal("stream type=4\n\npad-recording bad.pad\n", dir.string());
        EXPECT_NE(got.find("line 3: "), std::string::npos) << c.what << ": " << got;
        EXPECT_NE(got.find("bad.pad: " + c.expected), std::string::npos) << c.what << ": " << got;
    }
}

TEST(PeopleWriter, ARecordingTheCassetteCannotHoldIsRefused) {
    // Input that changes every frame codes no runs: the cassette fills after a few thousand frames.
    std::string text = "start 0,0,0\n";
    for (int i = 0; i < 20000; ++i)
        text += i % 2 ? "hold 1 cross=255 square=9 left=7 right=200 steer=0.5 triangle=255\n" : "hold 1 cross=3 square=250 left=90 right=1 steer=-0.5\n";
    // Caught by hand rather than with a throw assertion because the message is checked too, so a
    // failure for some other reason does not pass.
    try {
        mps::PadRecordingFromText(text);
        FAIL() << "a recording past the cassette's end was accepted";
    } catch (const std::exception& e) {
        EXPECT_NE(std::string(e.what()).find("do not fit the cassette"), std::string::npos) << e.what();
    }
    // Steady input for as long is runs of one value: it fits.
    EXPECT_NO_THROW(mps::PadRecordingFromText("start 0,0,0\nhold 20000 cross=255\n"));
}

} // namespace
