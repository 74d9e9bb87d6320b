// kvcheck mc: one line for the card, one per folder, or the loader's reason.
#include <gtest/gtest.h>

#include "Check.h"
#include "mc/CardImageWriter.h"

namespace {

TEST(CheckMc, ListsTheCardAndItsFoldersOrGivesTheLoadersReason) {
    const kvcheck::Format* mc = kvcheck::Find("mc");
    ASSERT_NE(mc, nullptr);
    hw::mc::CardImage card = kvmc::NumberedFiles("SAVE", 3);
    card.folders.push_back(kvmc::Folder("OTHER"));
    kvcheck::Report report;
    ASSERT_TRUE(mc->check("card.kvmc", kvmc::WriteCardImage(card), report)) << report.error;
    ASSERT_EQ(report.records.size(), 3u);
    // SAVE costs 2 clusters as a folder, 3 for its one-byte files and 1 more because the third
    // entry needs a further folder cluster; OTHER costs 2. That makes 8, and 7998 - 8 = 7990.
    EXPECT_EQ(report.records[0], "card: formatted, 7990 of 7998 clusters free");
    EXPECT_EQ(report.records[1], "folder SAVE: 3 files, 3 bytes, 1 free entries");

    std::vector<uint8_t> bytes = kvmc::WriteCardImage(card);
    // OTHER was added last, so dropping the final byte cuts into a folder record.
    bytes.resize(bytes.size() - 1);
    kvcheck::Report bad;
    EXPECT_FALSE(mc->check("card.kvmc", bytes, bad));
    EXPECT_NE(bad.error.find("truncated folder record"), std::string::npos) << bad.error;
}

} // namespace
