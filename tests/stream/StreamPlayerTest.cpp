// The stream player stand-in on its own, driven by the calls and commands the streamer uses: the
// version, opening loose files and archive spans and what the reply says, the chunks and events
// pushed on the stream clock into the two receive buffers, the end, pause, pictures off, a file
// cut short, and the selected sound stream reaching the mix at its level.
#include <gtest/gtest.h>

#include <algorithm>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "StreamFixtures.h"
#include "SystemSupport.h"
#include "System/Heap/Heap.h"
#include "hw/clock.h"
#include "hw/memory.h"
#include "hw/sound.h"
#include "iop/xavstrm/StreamPlayer.h"
#include "sce/sif.h"
#include "sce/sifcmd.h"

namespace {

struct Received {
    sceSifCmdHdr header;
    std::vector<uint8_t> data;
    uint64_t atNs;
};

class StreamPlayerTest : public ::testing::Test {
protected:
    void SetUp() override {
        kvtest::ResetConsole();
        hw::SetPalMode(true);
        ASSERT_EQ(sceSifBindRpc(&m_client, hw::xav::kServerId, 0), 0);
        m_buffers[0] = static_cast<char*>(HeapAllocate(1024, 64));
        m_buffers[1] = static_cast<char*>(HeapAllocate(1024, 64));
        sceSifSetCmdBuffer(m_table, 4);
        sceSifAddCmdHandler(0, &StreamPlayerTest::OnCommand, this);
    }
    void TearDown() override {
        Call(3, 0);
        sceSifSetCmdBuffer(nullptr, 0);
        HeapFree(m_buffers[0]);
        HeapFree(m_buffers[1]);
        hw::sound::SetSink(nullptr);
    }
    static void OnCommand(void* packet, void* self) {
        auto* t = static_cast<StreamPlayerTest*>(self);
        Received r{*static_cast<sceSifCmdHdr*>(packet), {}, hw::NowNs()};
        if (r.header.dsize) {
            const auto* p = hw::ToHost<uint8_t>(r.header.daddr);
            r.data.assign(p, p + r.header.dsize);
        }
        t->m_received.push_back(std::move(r));
    }
    int Call(unsigned int fno, uint32_t arg) {
        int answer = -1;
        sceSifCallRpc(&m_client, fno, 0, &arg, 4, &answer, 4, nullptr, nullptr);
        return answer;
    }
    std::vector<uint32_t> Open(const std::string& record) {
        char name[64] = {};
        std::snprintf(name, sizeof name, "%s", record.c_str());
        std::vector<uint32_t> reply(16, 0xFFFFFFFF);
        sceSifCallRpc(&m_client, 0x9000, 0, name, 64, reply.data(), 64, nullptr, nullptr);
        reply.resize(5);
        return reply;
    }
    void Announce(bool ready = true) {
        const unsigned int values[3] = {hw::ToGuest(m_buffers[0]), hw::ToGuest(m_buffers[1]), ready ? 1u : 0u};
        for (int r = 0; r < 3; ++r) {
            sceSifCmdSRData sr{};
            sr.rno = 29 + r;
            sr.value = values[r];
            ASSERT_NE(sceSifSendCmd(SIF_CMD_SET_SREG, &sr, sizeof sr, nullptr, nullptr, 0), 0u);
        }
    }
    // Plays until the end arrives (or seconds of virtual time pass).
    void PlayToEnd(double seconds = 5) {
        ASSERT_EQ(Call(2, 0), 1);
        const uint64_t until = hw::NowNs() + static_cast<uint64_t>(seconds * 1e9);
        while (hw::NowNs() < until && (m_received.empty() || !(m_received.back().header.opt & 0x10))) hw::Idle();
    }
    static void Place(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }

    sceSifClientData m_client{};
    sceSifCmdData m_table[4] = {};
    char* m_buffers[2] = {};
    std::vector<Received> m_received;
};

kvxav::XavDesc SmallMovie() {
    kvxav::XavDesc d;
    d.width = 32;
    d.height = 16;
    d.pictures = kvxav::DrawnPictures(32, 16, 4);
    d.sound.push_back(kvxav::Tone(440.0, 4 * hw::xav::kFramesPerPicture, 8000));
    d.sound.push_back(kvxav::Tone(220.0, 4 * hw::xav::kFramesPerPicture, 8000));
    d.clockChanges.push_back({2, 3});
    d.pictureStates.push_back({3, false});
    return d;
}

// The receive buffers the player asks for: its largest chunk (one picture each here), rounded up
// to 64 bytes.
uint32_t LargestPictureRounded(const kvxav::XavDesc& d) {
    size_t largest = 0;
    for (const auto& p : d.pictures) largest = std::max(largest, p.size());
    return static_cast<uint32_t>((largest + 63) / 64 * 64);
}

TEST_F(StreamPlayerTest, OpensLooseFilesAndArchiveSpansAndDescribesThem) {
    const kvtest::TempDisc disc;
    const auto movie = kvtest::Written(SmallMovie());
    Place(disc.Path() / "MOVIES/SMALL.XAV", movie);
    Place(disc.Path() / "AUDIO/TUNE.XAV", kvtest::MusicStream(3, 3));
    std::vector<uint8_t> pack(3 * 2048, 0xEE);
    pack.insert(pack.end(), movie.begin(), movie.end());
    pack.insert(pack.end(), 5000, 0xEE);
    Place(disc.Path() / "PACK.BIN", pack);
    auto corrupt = movie;
    corrupt[0] = 'X';
    Place(disc.Path() / "MOVIES/BAD.XAV", corrupt);

    EXPECT_EQ(Call(0, 0), 257);
    EXPECT_EQ(Call(1, 2), 1);
    const uint32_t buffer = LargestPictureRounded(SmallMovie());
    const struct {
        std::string record;
        std::vector<uint32_t> reply;
    } cases[] = {
        {"cdrom0:\\MOVIES\\SMALL.XAV;1", {buffer, 32, 16, 0, 2}},
        {"cdrom0:\\PACK.BIN;1:3:" + std::to_string(movie.size()), {buffer, 32, 16, 0, 2}},
        {"cdrom0:\\AUDIO\\TUNE.XAV;1", {16, 0, 0, 0, 3}},
        {"cdrom0:\\MOVIES\\NONE.XAV;1", {0, 0, 0, 0, 0}},
        {"cdrom0:\\MOVIES\\BAD.XAV;1", {0, 0, 0, 0, 0}},
        {"cdrom0:\\PACK.BIN;1:3:" + std::to_string(pack.size()), {0, 0, 0, 0, 0}}, // past the archive's end
        {"cdrom0:\\PACK.BIN;1:0:100", {0, 0, 0, 0, 0}},                           // not a stream
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Open(c.record), c.reply) << c.record;
        EXPECT_EQ(hw::xav::View().open, c.reply[0] != 0) << c.record;
    }
}

TEST_F(StreamPlayerTest, ChunksAndEventsArePushedWhenDueIntoAlternateBuffersThenTheEnd) {
    const kvtest::TempDisc disc;
    const auto desc = SmallMovie();
    Place(disc.Path() / "MOVIES/SMALL.XAV", kvtest::Written(desc));
    ASSERT_EQ(Open("cdrom0:\\MOVIES\\SMALL.XAV;1")[0], LargestPictureRounded(desc));
    Announce();
    const uint64_t start = hw::NowNs();
    PlayToEnd();

    const unsigned b0 = hw::ToGuest(m_buffers[0]), b1 = hw::ToGuest(m_buffers[1]);
    struct Expect {
        unsigned opt, daddr;
        int picture; // -1: an event; its bytes otherwise
        double at;   // seconds after the start
    };
    const Expect expected[] = {
        {1, b0, 0, 0.0},  {1, b1, 1, 0.04}, {0x80 | 3u << 16, 0, -1, 0.08}, {1, b0, 2, 0.08},
        {0x40, 0, -1, 0.12}, {1, b1, 3, 0.12}, {0x10, 0, -1, 0.16},
    };
    ASSERT_EQ(m_received.size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        const Received& r = m_received[i];
        SCOPED_TRACE(i);
        EXPECT_EQ(r.header.opt, expected[i].opt);
        EXPECT_EQ(r.header.daddr, expected[i].daddr);
        EXPECT_EQ(r.header.psize, 16u);
        EXPECT_EQ(r.header.fcode, 0);
        if (expected[i].picture >= 0)
            EXPECT_EQ(r.data, desc.pictures[static_cast<size_t>(expected[i].picture)]);
        else
            EXPECT_EQ(r.header.dsize, 0u);
        EXPECT_NEAR(static_cast<double>(r.atNs - start) / 1e9, expected[i].at, 0.011);
    }
    EXPECT_TRUE(hw::xav::View().ended);
}

TEST_F(StreamPlayerTest, WhatHoldsThePicturesBack) {
    const kvtest::TempDisc disc;
    auto cut = kvtest::Written(SmallMovie());
    Place(disc.Path() / "MOVIES/SMALL.XAV", cut);
    // Cut inside the third chunk's payload: the stream ends after what can be read.
    hw::xav::Stream whole;
    ASSERT_TRUE(hw::xav::ReadStream(cut.data(), cut.size(), whole));
    size_t third = 0;
    int seen = 0;
    for (const hw::xav::Packet& p : whole.packets)
        if (p.kind == hw::xav::Kind::Pictures && ++seen == 3) third = p.offset + p.bytes / 2;
    ASSERT_NE(third, 0u);
    cut.resize(third);
    Place(disc.Path() / "MOVIES/CUT.XAV", cut);
    const struct {
        const char* what;
        const char* file;
        bool ready, pictures;
        int chunks;
    } cases[] = {
        {"buffers not announced", "SMALL", false, true, 0},
        {"pictures off", "SMALL", true, false, 0},
        {"a file cut short", "CUT", true, true, 2},
    };
    for (const auto& c : cases) {
        m_received.clear();
        ASSERT_NE(Open(std::string("cdrom0:\\MOVIES\\") + c.file + ".XAV;1")[0], 0u) << c.what;
        Announce(c.ready);
        EXPECT_EQ(Call(4, c.pictures ? 1 : 0), 1);
        PlayToEnd();
        int chunks = 0;
        for (const Received& r : m_received) chunks += r.header.dsize != 0;
        EXPECT_EQ(chunks, c.chunks) << c.what;
        ASSERT_FALSE(m_received.empty()) << c.what;
        EXPECT_EQ(m_received.back().header.opt, 0x10u) << c.what << ": the end still comes";
        Call(4, 1);
    }
}

TEST_F(StreamPlayerTest, PauseHoldsTheStreamClock) {
    const kvtest::TempDisc disc;
    Place(disc.Path() / "MOVIES/SMALL.XAV", kvtest::Written(SmallMovie()));
    ASSERT_NE(Open("cdrom0:\\MOVIES\\SMALL.XAV;1")[0], 0u);
    Announce();
    ASSERT_EQ(Call(2, 0), 1);
    hw::Idle();
    ASSERT_EQ(Call(6, 1), 1);
    const size_t before = m_received.size();
    const uint32_t clock = hw::xav::View().clock;
    for (int i = 0; i < 50; ++i) hw::Idle(); // a second
    EXPECT_EQ(m_received.size(), before);
    EXPECT_EQ(hw::xav::View().clock, clock);
    ASSERT_EQ(Call(6, 0), 1);
    PlayToEnd();
    EXPECT_EQ(m_received.back().header.opt, 0x10u);
    EXPECT_EQ(m_received.size(), 7u) << "nothing lost to the pause";
}

TEST_F(StreamPlayerTest, TheSelectedSoundStreamReachesTheMixAtItsLevel) {
    const kvtest::TempDisc disc;
    Place(disc.Path() / "AUDIO/TUNE.XAV", [] {
        kvxav::XavDesc d;
        d.sound.push_back(kvxav::Tone(440.0, 48000, 8000));
        d.sound.push_back(kvxav::Tone(220.0, 48000, 8000));
        return kvtest::Written(d);
    }());
    const struct {
        int stream, volume, audio;
        int peak, crossings; // over the first 0.1 s, the mix at a quarter of the stream's level
    } cases[] = {{0, 16383, 1, 2000, 88}, {1, 16383, 1, 2000, 44}, {1, 8191, 1, 1000, 44}, {0, 16383, 0, 0, 0}};
    for (const auto& c : cases) {
        std::vector<int16_t> mix;
        hw::sound::SetSink([&](const int16_t* f, size_t n) { mix.insert(mix.end(), f, f + 2 * n); });
        ASSERT_EQ(Open("cdrom0:\\AUDIO\\TUNE.XAV;1")[0], 16u);
        ASSERT_EQ(Call(7, static_cast<uint32_t>(c.stream)), 1);
        ASSERT_EQ(Call(9, static_cast<uint32_t>(c.volume)), 1);
        ASSERT_EQ(Call(5, static_cast<uint32_t>(c.audio)), 1);
        mix.clear();
        ASSERT_EQ(Call(2, 0), 1);
        const uint64_t until = hw::NowNs() + 150000000;
        while (hw::NowNs() < until) hw::Idle();
        hw::sound::MixUntilNow();
        ASSERT_GE(mix.size(), 2u * 4800);
        int peak = 0, crossings = 0;
        for (size_t i = 2; i < 2 * 4800; i += 2) {
            peak = std::max(peak, std::abs(int{mix[i]}));
            crossings += (mix[i - 2] < 0) != (mix[i] < 0);
        }
        EXPECT_NEAR(peak, c.peak, c.peak / 50 + 1) << c.stream << " " << c.volume << " " << c.audio;
        EXPECT_NEAR(crossings, c.crossings, 2) << c.stream << " " << c.volume << " " << c.audio;
        Call(3, 0);
        Call(5, 1);
    }
    EXPECT_EQ(Call(7, 2), 0) << "a stream the file does not have";
}

} // namespace
