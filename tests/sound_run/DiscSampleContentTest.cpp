// No sample on the sample disc is a hiss: every one of data/sound/banks.txt, as the writer makes it,
// keeps its energy below 0.35 of its own rate (a 22,050 Hz sample below 7.7 kHz). The disc's tones
// are all far below that; its impacts, blasts, pops and crowds are noise low-passed at 3 kHz or
// less. White noise spreads evenly up to half the rate, so 30 % of it lies above the line: played
// at the landing of the first stunt it was a second of hiss over the whole mix.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "BandShare.h"
#include "blk/BlkWriter.h"
#include "blk/Manifest.h"

namespace {

std::vector<kvblk::NamedBlock> DiscBlocks() {
    std::ifstream in(std::string(KV_SOURCE_DIR) + "/data/sound/banks.txt");
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<kvblk::NamedBlock> blocks;
    std::string why;
    EXPECT_TRUE(kvblk::ParseManifest(text, std::string(KV_SOURCE_DIR) + "/data", blocks, why)) << why;
    return blocks;
}

double TopShare(const std::vector<int16_t>& pcm, int rate) {
    return kvtest::ShareAbove(std::vector<double>(pcm.begin(), pcm.end()), rate, 0.35 * rate);
}

TEST(DiscSampleContent, NoSampleIsLoudNearTheTopOfItsBand) {
    const std::vector<kvblk::NamedBlock> blocks = DiscBlocks();
    ASSERT_FALSE(blocks.empty());
    int samples = 0;
    for (const kvblk::NamedBlock& b : blocks)
        for (size_t n = 0; n < b.block.banks.size(); ++n) {
            if (!b.block.banks[n]) continue;
            for (size_t i = 0; i < b.block.banks[n]->samples.size(); ++i) {
                const kvblk::SampleDesc& s = b.block.banks[n]->samples[i];
                ++samples;
                EXPECT_LT(TopShare(s.pcm, s.freq), 0.02) << b.name << " bank " << n << " sample " << i;
            }
        }
    EXPECT_GT(samples, 0);
}

// The measure itself, on both sides of the line: white noise is a hiss, the same noise as a crash
// or a rumble is not, and a tone just under the line is not either.
TEST(DiscSampleContent, TheMeasureTellsAHissFromARumble) {
    EXPECT_GT(TopShare(kvblk::Noise(59, 1.0, 22050, 1.0), 22050), 0.25);
    EXPECT_LT(TopShare(kvblk::Rumble(59, 1500, 1.0, 22050, 1.0, true), 22050), 0.001);
    EXPECT_LT(TopShare(kvblk::Rumble(67, 3000, 2.0, 22050, 0.6, false), 22050), 0.01);
    EXPECT_LT(TopShare(kvblk::Tone(7000, 0.5, 22050, 0.6), 22050), 0.02);
    EXPECT_GT(TopShare(kvblk::Tone(8500, 0.5, 22050, 0.6), 22050), 0.9);
}

} // namespace
