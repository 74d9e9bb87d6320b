// Card images: what the writer makes, the loader reads back whole; anything damaged is refused with
// a reason, never a crash.
#include <cstring>

#include "CardFixture.h"
#include "mc/IconFiles.h"

namespace {

// Compares two cards in full, down to file contents. Folders and files are matched by position, so
// the same entries in another order count as different. The counts are compared before the loops,
// which keeps the indexing into b within range.
bool SameCard(const hw::mc::CardImage& a, const hw::mc::CardImage& b) {
    if (a.state != b.state || a.folders.size() != b.folders.size()) return false;
    for (size_t i = 0; i < a.folders.size(); ++i) {
        const auto &x = a.folders[i], &y = b.folders[i];
        if (x.name != y.name || x.attr != y.attr || std::memcmp(&x.created, &y.created, 8) ||
            std::memcmp(&x.modified, &y.modified, 8) || x.files.size() != y.files.size())
            return false;
        for (size_t k = 0; k < x.files.size(); ++k) {
            const auto &f = x.files[k], &g = y.files[k];
            // The dates are compared as their 8 raw bytes.
            if (f.name != g.name || f.attr != g.attr || f.data != g.data || std::memcmp(&f.created, &g.created, 8) ||
                std::memcmp(&f.modified, &g.modified, 8))
                return false;
        }
    }
    return true;
}

// Expects the image to be refused and hands the reason back through error. An image that is
// accepted fails the test here, before the caller looks at the reason.
hw::mc::CardImage Parse(const std::vector<uint8_t>& bytes, std::string& error) {
    hw::mc::CardImage card;
    EXPECT_FALSE(hw::mc::ParseCardImage(bytes.data(), bytes.size(), card, error));
    return card;
}

TEST(CardImage, EveryFixtureRoundTrips) {
    hw::mc::CardImage twenty = kvmc::Empty();
    twenty.folders.push_back(kvmc::Folder("FULL", {}));
    // The sizes run from 0 to 1900 bytes, so an empty file is among the entries.
    for (int i = 0; i < 20; ++i) twenty.folders[0].files.push_back(kvmc::File("E" + std::to_string(i), i * 100));
    const std::pair<const char*, hw::mc::CardImage> fixtures[] = {
        {"no card", kvmc::NoCard()},
        {"unformatted", kvmc::Unformatted()},
        {"empty", kvmc::Empty()},
        {"save folder", kvmc::SaveFolderCard(kvtest::kSaveFolder, "config.ico", {kvmc::File("Config", 5400)})},
        {"nearly full", kvmc::NearlyFull(2)},
        {"15 files", kvmc::NumberedFiles("SAVE", 15)},
        {"20 entries", twenty},
    };
    for (const auto& [name, card] : fixtures) {
        SCOPED_TRACE(name);
        std::vector<uint8_t> bytes = kvmc::WriteCardImage(card);
        hw::mc::CardImage back;
        std::string error;
        ASSERT_TRUE(hw::mc::ParseCardImage(bytes.data(), bytes.size(), back, error)) << error;
        EXPECT_TRUE(SameCard(card, back));
    }
    // The argument of NearlyFull is the number of clusters left free, checked here for 2 and for a
    // card with none.
    EXPECT_EQ(hw::mc::FreeClusters(kvmc::NearlyFull(2)), 2);
    EXPECT_EQ(hw::mc::FreeClusters(kvmc::NearlyFull(0)), 0);
}

TEST(CardImage, EveryTruncationIsRefused) {
    std::vector<uint8_t> bytes =
        kvmc::WriteCardImage(kvmc::SaveFolderCard(kvtest::kSaveFolder, "config.ico", {kvmc::File("Config", 100)}));
    // Tries each length from 0 to one byte short of the whole image, so cuts inside the header, an
    // entry and the file data are all covered.
    for (size_t n = 0; n < bytes.size(); ++n) {
        std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + n); // exact size: a read past it is caught
        hw::mc::CardImage card;
        std::string error;
        EXPECT_FALSE(hw::mc::ParseCardImage(cut.data(), cut.size(), card, error)) << n;
        EXPECT_FALSE(error.empty());
    }
}

TEST(CardImage, DamagedImagesGiveTheirReason) {
    const std::vector<uint8_t> good = kvmc::WriteCardImage(kvmc::NumberedFiles("SAVE", 2));
    // The folder's entry follows the image header, and the entry of its first file follows that.
    // The damage below is placed from these two offsets.
    constexpr size_t kFolder = hw::mc::kImageHeaderSize, kFile1 = kFolder + hw::mc::kImageEntrySize;
    // Copies the bytes instead of writing through a uint32_t pointer, so the offset need not be
    // aligned.
    auto put32 = [](std::vector<uint8_t>& b, size_t at, uint32_t v) { std::memcpy(&b[at], &v, 4); };
    // Each case makes one kind of damage and names a part of the message it must give. The damage
    // has to avoid setting off a different check: the dot-dot case also writes zeros after the
    // dots, as leftover letters of the old name would be reported as bytes after its end.
    struct Case {
        const char* name;
        std::function<void(std::vector<uint8_t>&)> damage;
        const char* reason;
    } cases[] = {
        {"magic", [](auto& b) { b[0] = 'X'; }, "not a card image"},
        {"version", [](auto& b) { b[4] = 2; }, "version"},
        {"state", [](auto& b) { b[6] = 3; }, "card state"},
        {"reserved", [](auto& b) { b[8] = 1; }, "reserved"},
        {"folders on an unformatted card", [](auto& b) { b[6] = 1; }, "not formatted"},
        {"folder count", [&](auto& b) { put32(b, 12, 1000000); }, "folder count"},
        {"unterminated name", [](auto& b) { std::memset(&b[kFolder], 'A', 32); }, "not terminated"},
        {"bytes after a name", [](auto& b) { b[kFolder + 20] = 'Z'; }, "after its end"},
        {"empty name", [](auto& b) { std::memset(&b[kFolder], 0, 32); }, "bad folder name"},
        {"slash in a name", [](auto& b) { b[kFile1 + 1] = '/'; }, "bad file name"},
        {"dot-dot name", [](auto& b) { std::memcpy(&b[kFile1], "..\0\0\0\0", 6); }, "bad file name"},
        {"duplicate file", [](auto& b) { b[kFile1 + hw::mc::kImageEntrySize + 1 + 4] = '1'; }, "twice"},
        {"file count", [&](auto& b) { put32(b, kFolder + 52, 50); }, "file count"},
        {"file size", [&](auto& b) { put32(b, kFile1 + 52, 0x7FFFFFFF); }, "run past the end"},
        {"trailing bytes", [](auto& b) { b.push_back(0); }, "after the last folder"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case damages a fresh copy, so no damage carries over to the next one.
        std::vector<uint8_t> bytes = good;
        c.damage(bytes);
        std::string error;
        Parse(bytes, error);
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
}

TEST(CardImage, ContentsBeyondEightMegabytesAreRefused) {
    hw::mc::CardImage card = kvmc::Empty();
    // 7996 KB is the largest file that fits beside this one folder: the card is then exactly full
    // and still accepted.
    card.folders.push_back(kvmc::Folder("BIG", {kvmc::File("A", 7996u * 1024u)}));
    std::string error;
    hw::mc::CardImage back;
    std::vector<uint8_t> bytes = kvmc::WriteCardImage(card);
    EXPECT_TRUE(hw::mc::ParseCardImage(bytes.data(), bytes.size(), back, error)) << "exactly full: " << error;
    // One byte more needs another cluster, which a full card does not have.
    card.folders[0].files[0].data.push_back(0);
    bytes = kvmc::WriteCardImage(card);
    EXPECT_FALSE(hw::mc::ParseCardImage(bytes.data(), bytes.size(), back, error));
    EXPECT_NE(error.find("do not fit"), std::string::npos);
}

TEST(IconFiles, IconSysCarriesTheBrowserFields) {
    std::vector<uint8_t> sys = kvmc::MakeIconSys("Ab1", "config.ico");
    ASSERT_EQ(sys.size(), 964u);
    EXPECT_EQ(std::memcmp(sys.data(), "PS2D", 4), 0);
    EXPECT_EQ(sys[6], 20);
    EXPECT_EQ(sys[12], 121);
    // 0x82 0x60 is the Shift-JIS code of the full-width letter A, so the title's plain "A" has
    // been widened to two bytes.
    EXPECT_EQ(sys[192], 0x82);
    EXPECT_EQ(sys[193], 0x60);
    // The same icon name is expected in three fields, 64 bytes apart. The string comparison also
    // needs each of them to be terminated.
    for (size_t field : {260u, 324u, 388u}) EXPECT_STREQ(reinterpret_cast<const char*>(&sys[field]), "config.ico");
    EXPECT_EQ(kvmc::MakeIcon("x", 100).size(), 112u);
}

} // namespace
