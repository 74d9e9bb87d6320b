// Writer of mission files (".mps", version 21): a mission described by values in, the file's bytes
// out, laid out as the game reads it (header, settings, info, the section chain, then the records,
// the string table and the embedded blocks). Every field a test may want to break is labelled, and
// named corruptions patch those labels, so each fault of the loader has a fixture.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace mps {

using Bytes = std::vector<uint8_t>;

struct Settings {
    int32_t type = 1; // career
    int32_t subType = 0;
    int32_t level = 1; // London
    uint32_t timeLimit = 0;
    float drawDistance = 0.0f;
    int32_t missionId = 0;
    float lodDistance = 0.0f;
    int16_t shadowDistance = 0;
    int16_t pedestrianDistance = 0;
};

// Matrix rows; the position in row 3.
using Matrix = std::array<float, 16>;
Matrix Placed(float x, float y, float z);

struct Stream {
    int32_t actorId = -1; // the AI path instance for type 1
    int32_t type = 0;
    std::array<uint32_t, 2> key{};
    // Types 3 and 4: the data block ({count, name} or {length, recording}), placed in the file and
    // named by iTypeSpecific.
    Bytes data;
};
Bytes DiscRecording(int32_t count, const std::string& name);
Bytes InlineRecording(const Bytes& crdp);

struct NPCCar {
    int32_t vehicleType = 0;
    Bytes image; // an embedded vehicle file; empty: none
};

// A geometry actor's blocks: compiled geometry (gps::WriteGeometry) drawn with the mission's texture
// set, and collision-model blocks (kvpdl::Write); an empty block is none (offset 0).
struct Fragment {
    Matrix matrix = Placed(0, 0, 0);
    Bytes geometry;
    Bytes collision;
};
struct GeometryActor {
    int32_t flags = 0;
    Bytes clean;
    Bytes collision;
    Bytes damaged;
    std::vector<Fragment> fragments;
};

struct ActorObject {
    int32_t type = 0;
    Bytes data; // what follows the 16-byte record, when neither of the two below is given
    // Type 1: the data record and its fragments, then each block on a 16-byte boundary in the order
    // clean, collision, damaged, then each fragment's geometry and collision. Labels
    // "objectI.clean" (the offset word) and "objectI.cleanBlock" (the block), likewise collision,
    // damaged, "objectI.fragmentF.geometry" and "objectI.fragmentF.collision".
    std::optional<GeometryActor> geometry;
    // Type 2: the compiled geometry block, 32 bytes past the record's start ("objectI.inlineBlock").
    Bytes inlineGeometry;
};

struct Instance {
    uint8_t classId = 0;
    int16_t stringId = 0;
    uint32_t flags = 0;
    std::array<uint32_t, 2> key{};
    Matrix matrix = Placed(0, 0, 0);
    Bytes creation;
    Bytes properties = {0, 0, 0, 0}; // a property block (props::WritePropertyBlock)
    // false: the creation data is stored as it is, not padded to 4 bytes, so the property block
    // starts where it ends (write it with props::WritePropertyBlock's placedAt of its size mod 4).
    bool padCreation = true;
};

struct Wire {
    uint8_t type = 1;
    uint32_t node = 0;
};

struct Node {
    uint8_t classId = 0;
    int16_t nameId = 0;
    uint32_t flags = 0;
    std::array<uint32_t, 2> key{};
    std::vector<Wire> wires;
    Bytes creation;
    Bytes properties = {0, 0, 0, 0};
};

struct Clip {
    int32_t id = 0;
    std::vector<int32_t> actors;
    std::vector<int32_t> nodes;
};

struct Trailer {
    std::vector<std::pair<int32_t, int32_t>> slots; // {nClips, iBaseIndex}
    std::vector<int32_t> clipIds;
};

struct Mission {
    Settings settings;
    // The settings' and info records' stored sizes. Below 36 and 16 the next record starts inside
    // them (the game reads 36 and 16 bytes all the same); above, zeros fill the rest.
    int32_t settingsSize = 32; // bytes after the size word
    int32_t infoSize = 16;
    int32_t nPhysicsVolumes = 0;
    std::vector<std::pair<int32_t, int32_t>> soundBanks; // at most 4 {block, bank}
    std::vector<int32_t> scorePercents;
    std::vector<Stream> streams;
    std::vector<NPCCar> npcs;
    std::vector<ActorObject> objects;
    std::vector<Instance> instances;
    std::vector<Node> nodes;
    std::vector<std::vector<int32_t>> sets;
    std::vector<Clip> clips;
    std::optional<Trailer> trailer;
    std::vector<int32_t> playerVehicles;
    std::vector<int32_t> npcVehicles;
    std::vector<std::vector<std::string>> strings; // empty: no string table
    bool stringsFirst = false; // the string table right after the chain's tables, before the records
    Bytes tsc;   // a compiled texture set; empty: none
    Bytes skins; // a skin bank; empty: none
    Bytes props; // a prop table ("PROP"); empty: none
    // 0: the prop table on a 16-byte boundary; else at an offset of this value modulo 128 (a
    // multiple of 4; write the table with kvprop::TableDesc::placedAt the same).
    uint32_t propsPlacement = 0;
};

struct Written {
    Bytes bytes;
    std::map<std::string, size_t> at; // labelled field offsets
};

Written WriteLabelled(const Mission& mission);
Bytes Write(const Mission& mission);

// The names of the corruptions Corrupt knows, each breaking one check of the loader.
const std::vector<std::string>& CorruptionNames();
// The mission written, then broken as named; false when the mission lacks the record the
// corruption needs (for instance a wire) or the name is unknown.
bool Corrupt(const Mission& mission, const std::string& name, Bytes& out);

// Canonical fixtures: "empty career" and "drive" (a player car driven by the pads; start node,
// timer node, complete node).
Mission EmptyCareer();
Mission Drive();
// Every record kind the corruptions need: two instances, an AI stream, a disc stream, an inline
// stream, a non-player car, a set, a clip, trailer slots, wires.
Mission Everything();
// "trailer": a trailer mission (type 6) of two cars (keys 1,1 driven by stream 0, a pad stream,
// and 1,2 by stream 1, a parked one), a volume outside the clip (1,3), a start node (256,1) and a
// complete node (3,3); clip 1 holds both cars and the start node, and the one trailer slot
// chooses clip 1. Its snapshots: kvsnap::Sample() names the same keys, and a clip recorded in
// the fixture played as a career stunt (type 1) is one of its own.
Mission TrailerFixture();
// "drive" with every block the header names: a texture set of two materials, a skin bank of three
// entries over two skins, and a prop table of a crate, an empty slot and a fence. It embeds no
// car, so the file is left as read when one of these blocks is refused.
Mission WithBlocks();
// "drive" with a texture set of two materials and scenery: object 0 a geometry actor (a clean
// box of material 1, a collision block of one 2 x 1 x 4 box of surface 7, a damaged box of
// material 5, which the set does not hold, and two fragments: the first with geometry and a
// collision block, the second with geometry only), object 1 a type-2 ramp of material 0.
Mission Scenery();

} // namespace mps
