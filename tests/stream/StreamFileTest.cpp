// Stream files: the writer's bytes (golden for a tiny file), what the reader makes of a movie
// with every kind of packet, what the writer refuses, and how the reader treats a broken header
// (refused) or broken packets (kept up to the fault, which it names).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "iop/xavstrm/XavFormat.h"
#include "xav/XavWriter.h"

namespace {

using hw::xav::Kind;

// Empty bytes mean the writer refused the description. The expectation fails with the writer's
// reason but does not stop the test, which goes on with an empty file.
std::vector<uint8_t> Write(const kvxav::XavDesc& d) {
    std::string error;
    auto bytes = kvxav::WriteXav(d, &error);
    EXPECT_FALSE(bytes.empty()) << error;
    return bytes;
}

TEST(StreamFile, ATinySoundOnlyFileIsWrittenByteForByte) {
    kvxav::XavDesc d;
    d.sound.push_back({1, -1, 2, -2});
    // Numbers are little-endian: 0x80, 0xBB is 0xBB80, 48,000. The header takes 32 bytes, with the
    // height at 8, the rate at 16 and the largest chunk at 20. A packet starts with 12 bytes:
    // kind, stream, then the time at 4 and the size at 8. The tests below patch files at these
    // offsets, so a change of layout must be followed there too.
    const std::vector<uint8_t> expected = {
        'K', 'V', 'S', 'T', 1, 0, 0, 0, 0, 0, 25, 0, 1, 0, 2, 0, // magic, version, 0 x 0, 25/s, 1 stream, stereo
        0x80, 0xBB, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0,    // 48,000 Hz, no chunk, 2 packets
        2, 0, 0, 0, 0, 0, 0, 0, 8, 0, 0, 0,                      // sound of stream 0 at 0, 8 bytes
        1, 0, 0xFF, 0xFF, 2, 0, 0xFE, 0xFF,                      //
        5, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0,                      // the end at frame 2
    };
    EXPECT_EQ(Write(d), expected);
}

TEST(StreamFile, AMovieReadsBackInTimeOrderWithItsEvents) {
    kvxav::XavDesc d;
    d.width = 64;
    d.height = 32;
    // Picture i is 10 + i bytes long and filled with i, so both a chunk's size and its content
    // tell which pictures it holds. In pairs the chunks are 10 + 11, 12 + 13 and 14 bytes.
    for (uint32_t i = 0; i < 5; ++i) d.pictures.push_back(std::vector<uint8_t>(10 + i, static_cast<uint8_t>(i)));
    d.picturesPerChunk = 2;
    // Two sound streams of unequal length, 3,000 and 2,000 frames, are cut into blocks of 1,920,
    // leaving 1,080 and 80 frames for the second blocks.
    d.sound.push_back(std::vector<int16_t>(2 * 3000, 7));
    d.sound.push_back(std::vector<int16_t>(2 * 2000, -7));
    // Events are placed by picture number: picture 2 falls at 2 x 1,920 = 3,840 and picture 4 at
    // 7,680.
    d.clockChanges.push_back({2, -3});
    d.pictureStates.push_back({4, false});
    const auto bytes = Write(d);
    hw::xav::Stream s;
    ASSERT_TRUE(hw::xav::ReadStream(bytes.data(), bytes.size(), s)) << s.error;
    EXPECT_TRUE(s.complete) << s.error;
    EXPECT_EQ(s.header.width, 64);
    EXPECT_EQ(s.header.soundStreams, 2);
    EXPECT_EQ(s.header.largestChunk, 25u) << "pictures 2 and 3, 12 + 13 bytes, the largest pair";
    EXPECT_EQ(s.pictures, 5u);
    EXPECT_EQ(s.length, 5u * 1920) << "the pictures outlast the sound";
    struct Seen {
        Kind kind;
        uint32_t time;
        int value; // pictures, stream, change or state
    };
    // At equal times an event comes before the pictures it applies to, pictures before sound, and
    // stream 0 before stream 1.
    const Seen expected[] = {
        {Kind::Pictures, 0, 2},         {Kind::Sound, 0, 0},          {Kind::Sound, 0, 1},
        {Kind::Sound, 1920, 0},         {Kind::Sound, 1920, 1},       {Kind::SubtitleClock, 3840, -3},
        {Kind::Pictures, 3840, 2},      {Kind::PictureState, 7680, 0}, {Kind::Pictures, 7680, 1},
        {Kind::End, 9600, 0},
    };
    // This must stop the test on a mismatch, as the loop and the checks after it index the packets
    // by fixed positions.
    ASSERT_EQ(s.packets.size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        const auto& p = s.packets[i];
        SCOPED_TRACE(i);
        EXPECT_EQ(p.kind, expected[i].kind);
        EXPECT_EQ(p.time, expected[i].time);
        // Picks the one field that has a meaning for this kind of packet; a picture state of false
        // compares as 0.
        const int value = p.kind == Kind::Pictures        ? p.pictures
                          : p.kind == Kind::Sound         ? p.stream
                          : p.kind == Kind::SubtitleClock ? p.clockChange
                                                          : p.pictureState;
        EXPECT_EQ(value, expected[i].value);
    }
    EXPECT_EQ(s.packets[3].bytes, (3000 - 1920) * 4u) << "the last sound block is what is left";
    // Packet 6 holds pictures 2 and 3. Picture 2 takes 12 bytes, so the byte at 12 is the first of
    // picture 3; the packet's offset thus points at its content, past its own header.
    EXPECT_EQ(bytes[s.packets[6].offset + 12], 3) << "picture 3 follows picture 2 in its chunk";
}

TEST(StreamFile, TheWriterRefusesWhatNoStreamCanHold) {
    const auto picture = std::vector<uint8_t>{1, 2, 3};
    // A one-picture movie that differs from a valid one just in what the case changes, so that a
    // refusal comes from that change.
    auto movie = [&](int w, int h) {
        kvxav::XavDesc d;
        d.width = w;
        d.height = h;
        d.pictures = {picture};
        return d;
    };
    struct Case {
        const char* what;
        kvxav::XavDesc desc;
    };
    std::vector<Case> cases = {{"8 wide", movie(8, 32)}, {"700 wide", movie(700, 32)}, {"600 high", movie(32, 600)}};
    cases.push_back({"16 a chunk", movie(32, 32)});
    cases.back().desc.picturesPerChunk = 16;
    cases.push_back({"an empty picture", movie(32, 32)});
    cases.back().desc.pictures.push_back({});
    cases.push_back({"pictures without a size", movie(0, 0)});
    cases.push_back({"nine streams", {}});
    cases.back().desc.sound.assign(9, std::vector<int16_t>(4));
    cases.push_back({"half a frame", {}});
    // Three samples make one and a half stereo frames.
    cases.back().desc.sound.push_back(std::vector<int16_t>(3));
    cases.push_back({"an event after the end", movie(32, 32)});
    // The movie has a single picture, number 0, and ends where picture 1 would start; an event at
    // picture 2 lies beyond that.
    cases.back().desc.pictureStates.push_back({2, false});
    for (const Case& c : cases) {
        std::string error;
        EXPECT_TRUE(kvxav::WriteXav(c.desc, &error).empty()) << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
    }
}

TEST(StreamFile, ABrokenHeaderIsRefusedAndBrokenPacketsEndTheStreamThere) {
    kvxav::XavDesc d;
    d.width = d.height = 32;
    d.pictures = {{1, 2, 3, 4}, {5, 6, 7, 8}};
    // Two picture periods of stereo sound, written as two blocks of 1,920 x 4 = 7,680 bytes. With
    // its 12-byte packet header a block takes 7,692, and a 4-byte picture takes 16, which gives
    // the offsets below: 32 + 16 = 48, 48 + 7,692 = 7,740.
    d.sound.push_back(std::vector<int16_t>(2 * 1920 * 2, 1));
    const auto good = Write(d);
    // Packets: pictures 0 (at byte 32), sound (48), pictures 1 (7740), sound (7756), end (15448).
    struct Case {
        const char* what;
        size_t at;
        std::vector<uint8_t> bytes; // written at `at`; empty: the file is cut there
        // What ReadStream must return: true once the header is accepted, even if a packet after it
        // is broken.
        bool header;
        // The packets before the fault; the broken one is not among them.
        size_t packetsKept;
    };
    // The offsets belong to the file built above and must be worked out again if its pictures or
    // sound change. The oversized chunk claims 200 bytes, which the file could supply, so the
    // header's largest chunk of 4 is what rules it out. The size of 0xFFFF does run past the end,
    // as the file has 15,460 bytes.
    const Case cases[] = {
        {"shorter than a header", 20, {}, false, 0},
        {"another magic", 0, {'K', 'V', 'S', 'U'}, false, 0},
        {"version 2", 4, {2}, false, 0},
        {"44,100 Hz", 16, {0x44, 0xAC}, false, 0},
        {"a width without a height", 8, {0}, false, 0},
        {"nine streams", 12, {9}, false, 0},
        {"a picture chunk larger than the largest", 32 + 8, {200}, true, 0},
        {"a kind that does not exist", 48, {9}, true, 1},
        {"sound of a stream not there", 48 + 1, {1}, true, 1},
        {"time going back", 7756 + 4, {0, 0, 0, 0}, true, 3},
        {"a packet running past the end", 7756 + 8, {0xFF, 0xFF, 0, 0}, true, 3},
        {"cut inside a packet", 7756 + 100, {}, true, 3},
    };
    for (const Case& c : cases) {
        auto bytes = good;
        if (c.bytes.empty())
            bytes.resize(c.at);
        else {
            // Room for a patch that reaches past the end, since the copy does not grow the vector.
            // The rows above all stay inside the file.
            if (bytes.size() < c.at + c.bytes.size()) bytes.resize(c.at + c.bytes.size());
            std::copy(c.bytes.begin(), c.bytes.end(), bytes.begin() + static_cast<long>(c.at));
        }
        // A fresh stream for every row keeps packets and errors of the last one out of the counts.
        hw::xav::Stream s;
        EXPECT_EQ(hw::xav::ReadStream(bytes.data(), bytes.size(), s), c.header) << c.what;
        EXPECT_FALSE(s.complete) << c.what;
        EXPECT_FALSE(s.error.empty()) << c.what;
        EXPECT_EQ(s.packets.size(), c.packetsKept) << c.what << ": " << s.error;
    }
}

// The header's largest chunk sizes a picture file's receive buffers, so a picture file gives one
// from 1 to the 16,777,215 bytes a chunk's 24-bit announcement can say; a sound-only file's is
// never read, and neither are bytes after the end packet: both play whole.
TEST(StreamFile, OnlyALargestChunkThatSizesNothingOrTooMuchIsRefused) {
    kvxav::XavDesc d;
    d.width = d.height = 32;
    // Both pictures are 4 bytes and go one to a chunk, so 4 is the smallest largest chunk that
    // covers them and 3 falls one short.
    d.pictures = {{1, 2, 3, 4}, {5, 6, 7, 8}};
    const auto movie = Write(d);
    kvxav::XavDesc m;
    m.sound.push_back(std::vector<int16_t>(2 * 1920 * 2, 1));
    const auto music = Write(m);
    auto withLargest = [](std::vector<uint8_t> b, uint32_t largest) {
        // Overwrites the header's largest chunk, low byte first: 4,096 becomes 0, 16, 0, 0. The
        // vector is taken by value, so the caller's file stays as written for the next row.
        for (int i = 0; i < 4; ++i) b[20 + i] = static_cast<uint8_t>(largest >> (8 * i));
        return b;
    };
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        bool played; // header taken and every packet read to the end
    };
    auto trailing = movie;
    // Seven bytes are fewer than a packet's 12-byte header, so a reader that went on after the end
    // packet would find a broken one.
    trailing.insert(trailing.end(), {0, 1, 2, 3, 4, 5, 6});
    const Case cases[] = {
        {"a movie's largest chunk of 1 byte short of its chunks", withLargest(movie, 3), false},
        {"a movie's largest chunk of 0", withLargest(movie, 0), false},
        {"a movie's largest chunk of 4 bytes", withLargest(movie, 4), true},
        {"a movie's largest chunk past 4 MiB", withLargest(movie, (4u << 20) + 1), true},
        {"a movie's largest chunk of 16,777,215 bytes", withLargest(movie, 0xFFFFFF), true},
        {"a movie's largest chunk of 16 MiB", withLargest(movie, 0x1000000), false},
        {"a sound-only file with a largest chunk", withLargest(music, 4096), true},
        {"a sound-only file's largest chunk of 0", music, true},
        {"bytes after the end packet", trailing, true},
    };
    for (const Case& c : cases) {
        hw::xav::Stream s;
        const bool header = hw::xav::ReadStream(c.bytes.data(), c.bytes.size(), s);
        // A row counts as played when the header is accepted and the packets are read through to
        // the end. A false row may fail at either step, and the table does not say which.
        EXPECT_EQ(header && s.complete, c.played) << c.what << ": " << s.error;
        if (c.played) EXPECT_EQ(s.packets.back().kind, hw::xav::Kind::End) << c.what;
        if (!c.played) EXPECT_FALSE(s.error.empty()) << c.what;
    }
}

} // namespace
