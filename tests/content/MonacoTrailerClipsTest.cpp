// The Monaco film's trailer against its stunts (data/missions/Monaco/*.txt through the mission
// reader): a career draws each of the film's four slots from the game's own candidate lists, so
// the trailer mission must have those slots, and every candidate must be recorded by exactly one
// of the film's stunts, by a clip-start node naming it, with the cars the trailer's scene of it
// creates (the chase's scene holds the camera car as well), or a career that draws it never fills
// its trailer file.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "Mission/TrailerClipList.h"
#include "TrailerDescriptions.h"
#include "mps/MpsText.h"

namespace {

const std::string kFolder = std::string(KV_SOURCE_DIR) + "/data/missions/Monaco";

mps::Mission Read(const std::string& name) { return mps::ParseText(kvtest::MissionDescription(kFolder, name), kFolder); }

std::vector<int> Candidates(int slot) {
    std::vector<int> ids;
    for (const int* p = GetClipList(MONACO_FILM, slot); p && *p != -1; ++p) ids.push_back(*p);
    return ids;
}

TEST(MonacoTrailer, EachSlotsCandidatesAreTheTrailersClipsAndEachIsRecordedOnceWithItsCars) {
    const mps::Mission trailer = Read("trailer");
    ASSERT_TRUE(trailer.trailer.has_value());
    ASSERT_EQ(static_cast<int>(trailer.trailer->slots.size()), GetMovieSlotCount(MONACO_FILM));
    std::map<int, std::vector<int32_t>> sceneActors;
    for (const mps::Clip& c : trailer.clips) sceneActors[c.id] = c.actors;

    std::map<int, std::vector<std::string>> recordedBy;
    std::map<int, std::vector<int32_t>> recordedActors;
    for (const char* stunt : {"stunt21", "stunt22", "stunt23", "stunt24", "stunt25"}) {
        const std::string text = kvtest::MissionDescription(kFolder, stunt);
        const mps::Mission m = mps::ParseText(text, kFolder);
        const std::map<size_t, int> named = kvtest::NamedClips(text);
        for (const mps::Clip& c : m.clips) {
            ASSERT_EQ(c.nodes.size(), 1u) << stunt << " clip " << c.id;
            const size_t node = static_cast<size_t>(c.nodes[0]);
            ASSERT_LT(node, m.nodes.size()) << stunt << " clip " << c.id;
            EXPECT_EQ(m.nodes[node].classId, kvtest::kClipStartNode) << stunt << " clip " << c.id;
            EXPECT_EQ(named.count(node) ? named.at(node) : -1, c.id) << stunt << " clip " << c.id;
            recordedBy[c.id].push_back(stunt);
            recordedActors[c.id] = c.actors;
        }
        for (const auto& [node, id] : named) {
            bool declared = false;
            for (const mps::Clip& c : m.clips)
                declared = declared || (c.id == id && c.nodes == std::vector<int32_t>{static_cast<int32_t>(node)});
            EXPECT_TRUE(declared) << stunt << " node " << node << " names clip " << id;
        }
    }

    for (int slot = 0; slot < GetMovieSlotCount(MONACO_FILM); ++slot) {
        const auto [count, base] = trailer.trailer->slots[static_cast<size_t>(slot)];
        const auto first = trailer.trailer->clipIds.begin() + base;
        EXPECT_EQ(std::vector<int>(first, first + count), Candidates(slot)) << "slot " << slot;
        for (int id : Candidates(slot)) {
            EXPECT_EQ(recordedBy[id].size(), 1u) << "clip " << id << " of slot " << slot;
            ASSERT_TRUE(sceneActors.count(id)) << "the trailer has no scene for clip " << id;
            EXPECT_EQ(recordedActors[id], sceneActors[id]) << "clip " << id;
        }
    }
}

} // namespace
