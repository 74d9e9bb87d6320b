// The movie and music streamer over the stream player stand-in, with a recording picture side:
// what opening a file sends and sets up, the calls that check their arguments, the pace of
// pictures on both video standards, pushed data and its limits, deferred state changes, the
// keep-alive, a failed decode, a module of another version, and a movie played whole with its
// sound in the mix.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "RecordingPictures.h"
#include "Renderer/Renderer.h"
#include "SystemSupport.h"
#include "System/Heap/Heap.h"
#include "hw/clock.h"
#include "hw/memory.h"
#include "hw/sound.h"
#include "hw/trace.h"
#include "iop/xavstrm/StreamPlayer.h"
#include "sce/sif.h"
#include "sce/sifcmd.h"
#include "xavstr/ee/MemPool.h"
#include "xavstr/ee/XAVStr.h"

namespace {

using kvtest::Log;

kvxav::XavDesc Movie(uint32_t pictures, int perChunk = 1) {
    kvxav::XavDesc d;
    d.width = d.height = 32;
    d.pictures = kvxav::DrawnPictures(32, 32, pictures);
    d.picturesPerChunk = perChunk;
    d.sound.push_back(kvxav::Tone(440.0, pictures * hw::xav::kFramesPerPicture, 8000));
    d.sound.push_back(kvxav::Tone(220.0, pictures * hw::xav::kFramesPerPicture, 8000));
    return d;
}

constexpr const char* kMovie = "cdrom0:\\MOVIES\\M32.XAV;1";

class StreamerTest : public ::testing::Test {
protected:
    void SetUp() override {
        kvtest::ResetConsole();
        hw::SetPalMode(true);
        Log() = {};
        XAVStrSetPictures(&kvtest::RecordingPictures());
        delete gs_pXAVStr;
        gs_pXAVStr = nullptr;
    }
    void TearDown() override {
        delete gs_pXAVStr;
        gs_pXAVStr = nullptr;
        XAVStrSetPictures(nullptr);
        hw::trace::Enable(false);
    }
    XAVStr& Make(int display = DISP_MODE_PAL) {
        gs_pXAVStr = new XAVStr(DRV_MODE_DVD, display);
        return *gs_pXAVStr;
    }
    // A movie opened and started, then paused so that the player pushes nothing more: the chunk
    // due at the start is the one queued.
    XAVStr& OpenPaused(const kvtest::TempDisc&, bool limitGs = false) {
        XAVStr& s = Make();
        EXPECT_TRUE(s.set_file(kMovie, limitGs, 12288));
        EXPECT_TRUE(s.play());
        EXPECT_TRUE(s.pause(true));
        return s;
    }
    static void Push(unsigned int opt, unsigned int dsize = 0, char* data = nullptr) {
        sceSifCmdHdr h{};
        h.psize = 16;
        h.dsize = dsize;
        h.daddr = data ? hw::ToGuest(data) : 0;
        h.opt = opt;
        XAVStr::on_dma(&h);
    }
};

TEST_F(StreamerTest, ThePoolHandsOutItsLowestFreeBlockAndFreesOnlyItsOwnBlocks) {
    MemPool pool(4, 100, 128); // blocks of 128 bytes
    void* b[4];
    for (void*& p : b) {
        p = pool.obtain();
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 128, 0u);
    }
    EXPECT_EQ(static_cast<char*>(b[3]) - static_cast<char*>(b[0]), 3 * 128);
    EXPECT_EQ(pool.obtain(), nullptr) << "no fifth block";
    int outside = 0;
    for (void* p : {static_cast<void*>(static_cast<char*>(b[1]) + 16), static_cast<void*>(static_cast<char*>(b[0]) - 128),
                    static_cast<void*>(static_cast<char*>(b[3]) + 128), static_cast<void*>(&outside), static_cast<void*>(nullptr)})
        pool.release(p);
    EXPECT_EQ(pool.obtain(), nullptr) << "pointers that start no block free nothing";
    pool.release(b[2]);
    pool.release(b[1]);
    EXPECT_EQ(pool.obtain(), b[1]) << "the lowest free block first";
    EXPECT_EQ(pool.obtain(), b[2]);
    pool.glob_release();
    EXPECT_EQ(pool.obtain(), b[0]);
}

TEST_F(StreamerTest, OpeningAFileSendsItsArchiveSpanAndAnnouncesTheReceiveBuffers) {
    const auto movie = kvtest::Written(Movie(4));
    const kvtest::TempDisc disc({{"MOVIES/M32.XAV", movie}});
    XAVStr& s = Make();
    ASSERT_TRUE(s.set_file(kMovie, false, 12288));

    const auto sent = hw::sif::LastRequest(XAVStr::RPC_FNAME);
    ASSERT_EQ(sent.size(), 64u);
    const std::string record(reinterpret_cast<const char*>(sent.data()));
    unsigned long sector = 0, bytes = 0;
    int end = 0;
    ASSERT_EQ(std::sscanf(record.c_str(), "cdrom0:\\KESTRAVA.IMG;1:%lu:%lu%n", &sector, &bytes, &end), 2) << record;
    ASSERT_EQ(static_cast<size_t>(end), record.size()) << record;
    EXPECT_EQ(bytes, movie.size());
    std::ifstream img(disc.Path() / "KESTRAVA.IMG", std::ios::binary);
    img.seekg(static_cast<std::streamoff>(sector * 2048));
    std::vector<char> span(movie.size());
    img.read(span.data(), static_cast<std::streamsize>(span.size()));
    EXPECT_EQ(std::memcmp(span.data(), movie.data(), movie.size()), 0) << "the span is the file";

    EXPECT_EQ(hw::sif::SoftwareRegister(31), 1u);
    const unsigned b0 = hw::sif::SoftwareRegister(29), b1 = hw::sif::SoftwareRegister(30);
    EXPECT_NE(b0, 0u);
    EXPECT_NE(b1, 0u);
    EXPECT_NE(b0, b1);
    EXPECT_EQ(b0 % 64, 0u);
    EXPECT_EQ(b1 % 64, 0u);
    int h = 0, w = 0;
    EXPECT_TRUE(s.query_dims(&h, &w));
    EXPECT_EQ(w, 32);
    EXPECT_EQ(h, 32);
    EXPECT_EQ(s.query_audio_streams(), 2);
    EXPECT_EQ(Log().decoders, 1);
    EXPECT_EQ(Log().inits, 1);
    EXPECT_EQ(Log().initWidth, 32);
    EXPECT_EQ(Log().subtitleFiles, std::vector<std::string>{kMovie});
    EXPECT_FALSE(XAVStr::playing(nullptr)) << "opened, not started";
}

TEST_F(StreamerTest, NamesAndFilesThatCannotPlayFailTheOpen) {
    auto narrow = kvtest::Written(Movie(2));
    narrow[6] = 8; // 8 pixels wide: narrower than a macroblock
    const kvtest::TempDisc disc({{"MOVIES/M32.XAV", kvtest::Written(Movie(2))}, {"MOVIES/NARROW.XAV", narrow}});
    XAVStr& s = Make();
    const std::string longName = "cdrom0:\\MOVIES\\" + std::string(50, 'A') + ".XAV;1";
    struct Case {
        std::string name;
        bool asksThePlayer;
    };
    const Case cases[] = {
        {"A.XAV;1", false},                      // too short for its prefix and suffix
        {longName, false},                       // its record would not fit 64 bytes
        {"cdrom0:\\MOVIES\\NONE.XAV;1", true},   // not on the disc
        {"cdrom0:\\MOVIES\\NARROW.XAV;1", true}, // pictures the display cannot take
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(s.set_file(kMovie, false, 12288)) << "a good file first: the failed open must close it";
        const int asked = hw::sif::RpcCalls(XAVStr::RPC_FNAME);
        const int ends = Log().ends;
        EXPECT_FALSE(s.set_file(c.name.c_str(), false, 12288)) << c.name;
        EXPECT_EQ(hw::sif::RpcCalls(XAVStr::RPC_FNAME) - asked, c.asksThePlayer ? 1 : 0) << c.name;
        EXPECT_GT(Log().ends, ends) << c.name << ": the subtitles are released";
        EXPECT_FALSE(s.play()) << c.name << ": nothing is open";
        EXPECT_FALSE(s.update()) << c.name;
    }
}

TEST_F(StreamerTest, CallsThatCheckTheirArgumentsSendOnlyWhatIsValid) {
    const kvtest::TempDisc disc({{"MOVIES/M32.XAV", kvtest::Written(Movie(2))}});
    XAVStr& s = Make();
    EXPECT_FALSE(s.pause(true)) << "no file";
    ASSERT_TRUE(s.set_file(kMovie, false, 12288));

    const int austr = hw::sif::RpcCalls(XAVStr::RPC_AUSTR);
    EXPECT_FALSE(s.set_audio_stream(-1));
    EXPECT_FALSE(s.set_audio_stream(2));
    EXPECT_EQ(hw::sif::RpcCalls(XAVStr::RPC_AUSTR), austr);
    EXPECT_TRUE(s.set_audio_stream(1));
    EXPECT_EQ(hw::xav::View().soundStream, 1);

    const struct {
        float volume;
        int sent;
    } volumes[] = {{1.5f, 16383}, {-1.0f, 0}, {0.5f, 8191}, {1.0f, 16383}, {0.0f, 0}};
    for (const auto& v : volumes) {
        EXPECT_TRUE(s.set_vol(v.volume));
        EXPECT_EQ(hw::xav::View().volume, v.sent) << v.volume;
    }

    const int video = hw::sif::RpcCalls(XAVStr::RPC_VIDEO);
    EXPECT_FALSE(s.video(true)) << "already on";
    EXPECT_EQ(hw::sif::RpcCalls(XAVStr::RPC_VIDEO), video);
    EXPECT_TRUE(s.video(false));
    EXPECT_FALSE(s.video(false));
    EXPECT_EQ(hw::sif::RpcCalls(XAVStr::RPC_VIDEO), video + 1);

    int h = 0;
    EXPECT_FALSE(s.query_dims(&h, nullptr));
    EXPECT_FALSE(s.query_dims(nullptr, &h));
}

TEST_F(StreamerTest, PicturesComeAt25ASecondOnBothVideoStandards) {
    const kvtest::TempDisc disc({{"MOVIES/M32.XAV", kvtest::Written(Movie(12))}});
    const struct {
        int display;
        bool pal;
        std::vector<uint64_t> blanks;
    } cases[] = {{DISP_MODE_PAL, true, {2, 2, 2, 2, 2, 2}}, {DISP_MODE_NTSC, false, {3, 2, 3, 2, 2, 3}}};
    for (const auto& c : cases) {
        hw::SetPalMode(c.pal);
        XAVStr& s = Make(c.display);
        ASSERT_TRUE(s.set_file(kMovie, false, 12288));
        ASSERT_TRUE(s.play());
        std::vector<uint64_t> blanks;
        for (int i = 0; i < 6; ++i) {
            const uint64_t before = hw::VBlankCount();
            const int shown = Log().displays;
            ASSERT_TRUE(s.update());
            EXPECT_EQ(Log().displays, shown + 1) << "update " << i << " shows a picture";
            blanks.push_back(hw::VBlankCount() - before);
        }
        EXPECT_EQ(blanks, c.blanks) << (c.pal ? "PAL" : "NTSC");
        delete gs_pXAVStr;
        gs_pXAVStr = nullptr;
    }
}

TEST_F(StreamerTest, AChunkOfSeveralPicturesIsDecodedWholeAndShownOnce) {
    const kvtest::TempDisc disc({{"MOVIES/M32.XAV", kvtest::Written(Movie(6, 3))}});
    XAVStr& s = Make();
    ASSERT_TRUE(s.set_file(kMovie, false, 12288));
    ASSERT_TRUE(s.play());
    bool started = true;
    XAVStr::playing(&started);
    EXPECT_FALSE(started);
    ASSERT_TRUE(s.update());
    EXPECT_EQ(Log().decodes, 3);
    EXPECT_EQ(Log().displayedFrames, std::vector<int>{3});
    XAVStr::playing(&started);
    EXPECT_TRUE(started);
}

TEST_F(StreamerTest, PushedChunksBeyondTheQueueOrTheBufferOrWithPicturesOffAreDropped) {
    const kvtest::TempDisc disc({{"MOVIES/M32.XAV", kvtest::Written(Movie(8))}});
    const auto pictures = kvxav::DrawnPictures(32, 32, 8);
    size_t largest = 0;
    for (const auto& p : pictures) largest = std::max(largest, p.size());
    const int buffer = static_cast<int>((largest + 63) / 64 * 64); // what the player asked for
    char* chunk = static_cast<char*>(HeapAllocate(static_cast<unsigned>(buffer) + 64, 64));
    std::memset(chunk, 0x5A, static_cast<size_t>(buffer) + 64);
    const int first = static_cast<int>(pictures[0].size());

    // Four nodes at most: the one the player pushed and three more.
    XAVStr& s = OpenPaused(disc);
    for (int i = 0; i < 4; ++i) Push(1, 48, chunk);
    for (int i = 0; i < 6; ++i) s.update();
    EXPECT_EQ(Log().inputSizes, (std::vector<int>{first, 48, 48, 48}));

    // Longer than the receive buffer the player was given.
    Log().inputSizes.clear();
    Push(1, static_cast<unsigned>(buffer) + 1, chunk);
    Push(1, static_cast<unsigned>(buffer), chunk);
    for (int i = 0; i < 3; ++i) s.update();
    EXPECT_EQ(Log().inputSizes, std::vector<int>{buffer});

    // Pictures off: the queue is emptied and nothing is taken until they are back on.
    Log().inputSizes.clear();
    Push(1, 48, chunk);
    EXPECT_TRUE(s.video(false));
    Push(1, 48, chunk);
    EXPECT_TRUE(s.video(true));
    for (int i = 0; i < 3; ++i) s.update();
    EXPECT_TRUE(Log().inputSizes.empty());

    // No data, or the end reported: nothing is queued.
    Push(1, 0, nullptr);
    Push(EOS_MASK | 1, 48, chunk);
    EXPECT_FALSE(XAVStr::playing(nullptr));
    EXPECT_FALSE(s.update());
    EXPECT_TRUE(Log().inputSizes.empty());
    HeapFree(chunk);
}

TEST_F(StreamerTest, SubtitleCorrectionsAddTheirSignedCount) {
    Make();
    for (int n : {3, -3, 32767, -32768, 0}) {
        Log().frameSkip = 0;
        Push(ULCHNG_MASK | static_cast<unsigned int>(static_cast<uint16_t>(n)) << 16);
        EXPECT_EQ(Log().frameSkip, n);
    }
    Log().frameSkip = 0;
    Push(0x00030000u); // a count without its bit
    EXPECT_EQ(Log().frameSkip, 0);
}

std::vector<bool> g_states;
int RecordState(bool on) {
    g_states.push_back(on);
    return 1;
}

TEST_F(StreamerTest, APictureStateChangeIsCarriedOutByTheNextUpdate) {
    const kvtest::TempDisc disc({{"MOVIES/M32.XAV", kvtest::Written(Movie(8))}});
    g_states.clear();
    XAVStr& s = OpenPaused(disc);
    s.set_vstate_cback(&RecordState);
    s.update(); // the chunk already queued
    const int cls = Log().cls;
    Push(VSCHNG_MASK | VSTATE_MASK); // on, as it is: nothing to do
    Push(VSCHNG_MASK);               // off
    EXPECT_TRUE(g_states.empty()) << "not from the command handler";
    EXPECT_EQ(Log().cls, cls);
    EXPECT_TRUE(s.update());
    EXPECT_EQ(g_states, std::vector<bool>{false});
    EXPECT_EQ(Log().cls, cls + 1);
    Push(VSCHNG_MASK | VSTATE_MASK);
    EXPECT_TRUE(s.update());
    EXPECT_EQ(g_states, (std::vector<bool>{false, true}));
    EXPECT_FALSE(s.video(true)) << "the report switched them on";
}

int UpdatesTraced() {
    int n = 0;
    for (const std::string& e : hw::trace::Take()) n += e == "XAVStr::update";
    return n;
}

// Moves virtual time on by at least ns, as long loading work would.
void Spend(uint64_t ns) {
    bool done = false;
    hw::ScheduleEvent(ns, [&] { done = true; });
    while (!done) hw::Idle();
}

TEST_F(StreamerTest, TheKeepAliveRunsOneUpdateForEachSixtiethOfASecondPassed) {
    const kvtest::TempDisc disc({{"MOVIES/M32.XAV", kvtest::Written(Movie(8))}});
    OpenPaused(disc, true); // limit_gs: updates cost no time of their own
    EXPECT_EQ(Log().vramAddr, 12288u);
    // Catch up with whatever the counter did before this test.
    for (int i = 0; i < 100000; ++i) {
        hw::trace::Clear();
        XAVStr::OhMyGod();
        if (UpdatesTraced() == 0) break;
    }
    constexpr uint64_t kInterval = 1000000000ull / 60;
    Spend(kInterval + kInterval / 2);
    setRenderingGame(true);
    XAVStr::OhMyGod();
    XAVStr::OhMyGod();
    EXPECT_EQ(UpdatesTraced(), 1) << "two calls within one interval";
    EXPECT_FALSE(isRenderingGame()) << "the game is told it is not drawing";

    Spend(10 * kInterval);
    for (int i = 0; i < 10; ++i) {
        XAVStr::OhMyGod();
        EXPECT_EQ(UpdatesTraced(), 1) << "call " << i << " after a gap of ten intervals";
    }
    XAVStr::OhMyGod();
    EXPECT_EQ(UpdatesTraced(), 0) << "caught up";
}

TEST_F(StreamerTest, TheKeepAliveGoesOnAcrossTheCounterWrap) {
    const kvtest::TempDisc disc({{"MOVIES/M32.XAV", kvtest::Written(Movie(8))}});
    OpenPaused(disc, true);
    for (int i = 0; i < 100000; ++i) {
        hw::trace::Clear();
        XAVStr::OhMyGod();
        if (UpdatesTraced() == 0) break;
    }
    // The low 32 bits of the counter wrap after 4,294,967,296 / 294,912,000 s (14.56 s).
    Spend(14400000000ull);
    int calls = 0, updates = 0;
    hw::trace::Clear();
    while (hw::CycleCount() < (1ull << 32) + 2 * XAVStr::kKeepAliveCycles) {
        hw::Idle();
        XAVStr::OhMyGod();
        ++calls;
        updates += UpdatesTraced();
    }
    EXPECT_GE(updates, calls - 1) << "a call a vertical blank (1.2 intervals) finds an interval passed";
}

TEST_F(StreamerTest, AFailedDecodeStopsTheStream) {
    const kvtest::TempDisc disc({{"MOVIES/M32.XAV", kvtest::Written(Movie(8))}});
    XAVStr& s = Make();
    ASSERT_TRUE(s.set_file(kMovie, false, 12288));
    ASSERT_TRUE(s.play());
    Log().failDecode = true;
    const int stops = hw::sif::RpcCalls(XAVStr::RPC_STOP);
    EXPECT_FALSE(s.update());
    EXPECT_FALSE(XAVStr::playing(nullptr));
    EXPECT_EQ(hw::sif::RpcCalls(XAVStr::RPC_STOP), stops + 1);
    EXPECT_FALSE(hw::xav::View().open);
    EXPECT_EQ(Log().displays, 0);
    EXPECT_FALSE(s.update());
}

TEST_F(StreamerTest, AModuleOfAnotherVersionIsNotUsed) {
    hw::xav::AnswerVersion(0x0102);
    testing::internal::CaptureStdout();
    XAVStr& s = Make();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("XAVStr: version coflict; module is v1.2\nget the right one"), std::string::npos) << out;
    EXPECT_EQ(hw::sif::RpcCalls(XAVStr::RPC_INIT), 0);
    const kvtest::TempDisc disc({{"MOVIES/M32.XAV", kvtest::Written(Movie(2))}});
    EXPECT_FALSE(s.set_file(kMovie, false, 12288));
    EXPECT_FALSE(s.play());
    EXPECT_FALSE(s.set_vol(0.5f));
}

TEST_F(StreamerTest, RefusedAnnouncementsAreRetried) {
    const kvtest::TempDisc disc({{"MOVIES/M32.XAV", kvtest::Written(Movie(2))}});
    XAVStr& s = Make();
    hw::sif::RefuseSendCmd(2);
    testing::internal::CaptureStdout();
    ASSERT_TRUE(s.set_file(kMovie, false, 12288));
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "sceSifSendCmd failed, retrying...\nsceSifSendCmd failed, retrying...\n");
    EXPECT_EQ(hw::sif::SoftwareRegister(31), 1u);
}

TEST_F(StreamerTest, AMoviePlaysWholeWithItsSoundAndEnds) {
    XAVStrSetPictures(nullptr); // the game's own picture side
    const kvtest::TempDisc disc({{"MOVIES/M32.XAV", kvtest::Written(Movie(10))}});
    std::vector<int16_t> mix;
    hw::sound::SetSink([&](const int16_t* f, size_t n) { mix.insert(mix.end(), f, f + 2 * n); });
    XAVStr& s = Make();
    ASSERT_TRUE(s.set_file(kMovie, false, 12288));
    ASSERT_TRUE(s.set_audio_stream(1));
    ASSERT_TRUE(s.play());
    int updates = 0;
    const uint64_t start = hw::NowNs();
    while (XAVStr::playing(nullptr) && updates < 100) {
        s.update();
        ++updates;
    }
    hw::sound::MixUntilNow();
    hw::sound::SetSink(nullptr);
    EXPECT_EQ(updates, 10) << "one picture an update";
    EXPECT_NEAR(static_cast<double>(hw::NowNs() - start) / 1e9, 0.4, 0.05) << "ten pictures at 25 a second";
    // The second stream's 220 Hz tone: about 437 zero crossings a second, at a quarter of its level
    // (the mix's headroom).
    int peak = 0, crossings = 0;
    for (size_t i = 2; i + 1 < std::min<size_t>(mix.size(), 2 * 9600); i += 2) {
        peak = std::max(peak, std::abs(int{mix[i]}));
        crossings += (mix[i - 2] < 0) != (mix[i] < 0);
    }
    EXPECT_GT(peak, 1750);
    EXPECT_NEAR(crossings, 2 * 220 * 9600 / 48000, 4);
}

} // namespace
