// Every film's trailer against its stunts, read from the missions the sample disc was built with
// (the staged archive's "stunts\\CITY\\*.mps") through the game's own mission check: a career draws
// one clip of each of the film's slots from the game's own candidate lists, so the trailer mission
// must hold those slots and a scene for every candidate, and every candidate must be recorded by a
// clip-start node of exactly one of the film's stunts, or a career that draws it never fills its
// trailer file (and two stunts recording one clip would overwrite each other's scene).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "Mission/MissionFile.h"
#include "Mission/PropStream.h"
#include "Mission/TrailerClipList.h"

namespace {

namespace fs = std::filesystem;

constexpr u8 kClipStartNode = 34;

struct Film {
    eFilms film;
    const char* folder;
};

// The films whose stunts the sample disc holds, each with its folder under "stunts".
const Film kFilms[] = {
    {LONDON_FILM, "London"}, {LOUISIANA_FILM, "Louis"}, {BANGKOK_FILM, "Bangkok"},
    {SWITZ_FILM, "Switz"},   {EGYPT_FILM, "Egypt"},
};

std::string FilmName(const ::testing::TestParamInfo<Film>& info) { return info.param.folder; }
void PrintTo(const Film& f, std::ostream* os) { *os << f.folder; }

fs::path Folder(const Film& f) { return fs::path(KV_BUILD_DIR) / "disc-archive" / "stunts" / f.folder; }

s32 Word(const std::vector<u8>& b, u64 at) {
    s32 v = 0;
    if (at + 4 <= b.size()) std::memcpy(&v, b.data() + at, 4);
    return v;
}

// One clip record: its id, its actors and its nodes.
struct ClipRecord {
    int id;
    std::vector<s32> actors, nodes;
};

using ObjectKey = std::pair<u32, u32>;

// One logic node: its class, the nodes its wires enable and, for a clip-start node, the clip its
// one int property names (-1 when it names none).
struct NodeRecord {
    u8 type = 0;
    std::vector<u32> enables;
    int namedClip = -1;
};

// A mission file the game's own check accepts, its records read through the layout it gives.
struct MissionView {
    std::vector<u8> bytes;
    MissionLayout layout{};
    std::vector<ClipRecord> clips;
    std::vector<NodeRecord> nodes;
    std::vector<std::vector<int>> slots; // the trailer's slots, each its candidate clips
    std::vector<ObjectKey> keys;         // each actor instance's object key

    explicit MissionView(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        EXPECT_TRUE(in) << path;
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        const char* why = nullptr;
        const bool ok = MissionCheckImage(bytes.data(), static_cast<unsigned>(bytes.size()), &layout, &why);
        EXPECT_TRUE(ok) << path << ": " << (why ? why : "");
        if (!ok) return;
        for (s32 i = 0; i < layout.nClips; ++i) {
            const u32 at = static_cast<u32>(Word(bytes, layout.uClips + 4u * i));
            ClipRecord c{Word(bytes, at), {}, {}};
            const s32 nA = Word(bytes, at + 4u), nL = Word(bytes, at + 8u);
            for (s32 k = 0; k < nA; ++k) c.actors.push_back(Word(bytes, at + 12u + 4u * k));
            for (s32 k = 0; k < nL; ++k) c.nodes.push_back(Word(bytes, at + 12u + 4u * (nA + k)));
            clips.push_back(c);
        }
        for (s32 i = 0; i < layout.nInstances; ++i) {
            const u32 at = static_cast<u32>(Word(bytes, layout.uInstances + 4u * i));
            keys.emplace_back(static_cast<u32>(Word(bytes, at + offsetof(_tagACTOR_INSTANCE, ObjectKey))),
                              static_cast<u32>(Word(bytes, at + offsetof(_tagACTOR_INSTANCE, ObjectKey) + 4u)));
        }
        for (s32 i = 0; i < layout.nNodes; ++i) nodes.push_back(ReadNode(static_cast<u32>(Word(bytes, layout.uNodes + 4u * i))));
        if (const u32 trailer = static_cast<u32>(Word(bytes, layout.uTrailerWord))) {
            const s32 nSlots = Word(bytes, trailer), nClips = Word(bytes, trailer + 4u);
            const u32 ids = trailer + 8u + 8u * nSlots;
            for (s32 s = 0; s < nSlots; ++s) {
                const s32 n = Word(bytes, trailer + 8u + 8u * s), base = Word(bytes, trailer + 12u + 8u * s);
                std::vector<int> slot;
                for (s32 k = 0; k < n && base + k < nClips; ++k) slot.push_back(Word(bytes, ids + 4u * (base + k)));
                slots.push_back(slot);
            }
        }
    }

    // A clip's actors as the game finds them in a snapshot: by their object keys.
    std::vector<ObjectKey> ActorKeys(const ClipRecord& c) const {
        std::vector<ObjectKey> out;
        for (s32 i : c.actors) out.push_back(i >= 0 && static_cast<size_t>(i) < keys.size() ? keys[static_cast<size_t>(i)] : ObjectKey{~0u, ~0u});
        return out;
    }

    NodeRecord ReadNode(u32 at) const {
        NodeRecord node;
        _tagLOGIC_NODE head{};
        std::memcpy(&head, bytes.data() + at, sizeof head);
        node.type = head.type;
        u64 cur = at + sizeof head;
        for (u32 w = 0; w < head.uWires; ++w, cur += sizeof(_tagWIRE)) {
            _tagWIRE wire{};
            std::memcpy(&wire, bytes.data() + cur, sizeof wire);
            if (wire.type == 1) node.enables.push_back(wire.node);
        }
        cur += 4 + static_cast<u32>(Word(bytes, cur));
        // The property block: a count, then records each on a 4-byte boundary of the file (the
        // file is read into memory at an aligned address, as the game reads it).
        const s32 n = Word(bytes, cur);
        cur += 4;
        for (s32 k = 0; k < n && cur + sizeof(_tagPROPERTY) <= bytes.size(); ++k) {
            cur = (cur + 3) & ~u64{3};
            _tagPROPERTY p{};
            std::memcpy(&p, bytes.data() + cur, sizeof p);
            if (head.type == kClipStartNode && p.byType == PROP_INT && p.iLength == 4)
                node.namedClip = Word(bytes, cur + sizeof p);
            cur += sizeof p + static_cast<u64>(std::max(p.iLength, 0));
        }
        return node;
    }
};

std::vector<int> Candidates(eFilms film, int slot) {
    std::vector<int> ids;
    for (const int* p = GetClipList(film, slot); p && *p != -1; ++p) ids.push_back(*p);
    return ids;
}

int SlotOf(eFilms film, int clip) {
    for (int slot = 0; slot < GetMovieSlotCount(film); ++slot)
        for (int id : Candidates(film, slot))
            if (id == clip) return slot;
    return -1;
}

std::vector<fs::path> Stunts(const Film& f) {
    std::vector<fs::path> stunts;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(Folder(f), ec))
        if (e.path().stem().string().rfind("stunt", 0) == 0 && e.path().extension() == ".mps") stunts.push_back(e.path());
    EXPECT_FALSE(ec) << Folder(f);
    std::sort(stunts.begin(), stunts.end());
    return stunts;
}

class FilmTrailer : public ::testing::TestWithParam<Film> {};

TEST_P(FilmTrailer, TheTrailerMissionHasTheFilmsSlotsAndASceneForEveryCandidate) {
    const Film f = GetParam();
    const MissionView trailer(Folder(f) / "trailer.mps");
    ASSERT_EQ(static_cast<int>(trailer.slots.size()), GetMovieSlotCount(f.film));
    // The scene the trailer creates for a clip is the one a stunt recorded: the same actors, which
    // the clip's snapshot names by their object keys.
    std::map<int, std::vector<ObjectKey>> recorded;
    for (const fs::path& stunt : Stunts(f)) {
        const MissionView m(stunt);
        for (const ClipRecord& c : m.clips)
            if (!c.nodes.empty()) recorded[c.id] = m.ActorKeys(c);
    }
    for (int slot = 0; slot < GetMovieSlotCount(f.film); ++slot) {
        EXPECT_EQ(trailer.slots[static_cast<size_t>(slot)], Candidates(f.film, slot)) << "slot " << slot;
        for (int id : Candidates(f.film, slot)) {
            const auto scene = std::find_if(trailer.clips.begin(), trailer.clips.end(), [&](const ClipRecord& c) { return c.id == id; });
            ASSERT_NE(scene, trailer.clips.end()) << "clip " << id;
            EXPECT_FALSE(scene->actors.empty()) << "clip " << id;
            EXPECT_EQ(trailer.ActorKeys(*scene), recorded[id]) << "clip " << id;
        }
    }
}

TEST_P(FilmTrailer, EveryCandidateClipIsRecordedByExactlyOneOfTheFilmsStunts) {
    const Film f = GetParam();
    const std::vector<fs::path> stunts = Stunts(f);
    ASSERT_FALSE(stunts.empty()) << Folder(f);
    std::map<int, std::vector<std::string>> recordedBy;
    for (const fs::path& path : stunts) {
        const std::string stunt = path.stem().string();
        const MissionView m(path);
        for (const ClipRecord& c : m.clips) {
            // The clip's snapshot holds the player's car first and the node that starts it, which
            // names it. A record without a node is a scene only the developer's --clip switch
            // records; a career never does.
            ASSERT_FALSE(c.actors.empty()) << stunt << " clip " << c.id;
            EXPECT_EQ(c.actors[0], 0) << stunt << " clip " << c.id;
            if (c.nodes.empty()) continue;
            ASSERT_EQ(c.nodes.size(), 1u) << stunt << " clip " << c.id;
            const NodeRecord& node = m.nodes[static_cast<size_t>(c.nodes[0])];
            EXPECT_EQ(node.type, kClipStartNode) << stunt << " clip " << c.id;
            EXPECT_EQ(node.namedClip, c.id) << stunt << " clip " << c.id;
            EXPECT_NE(SlotOf(f.film, c.id), -1) << stunt << " records clip " << c.id << ", which no slot asks for";
            recordedBy[c.id].push_back(stunt);
        }
        for (size_t i = 0; i < m.nodes.size(); ++i) {
            // A clip-start node without its clip record would record a scene no trailer can hold.
            if (m.nodes[i].type == kClipStartNode) {
                const bool declared = std::any_of(m.clips.begin(), m.clips.end(), [&](const ClipRecord& c) {
                    return c.id == m.nodes[i].namedClip && c.nodes == std::vector<s32>{static_cast<s32>(i)};
                });
                EXPECT_TRUE(declared) << stunt << " node " << i << " names clip " << m.nodes[i].namedClip;
            }
            // One clip records at a time: clip-start nodes one node opens together must be
            // candidates of one slot, of which a career asks for one, or a career asking for two of
            // them loses the first.
            std::set<int> slotsOpened;
            for (u32 target : m.nodes[i].enables)
                if (target < m.nodes.size() && m.nodes[target].type == kClipStartNode)
                    slotsOpened.insert(SlotOf(f.film, m.nodes[target].namedClip));
            EXPECT_LE(slotsOpened.size(), 1u) << stunt << " node " << i << " opens clips of several slots together";
        }
        // The candidates of one slot a stunt records are one moment of the stunt, whichever the
        // career asks for: the same nodes open them.
        std::map<int, std::set<std::set<size_t>>> openersBySlot;
        for (size_t i = 0; i < m.nodes.size(); ++i) {
            if (m.nodes[i].type != kClipStartNode) continue;
            std::set<size_t> openers;
            for (size_t k = 0; k < m.nodes.size(); ++k)
                if (std::count(m.nodes[k].enables.begin(), m.nodes[k].enables.end(), static_cast<u32>(i))) openers.insert(k);
            openersBySlot[SlotOf(f.film, m.nodes[i].namedClip)].insert(openers);
        }
        for (const auto& [slot, openers] : openersBySlot)
            EXPECT_EQ(openers.size(), 1u) << stunt << " opens the clips of slot " << slot << " at different moments";
    }
    for (int slot = 0; slot < GetMovieSlotCount(f.film); ++slot)
        for (int id : Candidates(f.film, slot))
            EXPECT_EQ(recordedBy[id].size(), 1u) << "clip " << id << " of slot " << slot;
}

INSTANTIATE_TEST_SUITE_P(Films, FilmTrailer, ::testing::ValuesIn(kFilms), FilmName);

} // namespace
