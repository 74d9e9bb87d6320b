/*
 * Serializes a Mission into the bytes of a mission file, and builds sample missions and
 * deliberately broken copies of them. The writer puts down the header and the chain of tables with
 * zeros for offsets, then the records and data blocks, and patches each offset when its target's
 * position is known. On the way it notes the positions of named fields, and the corruptions use
 * those names to find what to overwrite. The fixtures grow from one another: a bare career
 * mission, a drivable one on top of it, and richer ones on top of that.
 */
#include "mps/MpsWriter.h"
#include "van/VanWriter.h"

#include <cstring>
#include <functional>
#include <stdexcept>

#include "gps/GpsWriter.h"
#include "pdl/PdlWriter.h"
#include "prop/PropWriter.h"
#include "props/PropsWriter.h"
#include "skin/SkinWriter.h"
#include "tsc/TscWriter.h"

namespace mps {

namespace {

// A growing byte buffer that stores numbers lowest byte first, with a map from names to positions.
// Positions count from the start of the file, so they can serve as file offsets directly.
class Out {
public:
    Bytes b;
    std::map<std::string, size_t> at;

    size_t Pos() const { return b.size(); }
    // Names the place where the next byte will go, so it must be called just before the field is
    // written. Using a name again moves it to the new place.
    void Label(const std::string& name) { at[name] = b.size(); }
    void U8(uint8_t v) { b.push_back(v); }
    void U16(uint16_t v) { U8(v & 0xFF), U8(v >> 8); }
    void U32(uint32_t v) {
        for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
    void I32(int32_t v) { U32(static_cast<uint32_t>(v)); }
    void F32(float f) {
        // The float's bits are copied unchanged into an integer and then written lowest byte
        // first: 1.0f becomes 00 00 80 3F.
        uint32_t v;
        std::memcpy(&v, &f, 4);
        U32(v);
    }
    void Raw(const Bytes& v) { b.insert(b.end(), v.begin(), v.end()); }
    // Adds zeros up to the next multiple of `a` from the start of the file, and nothing when
    // already on one: position 18 with 16 goes to 32.
    void Align(size_t a) {
        while (b.size() % a) b.push_back(0);
    }
    // Overwrites four bytes that have been written already; it does not grow the buffer, so the
    // placeholder word has to be there first.
    void Patch(size_t pos, uint32_t v) {
        for (int i = 0; i < 4; ++i) b[pos + i] = static_cast<uint8_t>(v >> (8 * i));
    }
};

// A geometry actor's data record and fragments after its object record at `record`, then its
// blocks. The collision offset counts from the data record; the others from 16 bytes past it.
void WriteGeometryActor(Out& o, const GeometryActor& g, const std::string& p, size_t record) {
    // The object record is 16 bytes and the data record 32, so `base` falls in the middle of the
    // data record, not at its end. With the record at 0x200, data is 0x210 and base 0x220.
    const size_t data = record + 16, base = data + 16;
    o.I32(g.flags);
    o.Label(p + ".clean");
    o.U32(0);
    o.Label(p + ".collision");
    o.U32(0);
    o.U32(0); // shadow_model
    o.Label(p + ".damaged");
    o.U32(0);
    // The fragment count ends the data record, followed by two zero words that bring it to 32
    // bytes.
    o.I32(static_cast<int32_t>(g.fragments.size())), o.I32(0), o.I32(0);
    // All fragment records come first, 80 bytes each (a 64-byte matrix and four words), so that
    // they form an unbroken array; their blocks follow after.
    for (size_t f = 0; f < g.fragments.size(); ++f) {
        const std::string q = p + ".fragment" + std::to_string(f);
        for (float x : g.fragments[f].matrix) o.F32(x);
        o.Label(q + ".geometry");
        o.U32(0);
        o.Label(q + ".collision");
        o.U32(0);
        o.U32(0), o.U32(0); // shadow_model, pad
    }
    // An empty block writes nothing and leaves its offset at zero. Otherwise the offset is the
    // distance from `from`: a block at 0x300 counted from 0x220 is stored as 0xE0. The extra
    // "Block" label marks the contents, while the plain label marks the offset word.
    auto place = [&](const Bytes& b, const std::string& label, size_t from) {
        if (b.empty()) return;
        o.Align(16);
        o.Label(label + "Block");
        o.Patch(o.at[label], static_cast<uint32_t>(o.Pos() - from));
        o.Raw(b);
    };
    place(g.clean, p + ".clean", base);
    place(g.collision, p + ".collision", data);
    place(g.damaged, p + ".damaged", base);
    for (size_t f = 0; f < g.fragments.size(); ++f) {
        const std::string q = p + ".fragment" + std::to_string(f);
        place(g.fragments[f].geometry, q + ".geometry", base);
        place(g.fragments[f].collision, q + ".collision", base);
    }
}

// A copy filled with zeros to a multiple of four: 5 bytes become 8, and 8 stay 8.
Bytes Padded(const Bytes& v) {
    Bytes r = v;
    while (r.size() % 4) r.push_back(0);
    return r;
}

} // namespace

// An unturned matrix stored row by row, with the position in the last row, elements 12 to 14.
Matrix Placed(float x, float y, float z) { return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, z, 1}; }

// The data of a stream played from disc: the count, the name and a closing zero byte. "chase.rec"
// takes 4 + 9 + 1 = 14 bytes.
Bytes DiscRecording(int32_t count, const std::string& name) {
    props::ByteWriter w;
    w.I32(count).Raw(name.data(), name.size()).U8(0);
    return w.bytes();
}

// The length in front counts the recording alone, not its own four bytes: a 4-byte recording is
// stored as 8 bytes with the length 4.
Bytes InlineRecording(const Bytes& crdp) {
    props::ByteWriter w;
    w.U32(static_cast<uint32_t>(crdp.size())).Raw(crdp.data(), crdp.size());
    return w.bytes();
}

// The order of the writes is the file's layout, so a field added or moved here shifts what comes
// after it. Labels must stay next to their fields, since Corrupt finds its targets through them.
Written WriteLabelled(const Mission& m) {
    Out o;
    // 1. Header; the block offsets are patched once their blocks are placed.
    o.Raw({'M', 'P', 'S', 0});
    o.Label("version");
    o.U32(21);
    o.Label("header.uiTSD");
    o.U32(0);
    o.Label("header.uiSkins");
    o.U32(0);
    o.Label("header.uiProps");
    o.U32(0);
    o.Label("header.uiStringTable");
    o.U32(0);
    // A last zero word makes the header 28 bytes: the four-byte mark, the version, four block
    // offsets and this one.
    o.U32(0);
    // 2. Settings, then 3. info, each its stored size long.
    o.Label("settings.iSize");
    o.I32(m.settingsSize);
    // Taken after the size word, so the stored settings size does not count that word.
    const size_t settings = o.Pos();
    const Settings& s = m.settings;
    o.I32(s.type), o.I32(s.subType), o.I32(s.level), o.U32(s.timeLimit), o.F32(s.drawDistance), o.I32(s.missionId);
    o.F32(s.lodDistance), o.U16(static_cast<uint16_t>(s.shadowDistance)), o.U16(static_cast<uint16_t>(s.pedestrianDistance));
    // Forces the record to its stored size: a size over the 32 bytes just written is filled with
    // zeros, a smaller one cuts fields off. What follows then starts where a reader that trusts
    // the size will look.
    o.b.resize(static_cast<size_t>(static_cast<int64_t>(settings) + m.settingsSize), 0);
    // Taken before the size word, unlike the settings, so the info size includes its own four
    // bytes.
    const size_t info = o.Pos();
    o.Label("info.iSize");
    o.I32(m.infoSize), o.I32(m.nPhysicsVolumes), o.I32(0), o.I32(0);
    o.b.resize(static_cast<size_t>(static_cast<int64_t>(info) + m.infoSize), 0);
    // 4. The chain. 1: sound bank requests.
    for (size_t i = 0; i < 4; ++i) {
        // Four pairs are written whatever the mission holds, with -1, -1 in the unused ones. A
        // bank beyond the fourth would not be written.
        if (i < m.soundBanks.size())
            o.I32(m.soundBanks[i].first), o.I32(m.soundBanks[i].second);
        else
            o.I32(-1), o.I32(-1);
    }
    // 2: score blocks.
    o.Label("score.count");
    o.I32(static_cast<int32_t>(m.scorePercents.size()));
    o.U32(0), o.U32(0), o.U32(0);
    // Each score block is 16 bytes: the percentage and three zero words.
    for (int32_t p : m.scorePercents) o.I32(p), o.I32(0), o.I32(0), o.I32(0);
    // 3: input streams.
    o.Label("streams.count");
    o.I32(static_cast<int32_t>(m.streams.size()));
    // Remembers where each stream's data offset sits, since the data itself is written much later,
    // after the records.
    std::vector<size_t> streamData;
    for (size_t i = 0; i < m.streams.size(); ++i) {
        const Stream& st = m.streams[i];
        o.Label("stream" + std::to_string(i) + ".iActorID");
        o.I32(st.actorId), o.I32(st.type), o.U32(0);
        o.Label("stream" + std::to_string(i) + ".data");
        streamData.push_back(o.Pos());
        // The first zero is that data offset; the two keys and two zero words complete a 32-byte
        // stream record.
        o.I32(0), o.U32(st.key[0]), o.U32(st.key[1]), o.U32(0), o.U32(0);
    }
    // 4: non-player cars.
    o.Label("npc.count");
    o.I32(static_cast<int32_t>(m.npcs.size()));
    for (size_t i = 0; i < m.npcs.size(); ++i) {
        o.Label("npc" + std::to_string(i) + ".type");
        o.I32(m.npcs[i].vehicleType);
    }
    // The types of all cars come first and then their offsets, as two separate arrays, which is
    // why this needs a second loop.
    const size_t npcOffsets = o.Pos();
    for (size_t i = 0; i < m.npcs.size(); ++i) o.U32(0);
    // 5 to 7: offsets, then unused words or handle slots.
    auto table = [&](const std::string& name, size_t n) {
        o.Label(name + ".count");
        o.I32(static_cast<int32_t>(n));
        o.Label(name + ".offset0");
        const size_t first = o.Pos();
        // Two words per record: the first n are the offsets, patched later, and the second n stay
        // zero. Three instances take six words, and the position returned is that of the first.
        for (size_t i = 0; i < 2 * n; ++i) o.U32(0);
        return first;
    };
    const size_t objOffsets = table("objects", m.objects.size());
    const size_t instOffsets = table("instances", m.instances.size());
    const size_t nodeOffsets = table("nodes", m.nodes.size());
    // 8, 9: sets and clips.
    o.Label("sets.count");
    o.I32(static_cast<int32_t>(m.sets.size()));
    const size_t setOffsets = o.Pos();
    for (size_t i = 0; i < m.sets.size(); ++i) o.U32(0);
    o.Label("clips.count");
    o.I32(static_cast<int32_t>(m.clips.size()));
    const size_t clipOffsets = o.Pos();
    for (size_t i = 0; i < m.clips.size(); ++i) o.U32(0);
    // 10, 11: trailer slots and vehicle tables.
    o.Label("trailer");
    const size_t trailerWord = o.Pos();
    o.U32(0);
    o.Label("vehicles.player");
    const size_t vehicleWords = o.Pos();
    // Two offsets side by side, the player table and then the non-player one. The loop that writes
    // the tables relies on that order.
    o.U32(0), o.U32(0);
    auto strings = [&] {
        // Without strings the header's offset stays zero. This is called at one of two places,
        // before the records or after the stream data, as stringsFirst says.
        if (m.strings.empty()) return;
        o.Align(4);
        o.Patch(o.at["header.uiStringTable"], static_cast<uint32_t>(o.Pos()));
        o.Raw(props::WriteStringTable(m.strings));
    };
    if (m.stringsFirst) strings();

    // The records.
    for (int k = 0; k < 2; ++k) {
        const std::vector<int32_t>& ids = k == 0 ? m.playerVehicles : m.npcVehicles;
        // Patched even for an empty list, which is stored as a table with count 0, so both offsets
        // point at something.
        o.Patch(vehicleWords + 4 * k, static_cast<uint32_t>(o.Pos()));
        o.I32(static_cast<int32_t>(ids.size()));
        for (int32_t id : ids) o.I32(id);
    }
    for (size_t i = 0; i < m.objects.size(); ++i) {
        const ActorObject& obj = m.objects[i];
        const std::string p = "object" + std::to_string(i);
        // Objects start on multiples of 16, which places the inline geometry below, 32 bytes
        // further on, on one as well.
        o.Align(16);
        const size_t record = o.Pos();
        o.Patch(objOffsets + 4 * i, static_cast<uint32_t>(record));
        o.I32(obj.type), o.U32(0), o.U32(0), o.U32(0);
        // One form is written per object: the described geometry wins, then ready-made inline
        // geometry, and raw data is used when neither is set.
        if (obj.geometry) {
            WriteGeometryActor(o, *obj.geometry, p, record);
        } else if (!obj.inlineGeometry.empty()) {
            // Sixteen zero bytes stand between the object record and its inline block.
            o.Raw(Bytes(16, 0));
            o.Label(p + ".inlineBlock");
            o.Raw(obj.inlineGeometry);
        } else {
            o.Raw(obj.data);
        }
    }
    o.Align(4);
    for (size_t i = 0; i < m.instances.size(); ++i) {
        const Instance& in = m.instances[i];
        const std::string p = "instance" + std::to_string(i);
        o.Patch(instOffsets + 4 * i, static_cast<uint32_t>(o.Pos()));
        // The matrix takes 64 bytes and the fields after it 28, so the creation size sits 92 bytes
        // into the record and the creation data at 96.
        for (float f : in.matrix) o.F32(f);
        o.U8(in.classId), o.U8(0), o.U16(static_cast<uint16_t>(in.stringId)), o.U32(in.flags);
        o.U32(in.key[0]), o.U32(in.key[1]), o.U32(0), o.U32(0), o.U32(0);
        // The size written next is that of the bytes really stored, padding included. With
        // padCreation off, a length that is no multiple of four is kept exactly as given.
        const Bytes creation = in.padCreation ? Padded(in.creation) : in.creation;
        o.Label(p + ".iSize");
        o.I32(static_cast<int32_t>(creation.size()));
        o.Raw(creation);
        o.Label(p + ".properties");
        o.Raw(in.properties);
        // Unpadded creation data or properties may end anywhere, so the next record's start is
        // brought back to a multiple of four.
        o.Align(4);
    }
    for (size_t i = 0; i < m.nodes.size(); ++i) {
        const Node& n = m.nodes[i];
        const std::string p = "node" + std::to_string(i);
        o.Patch(nodeOffsets + 4 * i, static_cast<uint32_t>(o.Pos()));
        o.U8(n.classId), o.U8(0), o.U16(static_cast<uint16_t>(n.nameId)), o.U32(n.flags);
        // The wire count is followed by the wires, 8 bytes each: the type, three zero bytes and
        // the target node's index.
        o.U32(n.key[0]), o.U32(n.key[1]), o.U32(static_cast<uint32_t>(n.wires.size()));
        for (size_t w = 0; w < n.wires.size(); ++w) {
            o.U8(n.wires[w].type), o.U8(0), o.U8(0), o.U8(0);
            o.Label(p + ".wire" + std::to_string(w) + ".node");
            o.U32(n.wires[w].node);
        }
        // Nodes have no switch for this: their creation data and properties are both padded, so
        // the next node starts aligned without an Align call.
        const Bytes creation = Padded(n.creation);
        o.U32(static_cast<uint32_t>(creation.size()));
        o.Raw(creation);
        o.Label(p + ".properties");
        o.Raw(Padded(n.properties));
    }
    for (size_t i = 0; i < m.sets.size(); ++i) {
        o.Patch(setOffsets + 4 * i, static_cast<uint32_t>(o.Pos()));
        o.I32(static_cast<int32_t>(m.sets[i].size()));
        for (size_t k = 0; k < m.sets[i].size(); ++k) {
            // An empty set gets no label, so there is no member field for a corruption to hit by
            // mistake.
            if (k == 0) o.Label("set" + std::to_string(i) + ".member0");
            o.I32(m.sets[i][k]);
        }
    }
    for (size_t i = 0; i < m.clips.size(); ++i) {
        const Clip& c = m.clips[i];
        o.Patch(clipOffsets + 4 * i, static_cast<uint32_t>(o.Pos()));
        o.I32(c.id), o.I32(static_cast<int32_t>(c.actors.size())), o.I32(static_cast<int32_t>(c.nodes.size()));
        // The label is set even when the clip has no actors; it then names the same place as the
        // node label, so code that uses it must check the list first.
        o.Label("clip" + std::to_string(i) + ".actor0");
        for (int32_t a : c.actors) o.I32(a);
        o.Label("clip" + std::to_string(i) + ".node0");
        for (int32_t n : c.nodes) o.I32(n);
    }
    if (m.trailer) {
        o.Patch(trailerWord, static_cast<uint32_t>(o.Pos()));
        o.I32(static_cast<int32_t>(m.trailer->slots.size())), o.I32(static_cast<int32_t>(m.trailer->clipIds.size()));
        // Each slot is its number of clips and the index of its first one in the id list that
        // follows.
        for (auto [n, base] : m.trailer->slots) o.I32(n), o.I32(base);
        for (int32_t id : m.trailer->clipIds) o.I32(id);
    }
    for (size_t i = 0; i < m.streams.size(); ++i) {
        // A stream without data keeps the zero offset written in its record.
        if (m.streams[i].data.empty()) continue;
        o.Align(4);
        o.Patch(streamData[i], static_cast<uint32_t>(o.Pos()));
        o.Raw(m.streams[i].data);
    }
    if (!m.stringsFirst) strings();
    // Writes a block and patches its header offset, or leaves the offset zero when the block is
    // empty. A non-zero `placement` asks for a position with a given remainder modulo 128: from
    // position 256, a placement of 20 adds 20 zeros and the block starts at 276.
    auto block = [&](const Bytes& b, const char* label, size_t align, size_t placement = 0) {
        if (b.empty()) return;
        o.Align(align);
        while (placement && o.Pos() % 128 != placement % 128) o.U8(0);
        o.Patch(o.at[label], static_cast<uint32_t>(o.Pos()));
        o.Raw(b);
    };
    block(m.tsc, "header.uiTSD", 128);
    block(m.skins, "header.uiSkins", 16);
    if (m.propsPlacement)
        block(m.props, "header.uiProps", 4, m.propsPlacement);
    else
        block(m.props, "header.uiProps", 16);
    for (size_t i = 0; i < m.npcs.size(); ++i) {
        // A car without an image still has its type in the table, but its offset stays zero.
        if (m.npcs[i].image.empty()) continue;
        o.Align(16);
        o.Patch(npcOffsets + 4 * i, static_cast<uint32_t>(o.Pos()));
        // The vehicle file's version word and its body's part-tree offset.
        o.at["npc" + std::to_string(i) + ".version"] = o.Pos() + 4;
        o.at["npc" + std::to_string(i) + ".parts"] = o.Pos() + 16 + 56;
        o.Raw(m.npcs[i].image);
    }
    // Zeros at the end make the file's length a multiple of 16.
    o.Align(16);
    return {std::move(o.b), std::move(o.at)};
}

Bytes Write(const Mission& mission) { return WriteLabelled(mission).bytes; }

namespace {

struct Corruption {
    const char* name;
    const char* label; // the field patched (null: a special case)
    uint32_t value;
};

// Values far beyond any fixture's size stand for "past the end".
constexpr uint32_t kFar = 0x00F00000;

// The corruptions by name. A row with a label is carried out by the table alone. A row with a null
// label needs a branch for its name in Corrupt; without one, Corrupt would return true with the
// bytes unbroken. A label ending in "Block" names a block's contents, so its value lands on the
// block's first word instead of on an offset.
const Corruption kCorruptions[] = {
    {"truncated", nullptr, 0},
    {"header-only", nullptr, 0},
    {"version", "version", 20},
    {"settings-huge", "settings.iSize", 0x7FFFFFF0},
    {"info-before-file", "settings.iSize", 0xFFFFFF00}, // -256: the info record before the file
    {"chain-before-file", "info.iSize", 0xFFFFFC18},    // -1000
    {"chain-unaligned", "info.iSize", 18},
    {"score-count-negative", "score.count", 0xFFFFFFFF},
    {"score-count-huge", "score.count", 0x08000000},
    {"stream-count-huge", "streams.count", 0x04000000},
    {"npc-type-over-124", "npc0.type", 125},
    {"npc-image-version", "npc0.version", 4},
    {"npc-image-no-parts", "npc0.parts", 0},
    {"object-count-negative", "objects.count", 0x80000000},
    {"object-offset-past-end", "objects.offset0", kFar},
    {"instance-count-huge", "instances.count", 0x10000000},
    {"instance-offset-past-end", "instances.offset0", kFar},
    {"instance-size-past-end", "instance0.iSize", kFar},
    {"node-count-negative", "nodes.count", 0xFFFFFFFE},
    {"node-offset-past-end", "nodes.offset0", kFar},
    {"property-past-block", nullptr, 0},
    {"set-member", nullptr, 0},
    {"clip-member", nullptr, 0},
    {"stream-actor", nullptr, 0},
    {"disc-name-unterminated", nullptr, 0},
    {"inline-length", nullptr, 0},
    {"string-table-offset", "header.uiStringTable", kFar},
    {"string-text-over-relocated-word", nullptr, 0},
    {"trailer-offset", "trailer", kFar},
    {"vehicle-table-offset", "vehicles.player", kFar},
    {"block-over-record", nullptr, 0},
    {"blocks-same-start", nullptr, 0},
    {"strings-past-extent", nullptr, 0},
    {"textures-past-extent", nullptr, 0},
    {"skins-past-extent", nullptr, 0},
    {"prop-slot-past-table", nullptr, 0},
    {"geometry-offset-past-end", "object0.clean", kFar},
    {"geometry-without-textures", "header.uiTSD", 0},
    {"geometry-damaged", "object0.cleanBlock", kFar},
    {"inline-geometry-damaged", "object1.inlineBlock", kFar},
    {"collision-cut-short", nullptr, 0},
    {"collision-is-geometry", nullptr, 0},
    {"fragment-geometry-over-record", nullptr, 0},
};

// Gives 0 when the word would not fit in the file, the same value as an offset that was never set,
// so callers can test for both at once. The bytes are copied in the host's order, which matches
// the file on a little-endian machine.
uint32_t Word(const Bytes& b, size_t at) {
    uint32_t v = 0;
    if (at + 4 <= b.size()) std::memcpy(&v, b.data() + at, 4);
    return v;
}

// Has no range check: the caller must know that four bytes exist at `at`.
void PatchAt(Bytes& b, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

// Returns false when the mission has no such field, or when fewer than four bytes remain there.
// That is how a corruption reports that this mission cannot show it.
bool Put(Written& w, const std::string& label, uint32_t value) {
    auto it = w.at.find(label);
    if (it == w.at.end() || it->second + 4 > w.bytes.size()) return false;
    for (int i = 0; i < 4; ++i) w.bytes[it->second + i] = static_cast<uint8_t>(value >> (8 * i));
    return true;
}

} // namespace

// Built on the first call and kept, in the table's order, so the reference stays valid.
const std::vector<std::string>& CorruptionNames() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> v;
        for (const Corruption& c : kCorruptions) v.emplace_back(c.name);
        return v;
    }();
    return names;
}

// Writes the mission afresh and breaks the resulting bytes; `m` itself does not change. The result
// is false for an unknown name and for a mission that lacks what the corruption needs.
bool Corrupt(const Mission& m, const std::string& name, Bytes& out) {
    Written w = WriteLabelled(m);
    const Corruption* found = nullptr;
    for (const Corruption& c : kCorruptions)
        if (name == c.name) found = &c;
    if (!found) return false;
    bool ok = true;
    if (found->label) {
        ok = Put(w, found->label, found->value);
    } else if (name == "truncated") {
        w.bytes.resize(w.bytes.size() / 2);
    } else if (name == "header-only") {
        // The length of the header up to its last word, so nothing of the settings is left.
        w.bytes.resize(28);
    } else if (name == "property-past-block") {
        // The first record of instance 0's block claims more bytes than the file holds.
        auto it = w.at.find("instance0.properties");
        // The word to be overwritten is bytes 8 to 11 of the block, so the block must have at
        // least 12.
        ok = it != w.at.end() && m.instances[0].properties.size() >= 12;
        if (ok) {
            const size_t len = it->second + 8;
            for (int i = 0; i < 4; ++i) w.bytes[len + i] = static_cast<uint8_t>(kFar >> (8 * i));
        }
    } else if (name == "set-member") {
        // Indexes run from 0, so the number of instances is the first one that names nothing: with
        // 2 instances, the member becomes 2.
        ok = !m.sets.empty() && !m.sets[0].empty() && Put(w, "set0.member0", static_cast<uint32_t>(m.instances.size()));
    } else if (name == "clip-member") {
        ok = !m.clips.empty() && !m.clips[0].actors.empty() &&
             Put(w, "clip0.actor0", static_cast<uint32_t>(m.instances.size()));
    } else if (name == "stream-actor") {
        ok = false;
        // Stops at the first stream of type 1; without one, `ok` stays false.
        for (size_t i = 0; i < m.streams.size() && !ok; ++i)
            if (m.streams[i].type == 1)
                ok = Put(w, "stream" + std::to_string(i) + ".iActorID", static_cast<uint32_t>(m.instances.size()));
    } else if (name == "disc-name-unterminated") {
        // A disc stream's data moved to the file's last bytes, its name running to the end.
        ok = false;
        for (size_t i = 0; i < m.streams.size() && !ok; ++i)
            if (m.streams[i].type == 3) {
                // The old size is the position of the added bytes, so it must be read before the
                // insert. They are a zero count and four letters without a closing zero.
                const uint32_t at = static_cast<uint32_t>(w.bytes.size());
                w.bytes.insert(w.bytes.end(), {0, 0, 0, 0, 'a', 'b', 'c', 'd'});
                ok = Put(w, "stream" + std::to_string(i) + ".data", at);
            }
    } else if (name == "block-over-record") {
        // The string table is said to start on the player vehicle table {1, id 0}: one string whose
        // entry is the table itself, its text offset the table's own entry offset.
        ok = !m.strings.empty() && m.playerVehicles.size() == 1 && m.playerVehicles[0] == 0 &&
             Put(w, "header.uiStringTable", Word(w.bytes, w.at["vehicles.player"]));
    } else if (name == "string-text-over-relocated-word") {
        // With the string table before the records, string 0's first text is said to be object
        // 0's clean geometry word, which relocation rewrites.
        Mission first = m;
        // Written again in this order so that the object lies after the table, which keeps the
        // distance patched below positive.
        first.stringsFirst = true;
        w = WriteLabelled(first);
        const uint32_t table = Word(w.bytes, w.at["header.uiStringTable"]);
        ok = table != 0 && !m.strings.empty() && !m.strings[0].empty() && !m.objects.empty() && m.objects[0].type == 1;
        if (ok) {
            // The table's word at 4 leads to string 0's entry, counted from the table. The clean
            // geometry word is 20 bytes into the object: 16 of object record and 4 of flags. The
            // text offset in the entry also counts from the table, hence the subtraction.
            const uint32_t entry = table + Word(w.bytes, table + 4), clean = Word(w.bytes, w.at["objects.offset0"]) + 20;
            PatchAt(w.bytes, entry + 4, clean - table);
        }
    } else if (name == "prop-slot-past-table") {
        // The prop table's first slot names a record past the end of the file.
        const uint32_t table = Word(w.bytes, w.at["header.uiProps"]);
        // The first slot is the word at 16, so the table needs 20 bytes before it can be patched.
        ok = table != 0 && table + 20 <= w.bytes.size();
        if (ok) PatchAt(w.bytes, table + 16, static_cast<uint32_t>(w.bytes.size()));
    } else if (name == "blocks-same-start") {
        ok = !m.tsc.empty() && !m.skins.empty() && Put(w, "header.uiSkins", Word(w.bytes, w.at["header.uiTSD"]));
    } else if (name == "strings-past-extent") {
        // String 0's entry is said to lie in the texture set, which follows the table, on a word
        // that reads as an entry of no texts: the texture set is relocated in place, which could
        // change what the table reads there.
        const uint32_t table = Word(w.bytes, w.at["header.uiStringTable"]), next = Word(w.bytes, w.at["header.uiTSD"]);
        ok = false;
        // Walks the texture set a word at a time and stops at the first word whose lowest byte is
        // zero. If none is found before the file ends, the corruption fails.
        for (uint32_t at = next; table != 0 && next > table && at + 4 <= w.bytes.size() && !ok; at += 4)
            if (w.bytes[at] == 0) {
                PatchAt(w.bytes, table + 4, at - table);
                ok = true;
            }
    } else if (name == "textures-past-extent") {
        // The texture set's partitions are said to be those of the skin bank's own texture set,
        // which follows it: good partitions, but another block's.
        const uint32_t set = Word(w.bytes, w.at["header.uiTSD"]), bank = Word(w.bytes, w.at["header.uiSkins"]);
        // A missing skin bank reads as 0 and fails the comparison, so this one test covers both
        // its presence and its order.
        ok = set != 0 && bank > set;
        if (ok) {
            const uint32_t bankSet = bank + Word(w.bytes, bank + 4);
            // The word at 24 counts from the start of its own set, so it is converted to count
            // from the first one. With the sets at 1000 and 5000 and a stored 64, the new value is
            // 5000 + 64 - 1000 = 4064.
            PatchAt(w.bytes, set + 24, bankSet + Word(w.bytes, bankSet + 24) - set);
        }
    } else if (name == "skins-past-extent") {
        // The bank's first skin record is said to lie at the start of the prop table, which follows it.
        const uint32_t bank = Word(w.bytes, w.at["header.uiSkins"]), next = Word(w.bytes, w.at["header.uiProps"]);
        ok = bank != 0 && next > bank;
        if (ok) PatchAt(w.bytes, bank + 12, next - bank);
    } else if (name == "collision-cut-short") {
        // One primitive more than the block holds: the block would run into the damaged geometry
        // that follows it, though not past the file's end.
        auto it = w.at.find("object0.collisionBlock");
        ok = it != w.at.end();
        if (ok) PatchAt(w.bytes, it->second + 4, Word(w.bytes, it->second + 4) + 1);
    } else if (name == "collision-is-geometry") {
        // The collision offset (from the data record) names the clean geometry.
        auto block = w.at.find("object0.cleanBlock");
        // The offset word lies 8 bytes into the data record, so its position less 8 is the point
        // that collision offsets count from.
        ok = block != w.at.end() && Put(w, "object0.collision", static_cast<uint32_t>(block->second - (w.at["object0.collision"] - 8)));
    } else if (name == "fragment-geometry-over-record") {
        // Fragment 0's geometry is said to be instance 0's record.
        const uint32_t base = Word(w.bytes, w.at["objects.offset0"]) + 32, instance = Word(w.bytes, w.at["instances.offset0"]);
        // Adding 32 to the object's position gives the same base as in WriteGeometryActor.
        // Instances are written after objects, so the distance is positive.
        ok = !m.instances.empty() && instance > base && Put(w, "object0.fragment0.geometry", instance - base);
    } else if (name == "inline-length") {
        ok = false;
        for (size_t i = 0; i < m.streams.size() && !ok; ++i)
            if (m.streams[i].type == 4) {
                uint32_t at = 0;
                // Follows the stream's data offset to the recording, whose first word is the
                // length put there by InlineRecording, and overwrites that length.
                std::memcpy(&at, w.bytes.data() + w.at["stream" + std::to_string(i) + ".data"], 4);
                for (int k = 0; k < 4; ++k) w.bytes[at + k] = static_cast<uint8_t>(kFar >> (8 * k));
                ok = true;
            }
    }
    // `out` is touched only on success, so a caller keeps its old bytes after a false.
    if (ok) out = std::move(w.bytes);
    return ok;
}

namespace {

// Names used by the fixtures' properties: string i's sub-string 0.
enum : uint16_t { kCarModel = 0, kInputStream = 1, kTimeInterval = 2, kCarFlags = 3, kTitle = 4 };

// The order must match the enum above, since properties refer to these strings by index.
std::vector<std::vector<std::string>> FixtureStrings() {
    return {{"pCarModel"}, {"pInputStream"}, {"pTimeInterval"}, {"pCarFlags"}, {"Sample stunt", "jump the gap"}};
}

// A car instance at the origin. Its first property packs string kTitle with text index 0, which
// gives the word 4. `stream` is the index of the input stream that drives it, so the mission must
// list that stream.
Instance PlayerCar(uint32_t key, uint32_t key1 = 0x4B564D50, int32_t stream = 0) {
    Instance car;
    car.classId = 2;
    car.key = {key, key1};
    car.matrix = Placed(0.0f, 0.0f, 0.0f);
    car.properties = props::WritePropertyBlock({
        props::PropWords(8, kCarModel, {static_cast<int32_t>(0u << 16 | kTitle)}),
        props::PropInt(kInputStream, stream, 12),
        props::PropInt(kCarFlags, 0),
    });
    return car;
}

} // namespace

// Settings and strings with no instances, nodes or streams; the other fixtures start from it
// directly or through Drive.
Mission EmptyCareer() {
    Mission m;
    m.settings.type = 1;
    m.settings.level = 1;
    m.strings = FixtureStrings();
    return m;
}

// A car, its input stream and three nodes in a row: node 0 is wired to node 1, the timer, and that
// to node 2. Wires name nodes by index, so the order in m.nodes matters.
Mission Drive() {
    Mission m = EmptyCareer();
    m.settings.timeLimit = 60;
    m.instances.push_back(PlayerCar(1));
    // Carries the same key pair as the car, and sits at index 0, which PlayerCar uses by default.
    m.streams.push_back(Stream{-1, 0, {1, 0x4B564D50}, {}});
    m.playerVehicles = {0};
    Node start;
    start.classId = 2;
    start.key = {0x100, 0};
    start.wires = {{1, 1}};
    Node timer;
    timer.classId = 6;
    timer.key = {0x101, 0};
    timer.wires = {{1, 2}};
    timer.properties = props::WritePropertyBlock({props::PropFloat(kTimeInterval, 1.0f)});
    Node complete;
    complete.classId = 9;
    complete.key = {0x102, 0};
    m.nodes = {start, timer, complete};
    return m;
}

// Adds to Drive a path, streams of further types, a non-player car, an object, a set, a clip and a
// trailer slot, so that many of the corruptions find their target here.
Mission Everything() {
    Mission m = Drive();
    m.scorePercents = {50, 100};
    Instance path;
    path.classId = 4;
    path.key = {2, 0};
    // An AI path: version, nV = 4 (one segment), nW = 2, then vertices and waypoints.
    props::ByteWriter c;
    c.I32(1).I32(4).I32(2).I32(0);
    // Four points along x at 0, 10, 20 and 30. With the 16-byte head and two 8-byte waypoints the
    // creation data comes to 16 + 64 + 16 = 96 bytes.
    for (int v = 0; v < 4; ++v) c.F32(static_cast<float>(v) * 10.0f).F32(0).F32(0).F32(1);
    c.I32(0).F32(0.0f).I32(1).F32(5.0f);
    path.creation = c.bytes();
    m.instances.push_back(path);
    // Its actor is instance 1, the path appended just above.
    m.streams.push_back(Stream{1, 1, {3, 0}, {}});
    m.streams.push_back(Stream{-1, 3, {4, 0}, DiscRecording(0, "chase.rec")});
    m.streams.push_back(Stream{-1, 4, {5, 0}, InlineRecording({'C', 'R', 'D', 'P'})});
    m.npcs.push_back(NPCCar{5, van::Write(van::CanonicalCar())});
    m.npcVehicles = {5 | 128};
    ActorObject geometry;
    geometry.type = 1;
    // As long as a geometry data record with no fragments; being zero, it names no geometry or
    // collision.
    geometry.data = Bytes(32, 0);
    m.objects.push_back(geometry);
    m.sets = {{0, 1}};
    m.clips = {Clip{7, {0}, {1}}};
    m.trailer = Trailer{{{1, 0}}, {7}};
    return m;
}

// Two cars, each on its own stream, and one clip that holds both cars and node 0. The trailer's
// single slot takes one id from position 0 of the list, clip 1.
Mission TrailerFixture() {
    Mission m = EmptyCareer();
    m.settings.type = 6;
    m.streams = {Stream{-1, 0, {1, 1}, {}}, Stream{-1, 2, {1, 2}, {}}};
    Instance car = PlayerCar(1, 1, 0);
    car.matrix = Placed(11, 0, 16);
    Instance car2 = PlayerCar(1, 2, 1);
    car2.matrix = Placed(20, 0, 30);
    Instance volume;
    volume.classId = 3;
    volume.key = {1, 3};
    m.instances = {car, car2, volume};
    m.playerVehicles = {0};
    Node start;
    start.classId = 2;
    start.key = {256, 1};
    Node complete;
    complete.classId = 9;
    complete.key = {3, 3};
    m.nodes = {start, complete};
    m.clips = {Clip{1, {0, 1}, {0}}};
    m.trailer = Trailer{{{1, 0}}, {1}};
    return m;
}

// Drive with a texture set, a skin bank and a prop table, written by their own writers. The prop
// table's middle slot is left empty. A failure in a writer is thrown with its message.
Mission WithBlocks() {
    Mission m = Drive();
    std::string error;
    if (!tsc::WriteTsc(skin::FlatMaterials({0x800000C0u, 0x8000C000u}, 2), m.tsc, error))
        throw std::runtime_error("the mission's texture set: " + error);
    skin::BankDesc bank;
    bank.skins = {skin::Arm(40.0f, 8.0f), skin::Arm(25.0f, 6.0f)};
    bank.textures = skin::FlatMaterials({0x80C00000u}, 2);
    bank.entries = {{5, 0, 0}, {7, 1, 1}, {9, 0, 0}};
    if (!skin::WriteSkinBank(bank, m.skins, error)) throw std::runtime_error("the mission's skin bank: " + error);
    kvprop::TableDesc props;
    props.props = {kvprop::Crate(), std::nullopt, kvprop::Fence()};
    if (!kvprop::WritePropTable(props, m.props, error)) throw std::runtime_error("the mission's prop table: " + error);
    return m;
}

// Drive with two objects. Object 0 is a geometry actor with clean, damaged and collision blocks
// and two fragments; object 1 is a ramp stored inline. The geometry corruptions name objects 0 and
// 1, so their order here matters.
Mission Scenery() {
    Mission m = Drive();
    std::string error;
    if (!tsc::WriteTsc(skin::FlatMaterials({0x800000C0u, 0x8000C000u}, 2), m.tsc, error))
        throw std::runtime_error("the mission's texture set: " + error);
    auto geometry = [](uint32_t material, std::vector<gps::Triangle> triangles) {
        gps::ModelDesc model;
        model.buffers.push_back({material, std::move(triangles)});
        return gps::WriteGeometry({model});
    };
    GeometryActor g;
    g.clean = geometry(1, gps::Box(2, 1, 4));
    g.collision = kvpdl::Write({kvpdl::Model{{kvpdl::Box(2, 1, 4, 7)}, {}}});
    g.damaged = geometry(5, gps::Box(2, 0.5f, 4));
    // The second fragment on the next line has no collision, so that offset stays zero.
    g.fragments = {Fragment{Placed(1, 0, 0), geometry(0, gps::Box(1, 1, 1)), kvpdl::Write({kvpdl::Model{{kvpdl::Box(1, 1, 1, 3)}, {}}})},
                   Fragment{Placed(-1, 0, 0), geometry(1, gps::Box(1, 1, 1)), {}}};
    ActorObject actor;
    actor.type = 1;
    actor.geometry = g;
    ActorObject ramp;
    ramp.type = 2;
    ramp.inlineGeometry = geometry(0, gps::Ramp(2, 1, 4));
    m.objects = {actor, ramp};
    return m;
}

} // namespace mps
