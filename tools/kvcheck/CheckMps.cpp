// mps: a mission file, checked and relocated as the game loads it; one line for the settings and
// one per section record (streams, cars, objects with their geometry and collision models,
// instances, nodes, sets, clips, trailer slots, vehicle tables), then the blocks the header names (string table, texture set, skin bank, prop
// table) with the extent each is held to.
#include "Check.h"
#include "Loaders.h"

#include <cstring>

#include "Actors/AnimCar.h"
#include "Actors/CharacterPath.h"
#include "Mission/AnimPath.h"
#include "Mission/CullingSphere.h"
#include "Mission/MissionFile.h"
#include "Mission/PropTable.h"
#include "System/Heap/Heap.h"
#include "hw/memory.h"

namespace kvcheck {

namespace {
// Loads a mission image into a heap block, has MissionLoadImage check and relocate it there, and
// prints its records through the offsets that call leaves in MissionLayout. Layout offsets count
// from the start of the block, but the entries of most section tables are guest addresses, so
// CheckMps subtracts the block's guest base before it reads a record. This variable holds the
// block until the next LoadMissionImage call releases it, so a block pointer from an earlier load
// must not be used after that.
KeptBlock g_mission;

// Values of the class byte at offset 64 of an instance record; they choose which check runs over
// the instance's creation data.
constexpr u8 kClassAnimCar = 28, kClassCharacterPath = 9;
constexpr u8 kClassAnimProp = 18, kClassTargetAnimator = 29, kClassCullingSphere = 30;

// Reads one word by copying, so the offset need not be aligned. It makes no bounds check: the
// offset must lie inside the block.
s32 I32(const uint8_t* p, u32 off) {
    s32 v;
    std::memcpy(&v, p + off, 4);
    return v;
}
} // namespace

// Fills layout for the caller and, on success only, hands out the block pointer; block may be null
// when just the layout is wanted. On failure, error holds the reason.
bool LoadMissionImage(const uint8_t* data, size_t size, MissionLayout& layout, std::string& error, uint8_t** block) {
    GameReady();
    g_mission.Release();
    // The size is tested before the allocation, so nothing above 16 MiB reaches the cast. An empty
    // file fails here too, with the same message. The previous image was released just above,
    // which makes its room available to this one.
    if (size == 0 || size > 0x01000000u || !g_mission.Keep(HeapAllocate(static_cast<unsigned>(size), 16))) {
        error = "the file does not fit in the game heap (" + std::to_string(size) + " bytes)";
        return false;
    }
    std::memcpy(g_mission.p, data, size);
    // Starts as an empty string so that it can be copied into error even if the loader sets no
    // reason.
    const char* why = "";
    if (!MissionLoadImage(static_cast<u8*>(g_mission.p), static_cast<unsigned>(size), &layout, &why)) {
        error = why;
        return false;
    }
    if (block) *block = static_cast<uint8_t*>(g_mission.p);
    return true;
}

namespace {

bool CheckMps(const std::filesystem::path&, const std::vector<uint8_t>& bytes, Report& report) {
    MissionLayout L;
    std::string error;
    uint8_t* p = nullptr;
    if (!LoadMissionImage(bytes.data(), bytes.size(), L, error, &p)) return report.Fail("%s", error.c_str());
    _tagMISSION_SETTINGS s;
    // The settings are copied from byte 28 of the image into a local, which avoids relying on the
    // alignment of that position.
    std::memcpy(&s, p + 28, sizeof s);
    report.Record("settings: type %d subtype %d level %d time limit %u s mission id %d", s.type, s.subType, s.level,
                  s.iTimeLimit, s.missionID);
    report.Record("score blocks: %d", L.nScore);
    // Guest address of the block's first byte. With a base of 0x100000, a table entry of 0x100240
    // means the record at offset 0x240.
    const u32 base = hw::ToGuest(p);
    for (s32 i = 0; i < L.nStreams; ++i) {
        // Stream records lie one after another, 32 bytes each, with no address table: stream 3
        // starts 96 bytes past uStreams.
        const u32 r = L.uStreams + 32u * i;
        report.Record("stream %d: type %d actor %d", i, I32(p, r + 4), I32(p, r));
    }
    // After one leading word come nNPC vehicle types and then nNPC image words. With three cars,
    // car 1 has its type at uNPC + 8 and its image word at uNPC + 20; a zero image word prints as
    // none.
    for (s32 i = 0; i < L.nNPC; ++i)
        report.Record("car %d: vehicle type %d image %s", i, I32(p, L.uNPC + 4 + 4u * i),
                      I32(p, L.uNPC + 4 + 4u * (L.nNPC + i)) ? "embedded" : "none");
    // A relocated geometry or collision field holds a guest address; both kinds of block start
    // with their model count.
    auto models = [&](u32 address) { return address ? I32(p, address - base) : 0; };
    for (s32 i = 0; i < L.nObjects; ++i) {
        const u32 r = static_cast<u32>(I32(p, L.uObjects + 4u * i)) - base;
        const s32 type = I32(p, r);
        // A type 1 record holds guest addresses at 20, 32 and 24, and a zero address counts as no
        // models. A type 2 record is printed from its own word at 32, with no address to follow.
        if (type == 1)
            report.Record("object %d: type 1 clean %d model(s), damaged %d model(s), collision %d model(s), %d fragment(s)", i,
                          models(static_cast<u32>(I32(p, r + 20))), models(static_cast<u32>(I32(p, r + 32))),
                          models(static_cast<u32>(I32(p, r + 24))), I32(p, r + 36));
        else if (type == 2)
            report.Record("object %d: type 2 geometry %d model(s)", i, I32(p, r + 32));
        else
            report.Record("object %d: type %d", i, type);
    }
    for (s32 i = 0; i < L.nInstances; ++i) {
        const u32 r = static_cast<u32>(I32(p, L.uInstances + 4u * i)) - base;
        const s32 size = I32(p, r + 92);
        const char* why = nullptr;
        // A path that cannot be played leaves its actor still (an animated car idle, walkers
        // standing, a prop where it was placed): the mission loads all the same.
        const u8 cls = p[r + 64];
        const u8* data = p + r + 96;
        // A negative size is checked as an empty block, while the lines below still print the
        // stored value.
        const u64 bytes = static_cast<u64>(size < 0 ? 0 : size);
        // A null unit marks a class without a path check. For the others, a count that stays at 0
        // or falls below it is printed as a refusal.
        const char* unit = nullptr;
        int count = 0;
        if (cls == kClassAnimCar) {
            unit = "keys";
            count = AnimCarCheckPath(data, bytes, &why);
        } else if (cls == kClassCharacterPath) {
            unit = "points";
            // The points are counted only once the block has passed its check; otherwise count
            // stays 0 and the refusal line is printed.
            if (CharacterPathCheckBlock(data, bytes, &why))
                count = CharacterPathPointCount(reinterpret_cast<const _tagCHARACTERPATHDATA*>(data));
        } else if (cls == kClassAnimProp || cls == kClassTargetAnimator) {
            unit = "poses";
            count = AnimPathCheck(data, bytes, &why);
        } else if (cls == kClassCullingSphere) {
            // The renderer's zone spheres: a block that does not hold them installs none.
            const int spheres = CullingSphere::CheckBlock(data, bytes, &why);
            // Zero spheres is a valid answer here and only a negative result is a refusal, unlike
            // the path classes, so this class prints its own line and skips the shared ones.
            if (spheres >= 0) report.Record("instance %d: class %d creation data %d bytes, %d zone spheres", i, cls, size, spheres);
            else report.Record("instance %d: class %d creation data %d bytes, its spheres refused: %s", i, cls, size, why);
            continue;
        }
        if (!unit) report.Record("instance %d: class %d creation data %d bytes", i, cls, size);
        else if (count > 0) report.Record("instance %d: class %d creation data %d bytes, a path of %d %s", i, cls, size, count, unit);
        else report.Record("instance %d: class %d creation data %d bytes, its path refused: %s", i, cls, size, why ? why : "no reason given");
    }
    for (s32 i = 0; i < L.nNodes; ++i) {
        const u32 r = static_cast<u32>(I32(p, L.uNodes + 4u * i)) - base;
        report.Record("node %d: class %d wires %d", i, p[r], I32(p, r + 16));
    }
    for (s32 i = 0; i < L.nSets; ++i)
        report.Record("set %d: %d actors", i, I32(p, static_cast<u32>(I32(p, L.uSets + 4u * i)) - base));
    for (s32 i = 0; i < L.nClips; ++i) {
        const u32 r = static_cast<u32>(I32(p, L.uClips + 4u * i)) - base;
        report.Record("clip %d: id %d, %d actors, %d nodes", i, I32(p, r), I32(p, r + 4), I32(p, r + 8));
    }
    // Zero means the mission has no trailer block; otherwise the word is a guest address whose
    // first two words are the counts printed.
    const u32 trailer = static_cast<u32>(I32(p, L.uTrailerWord));
    if (trailer) report.Record("trailer slots: %d, clips %d", I32(p, trailer - base), I32(p, trailer - base + 4));
    for (int k = 0; k < 2; ++k) {
        // Two words side by side, player first and non-player second. Each is a guest address of a
        // table that starts with its count, or zero for none.
        const u32 t = static_cast<u32>(I32(p, L.uVehicleWords + 4u * k));
        report.Record("%s vehicles: %d", k == 0 ? "player" : "non-player", t ? I32(p, t - base) : 0);
    }
    if (L.uTsdBytes) report.Record("texture set: %u bytes", L.uTsdBytes);
    // The header words at 12 and 16 are used as offsets from the start of the block, so base is
    // not subtracted here as it is for the section tables.
    if (L.uSkinBytes) report.Record("skin bank: %d skins in %u bytes", I32(p, static_cast<u32>(I32(p, 12))), L.uSkinBytes);
    if (L.iPropTable == 1)
        report.Record("prop table: %d slots in %u bytes", PropTableCount(reinterpret_cast<const _tagPROPTABLE*>(p + I32(p, 16))),
                      L.uPropBytes);
    else if (L.uPropBytes)
        report.Record("prop table: not a version-3 \"PROP\" table; not used");
    return true;
}

const Register kMps({"mps", "a mission file: its settings and one line per section record", &CheckMps});

} // namespace
} // namespace kvcheck
