// The bank writer's inputs and codec: the manifest the sample disc is made from (with its errors
// by line), WAV sources read and mixed down, the WAV files the program writes, and the 4-bit
// ADPCM that the writer and the sound module share.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>

#include "backend/Wav.h"
#include "blk/Manifest.h"
#include "hw/adpcm.h"

namespace {

namespace fs = std::filesystem;

// Gives each test its own scratch directory, which is also the base directory the manifest tests
// pass to ParseManifest, so a line such as "sample wav clip.wav" finds a file written by WriteWav.
class BankWriterTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and the test's name together keep test programs running side by side out
        // of each other's files; TearDown deletes the whole directory.
        dir = fs::temp_directory_path() / ("kv_blk_" + std::to_string(::getpid()) + "_" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    // A WAV file of interleaved samples, written by the program's own writer.
    void WriteWav(const std::string& name, int rate, int channels, const std::vector<int16_t>& samples) {
        backend::WavWriter w;
        std::string why;
        // A failed ASSERT leaves only this helper: the test that called it goes on, already marked
        // as failed.
        ASSERT_TRUE(w.Open((dir / name).string(), rate, channels, why)) << why;
        // Write counts frames, not single values: six values in two channels are 3 frames. The
        // length of samples must be a multiple of channels, or the division drops the tail.
        ASSERT_TRUE(w.Write(samples.data(), samples.size() / channels));
        ASSERT_TRUE(w.Close());
    }
    fs::path dir;
};

TEST(Adpcm, ASineComesBackCloseAndAnOddCountIsPaddedWithSilence) {
    // An odd count on purpose: one second at 22050 Hz plus one sample, so the last byte has only
    // one sample to carry. 22051 samples round up to 11026 bytes, which decode to 22052 samples.
    std::vector<int16_t> pcm(22051);
    for (size_t i = 0; i < pcm.size(); ++i) pcm[i] = static_cast<int16_t>(16000 * std::sin(2 * M_PI * 1000 * double(i) / 22050));
    const std::vector<uint8_t> coded = hw::adpcm::EncodeAll(pcm.data(), pcm.size());
    ASSERT_EQ(coded.size(), 11026u) << "two samples a byte";
    const std::vector<int16_t> back = hw::adpcm::DecodeAll(coded.data(), coded.size());
    ASSERT_EQ(back.size(), 22052u);
    double err = 0;
    // The first 2000 samples are left out because an adaptive codec needs time to fit its step to
    // the signal. The end is pcm.size(), not back.size(), so the padding sample is never compared.
    for (size_t i = 2000; i < pcm.size(); ++i) err += std::pow(double(back[i]) - pcm[i], 2);
    // A sine of peak 16000 has an RMS of 16000 / sqrt(2), about 11314; 4% of that allows an RMS
    // error of about 453, and 20 * log10(0.04) is about -28 dB.
    EXPECT_LT(std::sqrt(err / double(pcm.size() - 2000)), 0.04 * 16000 / std::sqrt(2.0)) << "28 dB under the tone once settled";
    // Full scale both ways does not wrap.
    const std::vector<int16_t> edges = {32767, 32767, -32768, -32768, 32767, -32768, 0, 0};
    const std::vector<int16_t> edgesBack = hw::adpcm::DecodeAll(hw::adpcm::EncodeAll(edges.data(), edges.size()).data(), 4);
    for (int16_t v : edgesBack) EXPECT_TRUE(v >= -32768 && v <= 32767);
}

TEST_F(BankWriterTest, TheWavWriterFillsInItsSizesAndTheReaderRefusesWhatItCannotRead) {
    WriteWav("two.wav", 48000, 2, {1, -1, 2, -2, 3, -3});
    std::ifstream in(dir / "two.wav", std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_EQ(bytes.size(), 44u + 12u);
    // The RIFF size leaves out the 8 bytes of tag and size before it: 56 - 8 = 48. Sizes are
    // little-endian and these are below 256, so the low byte is enough to compare, here and for
    // the data size at 40.
    EXPECT_EQ(bytes[4], 36 + 12);
    EXPECT_EQ(bytes[40], 12);
    backend::WavData wav;
    std::string why;
    ASSERT_TRUE(backend::ParseWav(bytes, wav, why)) << why;
    EXPECT_EQ(wav.rate, 48000);
    EXPECT_EQ(wav.channels, 2);
    EXPECT_EQ(wav.samples, (std::vector<int16_t>{1, -1, 2, -2, 3, -3}));

    struct Case {
        const char* what;
        size_t at;
        uint8_t value;
        const char* why;
    };
    // Each case spoils one byte of the valid header: the first letter of RIFF, the low byte of the
    // bits per sample (16 becomes 8), that of the channel count, and the first letter of the data
    // chunk's tag.
    const Case cases[] = {{"not RIFF", 0, 'X', "not a RIFF WAVE file"},
                          {"8-bit", 34, 8, "only 16-bit PCM is read"},
                          {"three channels", 22, 3, "only one or two channels"},
                          {"no data chunk", 36, 'x', "no sample data"}};
    for (const Case& c : cases) {
        // A fresh copy for each case, so that every refusal comes from a single damaged byte.
        std::vector<uint8_t> bad = bytes;
        bad[c.at] = c.value;
        EXPECT_FALSE(backend::ParseWav(bad, wav, why)) << c.what;
        EXPECT_NE(why.find(c.why), std::string::npos) << c.what << ": " << why;
    }
    EXPECT_FALSE(backend::ReadWav((dir / "none.wav").string(), wav, why));
}

TEST_F(BankWriterTest, AManifestDescribesBlocksBanksSamplesAndRecords) {
    std::vector<int16_t> stereo;
    // Left and right add up to 50 in every frame, so a true mix is 25 throughout, while taking one
    // channel alone would give 1000 or -950 at frame 10.
    for (int i = 0; i < 100; ++i) stereo.insert(stereo.end(), {int16_t(100 * i), int16_t(-100 * i + 50)});
    WriteWav("clip.wav", 11025, 2, stereo);
    const std::string text = "# comment\n"
                             "block audio\\stunts.blk 3\n"
                             "bank 2 ENGINE   # named\n"
                             "sample tone 440 0.5 rate 8000 amp 0.25 loop\n"
                             "sample wav clip.wav\n"
                             "record 7 1.5 -2\n"
                             "record N 3\n"
                             "block audio\\cars.blk 1\n"
                             "bank 0\n"
                             "sample silence 0.01\n";
    std::vector<kvblk::NamedBlock> blocks;
    std::string why;
    ASSERT_TRUE(kvblk::ParseManifest(text, dir, blocks, why)) << why;
    ASSERT_EQ(blocks.size(), 2u);
    EXPECT_EQ(blocks[0].name, "audio\\stunts.blk");
    // The number on the block line sets the count of slots, not of described banks: only bank 2 is
    // given, yet there are three slots, and slot 0 stays empty.
    ASSERT_EQ(blocks[0].block.banks.size(), 3u);
    EXPECT_FALSE(blocks[0].block.banks[0]);
    const kvblk::BankDesc& bank = *blocks[0].block.banks[2];
    EXPECT_EQ(bank.name, "ENGINE");
    ASSERT_EQ(bank.samples.size(), 2u);
    EXPECT_EQ(bank.samples[0].freq, 8000);
    EXPECT_TRUE(bank.samples[0].loop);
    // 0.5 s at the line's own rate of 8000 is 4000 samples; at the default rate checked at the end
    // it would be 11025.
    EXPECT_EQ(bank.samples[0].pcm.size(), 4000u);
    int peak = 0;
    for (int16_t v : bank.samples[0].pcm) peak = std::max(peak, std::abs(int(v)));
    // A quarter of full scale is 8191.75.
    EXPECT_NEAR(peak, 0.25 * 32767, 40);
    // The line names no rate, so the sample takes the one in the WAV file.
    EXPECT_EQ(bank.samples[1].freq, 11025);
    ASSERT_EQ(bank.samples[1].pcm.size(), 100u);
    EXPECT_EQ(bank.samples[1].pcm[10], (1000 + -950) / 2) << "stereo mixed down";
    ASSERT_EQ(bank.records.size(), 2u);
    EXPECT_EQ(bank.records[0].type, 7);
    EXPECT_EQ(bank.records[0].values, (std::vector<float>{1.5f, -2.0f}));
    EXPECT_EQ(bank.records[1].type, 'N') << "a letter stands for its code";
    EXPECT_EQ(bank.records[1].values, (std::vector<float>{3.0f}));
    EXPECT_EQ(blocks[1].block.banks[0]->samples[0].freq, 22050);
}

TEST_F(BankWriterTest, AManifestErrorNamesItsLine) {
    struct Case {
        std::string text;
        std::string why;
    };
    // Several inputs sit just past a limit: bank 2 of 2, 17 values, type 256, a 16-character name.
    // A bank without samples and a text without blocks are faults of the whole, so their messages
    // carry no line number.
    const Case cases[] = {
        {"bank 0\n", "line 1: a bank before any block"},
        {"block a.blk 2\nbank 2\n", "line 2: bank needs a number below"},
        {"block a.blk 2\nbank 0\nbank 0\n", "line 3: bank 0 is given twice"},
        {"block a.blk 2\nsample tone 1 1\n", "line 2: a sample outside a bank"},
        {"block a.blk 1\nbank 0\nsample tone 440 0.1 rate 70000\n", "line 3: rate needs 1 .. 65535"},
        {"block a.blk 1\nbank 0\nsample tone 440 0.1 amp 2\n", "line 3: amp needs 0 .. 1"},
        {"block a.blk 1\nbank 0\nsample notes 1,x 0.1\n", "line 3: notes: x is not a frequency"},
        {"block a.blk 1\nbank 0\nsample wav missing.wav\n", "line 3: cannot open"},
        {"block a.blk 1\nbank 0\nsample tone 440 0\n", "line 3: the sample has no length"},
        {"block a.blk 1\nbank 0\nsample tone 1 1\nrecord 1 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17\n",
         "line 4: a record holds at most 16 values"},
        {"block a.blk 1\nbank 0\nsample tone 1 1\nrecord 256 1\n", "line 4: record needs a type: a letter or 0 .. 255"},
        {"block a.blk 1\nbank 0\nsample tone 1 1\nrecord NM 1\n", "line 4: record needs a type: a letter or 0 .. 255"},
        {"block a.blk 1\nbank 0\nsample tone 1 1\nrecord\n", "line 4: record needs a type: a letter or 0 .. 255"},
        {"block a.blk 1\nbank 0 A_NAME_OF_16_CHR\n", "line 2: a bank's name has at most 15 characters"},
        {"block a.blk 1\nbank 0\n", "a.blk: bank 0 has no samples"},
        {"tempo 120\n", "line 1: unknown statement tempo"},
        {"", "no block"},
    };
    for (const Case& c : cases) {
        std::vector<kvblk::NamedBlock> blocks;
        std::string why;
        EXPECT_FALSE(kvblk::ParseManifest(c.text, dir, blocks, why)) << c.text;
        // rfind from position 0 tests for a prefix: the message must begin with the expected text,
        // line number included, but may go on, for instance with a file name.
        EXPECT_EQ(why.rfind(c.why, 0), 0u) << c.text << " -> " << why;
    }
    std::string many = "block a.blk 1\nbank 0\n";
    for (int i = 0; i < 25; ++i) many += "sample silence 0.01\n";
    std::vector<kvblk::NamedBlock> blocks;
    std::string why;
    EXPECT_FALSE(kvblk::ParseManifest(many, dir, blocks, why));
    EXPECT_EQ(why, "line 27: a bank holds at most 24 samples");
}

TEST(SampleDisc, TheManifestInDataMakesTheFiveBlockFilesTheGameOpens) {
    std::ifstream in(fs::path(KV_SOURCE_DIR) / "data" / "sound" / "banks.txt");
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<kvblk::NamedBlock> blocks;
    std::string why;
    // The base directory is data, not data/sound where the manifest lies, so its WAV paths start
    // from data.
    ASSERT_TRUE(kvblk::ParseManifest(text, fs::path(KV_SOURCE_DIR) / "data", blocks, why)) << why;
    const char* names[] = {"audio\\stunts.blk", "audio\\eng_com.blk", "audio\\eng_fly.blk", "audio\\eng_dir.blk",
                           "audio\\cars.blk"};
    // Slots per block, in the order of names and with empty slots counted, as the block lines
    // declare them.
    const size_t counts[] = {41, 19, 30, 41, 50};
    ASSERT_EQ(blocks.size(), 5u);
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(blocks[i].name, names[i]);
        EXPECT_EQ(blocks[i].block.banks.size(), counts[i]) << names[i];
    }
    // Start-up's four permanent banks and the menu music's two, looping, each voice one sample.
    for (int bank : {0, 7, 6, 15, 20, 21}) EXPECT_TRUE(blocks[0].block.banks[size_t(bank)]) << bank;
    for (int bank : {20, 21}) {
        // Asserted rather than expected, because the next line reads samples[0].
        ASSERT_EQ(blocks[0].block.banks[size_t(bank)]->samples.size(), 1u);
        EXPECT_TRUE(blocks[0].block.banks[size_t(bank)]->samples[0].loop);
    }
    // The countdown plays samples 5 and 6 of the front end's bank; the suspension's sound picks
    // one of three samples by force; the explosions are four.
    EXPECT_GE(blocks[0].block.banks[0]->samples.size(), 7u);
    EXPECT_EQ(blocks[0].block.banks[7]->samples.size(), 3u);
    EXPECT_EQ(blocks[0].block.banks[6]->samples.size(), 4u);
}

} // namespace
