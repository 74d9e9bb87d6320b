// The Bangkok film's trailer against its stunts (data/missions/Bangkok/*.txt through the mission
// reader): a career draws each of the film's four slots from the game's own candidate lists, so
// the trailer mission must have those slots, and every candidate must be recorded by one of the
// film's stunts, by a clip-start node naming it, or a career that draws it never fills its
// trailer file.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "Mission/TrailerClipList.h"
#include "TrailerDescriptions.h"
#include "mps/MpsText.h"

namespace {

using kvtest::kClipStartNode;
using kvtest::NamedClips;

const std::string kFolder = std::string(KV_SOURCE_DIR) + "/data/missions/Bangkok";

std::string Description(const std::string& name) { return kvtest::MissionDescription(kFolder, name); }

std::vector<int> Candidates(int slot) {
    std::vector<int> ids;
    for (const int* p = GetClipList(BANGKOK_FILM, slot); p && *p != -1; ++p) ids.push_back(*p);
    return ids;
}

TEST(BangkokTrailer, TheTrailerMissionHasTheFilmsSlotsAndTheirCandidates) {
    const mps::Mission trailer = mps::ParseText(Description("trailer"), kFolder);
    ASSERT_TRUE(trailer.trailer.has_value());
    ASSERT_EQ(static_cast<int>(trailer.trailer->slots.size()), GetMovieSlotCount(BANGKOK_FILM));
    for (int slot = 0; slot < GetMovieSlotCount(BANGKOK_FILM); ++slot) {
        const auto [count, base] = trailer.trailer->slots[static_cast<size_t>(slot)];
        const auto first = trailer.trailer->clipIds.begin() + base;
        const std::vector<int> stored(first, first + count);
        EXPECT_EQ(stored, Candidates(slot)) << "slot " << slot;
        // Each candidate's scene is one of the mission's clips, of the stunts' player's car.
        for (int id : Candidates(slot)) {
            bool found = false;
            for (const mps::Clip& c : trailer.clips)
                if (c.id == id) found = c.actors == std::vector<int32_t>{0};
            EXPECT_TRUE(found) << "clip " << id;
        }
    }
}

TEST(BangkokTrailer, EveryCandidateClipIsRecordedByOneOfTheFilmsStunts) {
    std::map<int, std::vector<std::string>> recordedBy;
    for (const char* stunt : {"stunt9", "stunt10", "stunt11", "stunt12"}) {
        const std::string text = Description(stunt);
        const mps::Mission m = mps::ParseText(text, kFolder);
        const std::map<size_t, int> named = NamedClips(text);
        for (const mps::Clip& c : m.clips) {
            // The clip's snapshot holds the player's car and the node that starts it, which names it.
            EXPECT_EQ(c.actors, std::vector<int32_t>{0}) << stunt << " clip " << c.id;
            ASSERT_EQ(c.nodes.size(), 1u) << stunt << " clip " << c.id;
            const size_t node = static_cast<size_t>(c.nodes[0]);
            ASSERT_LT(node, m.nodes.size()) << stunt << " clip " << c.id;
            EXPECT_EQ(m.nodes[node].classId, kClipStartNode) << stunt << " clip " << c.id;
            EXPECT_EQ(named.count(node) ? named.at(node) : -1, c.id) << stunt << " clip " << c.id;
            recordedBy[c.id].push_back(stunt);
        }
        // A clip-start node without its clip record would record a scene no trailer can hold.
        for (const auto& [node, id] : named) {
            bool declared = false;
            for (const mps::Clip& c : m.clips)
                declared = declared || (c.id == id && c.nodes == std::vector<int32_t>{static_cast<int32_t>(node)});
            EXPECT_TRUE(declared) << stunt << " node " << node << " names clip " << id;
        }
    }
    for (int slot = 0; slot < GetMovieSlotCount(BANGKOK_FILM); ++slot)
        for (int id : Candidates(slot)) EXPECT_EQ(recordedBy[id].size(), 1u) << "clip " << id << " of slot " << slot;
}

} // namespace
