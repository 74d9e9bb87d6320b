// What the game refuses to play for the size of its pictures, kvcheck refuses too, with the same
// reason: at and either side of each of the display's limits (a 16 x 16 macroblock at least, the
// display's 640 pixels and 512 lines at most), the streamer opening the file on the game's PAL
// display and kvcheck judging the same bytes. And a movie whose chunks the heap cannot buffer.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "Check.h"
#include "RecordingPictures.h"
#include "StreamFixtures.h"
#include "SystemSupport.h"
#include "hw/clock.h"
#include "xavstr/ee/GSDisp.h"
#include "xavstr/ee/XAVStr.h"

namespace {

namespace fs = std::filesystem;

std::string ReadAll(std::FILE* f) {
    std::string text;
    std::rewind(f);
    for (int c; (c = std::fgetc(f)) != EOF;) text.push_back(static_cast<char>(c));
    return text;
}

// kvcheck xav on these bytes: its exit status and what it wrote to its error stream.
std::pair<int, std::string> Kvcheck(const std::vector<uint8_t>& bytes) {
    const fs::path file = fs::temp_directory_path() / ("kv_picture_size_" + std::to_string(::getpid()) + ".xav");
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    const int status = kvcheck::Run(*kvcheck::Find("xav"), file, out, err);
    std::pair<int, std::string> result{status, ReadAll(err)};
    std::fclose(out);
    std::fclose(err);
    fs::remove(file);
    return result;
}

// A movie of two 32 x 32 pictures whose header gives another size: the open and the check read
// only the header for it.
std::vector<uint8_t> MovieOfSize(int width, int height) {
    auto bytes = kvtest::MovieStream(2);
    bytes[6] = static_cast<uint8_t>(width);
    bytes[7] = static_cast<uint8_t>(width >> 8);
    bytes[8] = static_cast<uint8_t>(height);
    bytes[9] = static_cast<uint8_t>(height >> 8);
    return bytes;
}

TEST(StreamPictureSize, KvcheckRefusesWhatTheStreamerRefusesWithItsReason) {
    kvtest::ResetConsole();
    hw::SetPalMode(true);
    XAVStrSetPictures(&kvtest::RecordingPictures());
    struct Case {
        int width, height;
        const char* refusal;  // empty: both play it
        bool saidByStreamer;  // the streamer gives the reason (else the stream player refuses the header)
    };
    const Case cases[] = {
        {1, 32, "narrower than a 16-pixel macroblock", true},
        {15, 32, "narrower than a 16-pixel macroblock", true},
        {16, 32, "", false},
        {17, 32, "", false},
        {639, 32, "", false},
        {640, 32, "", false},
        {641, 32, "pictures larger than 640 x 512", false},
        {32, 1, "lower than a 16-line macroblock", true},
        {32, 15, "lower than a 16-line macroblock", true},
        {32, 16, "", false},
        {32, 511, "", false},
        {32, 512, "", false},
        {32, 513, "pictures larger than 640 x 512", false},
        {1, 1, "narrower than a 16-pixel macroblock", true},
    };
    for (const Case& c : cases) {
        const std::string size = std::to_string(c.width) + " x " + std::to_string(c.height);
        SCOPED_TRACE(size);
        const auto bytes = MovieOfSize(c.width, c.height);
        const bool refused = *c.refusal != '\0';

        const kvtest::TempDisc disc({{"MOVIES/SIZED.XAV", bytes}});
        gs_pXAVStr = new XAVStr(DRV_MODE_DVD, DISP_MODE_PAL);
        ::testing::internal::CaptureStdout();
        const bool opened = gs_pXAVStr->set_file("cdrom0:\\MOVIES\\SIZED.XAV;1", false, 12288);
        std::fflush(stdout);
        const std::string said = ::testing::internal::GetCapturedStdout();
        delete gs_pXAVStr;
        gs_pXAVStr = nullptr;
        EXPECT_EQ(opened, !refused) << said;
        if (c.saidByStreamer)
            EXPECT_NE(said.find("has " + size + " pictures, which the display cannot show: " + c.refusal), std::string::npos)
                << said;

        const auto [status, error] = Kvcheck(bytes);
        EXPECT_EQ(status == 0, !refused) << error;
        if (refused) EXPECT_NE(error.find(c.refusal), std::string::npos) << error;
        if (c.saidByStreamer) EXPECT_NE(error.find(size + " pictures, which the display cannot show"), std::string::npos) << error;
    }
    XAVStrSetPictures(nullptr);
}

// The largest chunk the stream player allows, 16,777,215 bytes, sizes receive buffers the game
// heap cannot give (two, and four queue blocks, in a 32 MiB memory): the open is refused with the
// reason instead of playing the sound under a still screen, every time, and a movie whose chunks
// fit opens after it.
TEST(StreamPictureSize, AMovieWhoseChunksTheHeapCannotBufferIsRefused) {
    kvtest::ResetConsole();
    hw::SetPalMode(true);
    XAVStrSetPictures(&kvtest::RecordingPictures());
    auto huge = kvtest::MovieStream(2);
    for (int i = 0; i < 4; ++i) huge[20 + i] = i < 3 ? 0xFF : 0;
    const kvtest::TempDisc disc({{"MOVIES/HUGE.XAV", huge}, {"MOVIES/SMALL.XAV", kvtest::MovieStream(2)}});
    gs_pXAVStr = new XAVStr(DRV_MODE_DVD, DISP_MODE_PAL);
    for (int attempt = 0; attempt < 3; ++attempt) {
        ::testing::internal::CaptureStdout();
        EXPECT_FALSE(gs_pXAVStr->set_file("cdrom0:\\MOVIES\\HUGE.XAV;1", false, 12288)) << attempt;
        std::fflush(stdout);
        const std::string said = ::testing::internal::GetCapturedStdout();
        EXPECT_NE(said.find("which the heap cannot buffer"), std::string::npos) << said;
        EXPECT_FALSE(gs_pXAVStr->play()) << "nothing is open";
    }
    EXPECT_TRUE(gs_pXAVStr->set_file("cdrom0:\\MOVIES\\SMALL.XAV;1", false, 12288));
    EXPECT_TRUE(gs_pXAVStr->play());
    delete gs_pXAVStr;
    gs_pXAVStr = nullptr;
    XAVStrSetPictures(nullptr);
}

} // namespace
