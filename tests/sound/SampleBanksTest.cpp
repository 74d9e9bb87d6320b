// The sample disc's game sounds as data/sound/banks.txt describes them: the crash chain, the tyre
// tables and London's pedestrians decode as the game reads them, with nothing refused, so a slip
// in the manifest shows here rather than as silence in play.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Sound/ee/CrashSound.h"
#include "Sound/ee/PedSound.h"
#include "SoundObj/SkidSound.h"
#include "System/Heap/Heap.h"
#include "blk/Manifest.h"

namespace {

// Parses the manifest once, keeps the block named audio\stunts.blk, and puts its banks through the
// game's own decoders. Stunts() holds the parsed block in a static, so the tests share one read,
// and Bank() picks a bank out of it by number. The tests then hold the decoded tables against the
// sample counts of those banks. If parsing fails or the block is absent, the banks come out empty
// and the tests fail on that.
const kvblk::BlockDesc& Stunts() {
    static const kvblk::BlockDesc block = [] {
        std::ifstream in(std::string(KV_SOURCE_DIR) + "/data/sound/banks.txt");
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::vector<kvblk::NamedBlock> blocks;
        std::string why;
        // EXPECT, not ASSERT: a fatal assertion returns nothing, and this lambda must return a
        // block.
        EXPECT_TRUE(kvblk::ParseManifest(text, std::string(KV_SOURCE_DIR) + "/data", blocks, why)) << why;
        for (const kvblk::NamedBlock& b : blocks)
            if (b.name == "audio\\stunts.blk") return b.block;
        return kvblk::BlockDesc{};
    }();
    return block;
}

// A number past the end, or a place with no bank, gives the shared empty bank. n must not be
// negative, as just the upper end is checked. Both results are statics, so the reference stays
// valid.
const kvblk::BankDesc& Bank(int n) {
    static const kvblk::BankDesc none;
    const auto& banks = Stunts().banks;
    return n < static_cast<int>(banks.size()) && banks[static_cast<size_t>(n)] ? *banks[static_cast<size_t>(n)] : none;
}

TEST(SampleBanks, TheCrashChainDecodesWhole) {
    HeapInit();
    Elision* elide = nullptr;
    CrashSoundTable* cst = nullptr;
    int number = OFFB_CRASH;
    std::vector<int> chain;
    // Each decoded bank names the next and a negative number ends the chain; the four crash slots
    // bound the walk even if banks name each other in a ring.
    for (int slot = IDB_CRASH0; slot < IDB_CRASH0 + 4 && number >= 0; ++slot) {
        const kvblk::BankDesc& bank = Bank(number);
        ASSERT_FALSE(bank.samples.empty()) << "crash bank " << number;
        const std::vector<uint8_t> u = kvblk::UserData(bank);
        CrashSBData d;
        d.decode(static_cast<int>(u.size()), reinterpret_cast<const char*>(u.data()), slot);
        EXPECT_FALSE(d.broken) << "crash bank " << number;
        for (int k = 0; k < d.num_read_inputs; ++k)
            EXPECT_LT(d.input[k].i.sample, static_cast<int>(bank.samples.size())) << "crash bank " << number;
        // Both pointers start null and are filled here; the later banks add to the same tables,
        // which the test deletes at the end.
        CrashSoundManager::add_tables(d, elide, cst);
        chain.push_back(number);
        number = d.next_bank;
    }
    EXPECT_EQ(chain, (std::vector<int>{OFFB_CRASH, OFFB_CRASH2}));
    ASSERT_NE(cst, nullptr);
    // The player's car (material 33) on tarmac (6), hard: the heavy crash.
    const CrashItem* hard = cst->item_query(elide->query(33 - 1), elide->query(6 - 1), 3000.0f);
    ASSERT_NE(hard, nullptr);
    // The second slot was filled from OFFB_CRASH2, so this also shows that the second bank's items
    // joined the first's.
    EXPECT_EQ(hard->bank, IDB_CRASH0 + 1);
    delete elide;
    delete cst;
}

TEST(SampleBanks, TheTyreTablesGiveEveryNamedSurfaceAPitchAndAVolume) {
    HeapInit();
    for (int n : {int(OFFB_SKIDS), int(OFFB_WHEELNOISE)}) {
        const std::vector<uint8_t> u = kvblk::UserData(Bank(n));
        SkidSoundManager::Data d;
        SkidSoundManager::data_cback(static_cast<int>(u.size()), reinterpret_cast<const char*>(u.data()), &d);
        EXPECT_FALSE(d.broken) << n;
        for (int surface : {1, 2, 3, 5, 6}) {
            float pitch = 0.0f, vol = 0.0f;
            const int k = d.query(surface, &pitch, &vol);
            EXPECT_GE(k, 0) << n << " surface " << surface;
            EXPECT_LT(k, static_cast<int>(Bank(n).samples.size()));
            // A surface outside the table answers 0, which looks like sample 0. It leaves vol at
            // its starting 0, so this line tells the two apart.
            EXPECT_GT(vol, 0.0f);
        }
        d.free();
    }
}

TEST(SampleBanks, LondonsPedestriansHaveEverySampleTheirTableNames) {
    const signed char(*london)[CPedSound::CHOICES] = CPedSound::FilmVocals(0);
    int highest = -1;
    for (int g = 0; g < CPedSound::GROUPS; ++g)
        for (int c = 0; c < CPedSound::CHOICES; ++c) highest = std::max(highest, int(london[g][c]));
    // Strictly greater, since indices count from 0: a highest index of 11 needs 12 samples. The
    // cast keeps a highest of -1 from turning into a huge unsigned number.
    EXPECT_GT(static_cast<int>(Bank(OFFB_LONDON_PEDS).samples.size()), highest);
}

} // namespace
