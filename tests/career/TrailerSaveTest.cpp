// The career's trailer files and the clip store: an autosave merges this run's clips into the
// stored trailer, a stored trailer the store refuses stops the save with its code and stays as it
// was, and loading a trailer hands it to the store.
#include <gtest/gtest.h>

#include <cstring>

#include "SaverFixture.h"
#include "snap/SnapWriter.h"

namespace {

using kvtest::kCareerFolder;
using kvtest::Savers;
using kvtest::TrailerDouble;

std::vector<uint8_t> Clips(std::vector<int> ids, uint8_t fill) {
    std::vector<kvsnap::Bytes> snaps;
    for (int id : ids) snaps.push_back(kvsnap::Snapshot(id, kvsnap::Bytes(40, fill)));
    return kvsnap::Trailer(snaps);
}

// The stored stream's clip ids, in order.
std::vector<int> StoredIds(const std::vector<uint8_t>& file) {
    std::vector<int> ids;
    uint32_t used, length;
    std::memcpy(&used, file.data(), 4);
    for (size_t at = 8 + 16; at + 16 <= used; at += 16 + length) {
        int32_t id;
        std::memcpy(&length, file.data() + at + 8, 4);
        std::memcpy(&id, file.data() + at + 12, 4);
        ids.push_back(id);
    }
    return ids;
}

TEST_F(Savers, AnAutosaveMergesTheRunsClipsIntoTheStoredTrailer) {
    ASSERT_EQ(g_careerSaver.CreateCareer("ALICE"), mcOK);
    PutCardFile(kCareerFolder, "sLondon", kvsave::TrailerFile(LONDON_FILM, Clips({1, 3}, 0xAA)));
    g_careerSaver.careerInfo.modification = FindFile(hw::mc::Contents(0), kCareerFolder, "Career")->modified;
    TrailerDouble::Give(Clips({3, 5}, 0xBB));
    ASSERT_EQ(g_careerSaver.UpdateCareer("ALICE", LONDON_FILM), mcOK);
    const std::vector<uint8_t> file = CardBytes(kCareerFolder, "sLondon");
    EXPECT_EQ(StoredIds(file), (std::vector<int>{1, 3, 5}));
    EXPECT_EQ(file[8 + 16 + 16], 0xAA) << "clip 1 kept from the card";
    EXPECT_EQ(file[8 + 16 + 56 + 16], 0xBB) << "clip 3 from this run";
    EXPECT_EQ(file[20], 3) << "the clip count at byte 20";
    EXPECT_EQ(CMission::GetInstance()->GetTrailerClipCount(), 0) << "written clips leave the store";

    // The film's trailer loads into the store whole.
    ASSERT_EQ(g_careerSaver.LoadTrailer("ALICE", LONDON_FILM), mcOK);
    EXPECT_EQ(CMission::GetInstance()->GetTrailerClipCount(), 3);
}

TEST_F(Savers, AStoredTrailerTheStoreRefusesIsNeverOverwritten) {
    ASSERT_EQ(g_careerSaver.CreateCareer("ALICE"), mcOK);
    for (const char* damage : {"ident", "count-20", "snap-version", "snap-length-past-stream"}) {
        kvsnap::Bytes stream;
        ASSERT_TRUE(kvsnap::Corrupt(damage, stream));
        const std::vector<uint8_t> stored = kvsave::TrailerFile(LONDON_FILM, stream);
        PutCardFile(kCareerFolder, "sLondon", stored);
        g_careerSaver.careerInfo.modification = FindFile(hw::mc::Contents(0), kCareerFolder, "Career")->modified;
        TrailerDouble::Give(Clips({2}, 0xBB));
        EXPECT_EQ(g_careerSaver.UpdateCareer("ALICE", LONDON_FILM), mcCardError) << damage;
        EXPECT_EQ(CardBytes(kCareerFolder, "sLondon"), stored) << damage;
        EXPECT_EQ(g_careerSaver.LoadTrailer("ALICE", LONDON_FILM), mcCardError) << damage;
        EXPECT_EQ(CMission::GetInstance()->GetTrailerClipCount(), 1) << damage << ": the store keeps its clips";
    }
}

} // namespace
