/*
 * Builds trailer streams from the inside out: records go into segments, segments into a body, the
 * body into a snapshot, and snapshots into a trailer. Each layer is finished before the next wraps
 * it, because every header stores the byte length of what it encloses. The samples supply one
 * small valid description, and the corruptions start from that same sample and overwrite single
 * fields.
 */
#include "snap/SnapWriter.h"

#include <cstring>

#include "crdp/CrdpWriter.h"

namespace kvsnap {

namespace {

// Shifting out the low byte first makes the stored order little-endian whatever the host.
void Add32(Bytes& v, uint32_t x) {
    for (int k = 0; k < 4; ++k) v.push_back(static_cast<uint8_t>(x >> (8 * k)));
}
void AddFloat(Bytes& v, float f) {
    uint32_t b;
    std::memcpy(&b, &f, 4);
    Add32(v, b);
}
// Byte by byte: g++ 12 at -O3 warns falsely on inserting a range at the end of a new vector.
void AddTag(Bytes& v, const char* tag) {
    for (int k = 0; k < 4; ++k) v.push_back(static_cast<uint8_t>(tag[k]));
}
// Overwrites four bytes already present; at + 4 must not pass the end, as nothing grows here.
void Put32(Bytes& v, size_t at, uint32_t x) {
    for (int k = 0; k < 4; ++k) v[at + k] = static_cast<uint8_t>(x >> (8 * k));
}
void Append(Bytes& v, const Bytes& more) { v.insert(v.end(), more.begin(), more.end()); }

} // namespace

Bytes Segment(const char* tag, int32_t count, const Bytes& contents) {
    Bytes v;
    AddTag(v, tag);
    Add32(v, static_cast<uint32_t>(contents.size()));
    Add32(v, static_cast<uint32_t>(count));
    Add32(v, 0);
    Append(v, contents);
    return v;
}

Bytes ObjectRecord(bool node, std::array<uint32_t, 2> key, uint32_t flags, const Bytes& state) {
    Bytes v;
    AddTag(v, node ? "SNDE" : "SOBJ");
    // The length covers the flags and the state but neither the key nor the first eight bytes: a
    // 24-byte state stores 28, while the whole record takes 44.
    Add32(v, static_cast<uint32_t>(4 + state.size()));
    Add32(v, key[0]);
    Add32(v, key[1]);
    Add32(v, flags);
    Append(v, state);
    return v;
}

Bytes InputRecord(uint32_t type, std::array<uint32_t, 2> key, const Bytes& data) {
    Bytes v;
    Add32(v, type);
    // Unlike an object record's length, this one counts the data alone.
    Add32(v, static_cast<uint32_t>(data.size()));
    Add32(v, key[0]);
    Add32(v, key[1]);
    Append(v, data);
    return v;
}

Bytes AISnapshot(uint32_t startFrame, uint32_t state, float lastHandbrake, int32_t lastWaypoint) {
    Bytes v;
    Add32(v, startFrame);
    Add32(v, state);
    AddFloat(v, lastHandbrake);
    Add32(v, static_cast<uint32_t>(lastWaypoint));
    return v;
}

Bytes CarState(const CarCounts& counts) {
    Bytes v;
    Add32(v, 0); // water hits
    Add32(v, 0); // handle flags
    Add32(v, 0); // frame reference
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) AddFloat(v, r == c ? 1.0f : 0.0f);
    for (float f : {0.0f, 0.0f, 0.0f, 1.0f}) AddFloat(v, f);
    Add32(v, 0); // object flags
    // The offsets below are relative to this block, which starts 96 bytes into the state (12 + 64
    // + 16 + 4), so the driven wheels land at byte 100 of the result.
    Bytes fixed(268, 0);
    const auto put = [&fixed](size_t at, int32_t x) { std::memcpy(fixed.data() + at, &x, 4); };
    put(4, counts.drivenWheels);
    put(136, counts.wheels);
    put(260, counts.cosmetics);
    Append(v, fixed);
    return v;
}

// Seventeen 4-byte fields make the 68 bytes. Corrupt() has that size written into an offset, so a
// field added here must be counted there too.
Bytes MiscState(const MiscDesc& d) {
    Bytes v;
    for (uint32_t x : d.timer) Add32(v, x);
    Add32(v, d.chaseKey[0]);
    Add32(v, d.chaseKey[1]);
    for (float f : {d.drawDistance, d.pedestrianDistance, d.shadowDistance, d.lodScale}) AddFloat(v, f);
    Add32(v, d.zoneMask);
    Add32(v, d.gameFrame);
    Add32(v, d.currentFrame);
    Add32(v, d.reverbOn);
    Add32(v, d.reverbMode);
    AddFloat(v, d.reverbIntensity);
    return v;
}

Bytes Body(const SnapDesc& desc) {
    Bytes objects, inputs;
    for (const Bytes& o : desc.objects) Append(objects, o);
    for (const Bytes& i : desc.inputs) Append(inputs, i);
    // The order of the segments matters to Corrupt(), which finds MISC at the start of the body
    // and OBHD right behind it.
    Bytes v = Segment("MISC", 0, MiscState(desc.misc));
    Append(v, Segment("OBHD", static_cast<int32_t>(desc.objects.size()), objects));
    Append(v, Segment("INHD", static_cast<int32_t>(desc.inputs.size()), inputs));
    return v;
}

Bytes Snapshot(int32_t clipId, const Bytes& body, uint32_t version) {
    Bytes v;
    AddTag(v, "SNAP");
    Add32(v, version);
    Add32(v, static_cast<uint32_t>(body.size()));
    Add32(v, static_cast<uint32_t>(clipId));
    Append(v, body);
    return v;
}

Bytes Trailer(const std::vector<Bytes>& snapshots) {
    Bytes body;
    for (const Bytes& s : snapshots) Append(body, s);
    Bytes v;
    AddTag(v, "TRAL");
    Add32(v, 2);
    // The length leaves out this 16-byte header but includes the header of every snapshot.
    Add32(v, static_cast<uint32_t>(body.size()));
    Add32(v, static_cast<uint32_t>(snapshots.size()));
    Append(v, body);
    return v;
}

SnapDesc Sample() {
    SnapDesc d;
    d.clipId = 1;
    d.misc.gameFrame = 61;
    d.misc.currentFrame = 61;
    d.misc.timer = {0, 11, 0, 1500, 11};
    d.objects.push_back(ObjectRecord(false, {1, 1}, 0x8, Bytes(24, 0x11)));
    d.objects.push_back(ObjectRecord(false, {1, 2}, 0x0, Bytes(8, 0x22)));
    d.objects.push_back(ObjectRecord(true, {256, 1}, 0x1, Bytes(4, 0x01)));
    kvcrdp::Recording r;
    r.position = {11, 0, 16, 0};
    kvcrdp::Scan accelerate;
    accelerate.cross = 255;
    for (int i = 0; i < 50; ++i) r.frames.push_back(kvcrdp::Quantise(accelerate));
    d.inputs.push_back(InputRecord(4, {1, 1}, kvcrdp::Write(r)));
    d.inputs.push_back(InputRecord(2, {1, 2}, {}));
    return d;
}

SnapDesc SampleWithCar(const CarCounts& counts) {
    SnapDesc d = Sample();
    // Relies on Sample() putting the actor with key 1,1 first; the other records and the inputs
    // stay as they were.
    d.objects[0] = ObjectRecord(false, {1, 1}, 0x8, CarState(counts));
    return d;
}

const std::vector<std::string>& CorruptionNames() {
    // Every name here needs a branch in Corrupt(), which also lists the three snapshot-level names
    // in its last test.
    static const std::vector<std::string> names = {"ident", "version", "snap-version", "count-20",
                                                   "length-past-stream", "snap-length-past-stream",
                                                   "segment-past-body", "record-past-segment"};
    return names;
}

// Works in two stages: damage inside the snapshot is done before Trailer() wraps it, so the outer
// lengths still agree, and damage to the outer fields is done on the finished stream. An unknown
// name returns false but leaves the undamaged stream in out.
bool Corrupt(const std::string& name, Bytes& out) {
    const SnapDesc d = Sample();
    Bytes body = Body(d);
    Bytes snap = Snapshot(d.clipId, body);
    if (name == "snap-version") snap = Snapshot(d.clipId, body, 4);
    // MISC's contents start 16 bytes into the body, so a length equal to the whole body ends 16
    // bytes past it.
    if (name == "segment-past-body") Put32(snap, 16 + 4, static_cast<uint32_t>(body.size())); // MISC's length
    if (name == "record-past-segment") {
        // The first object record claims more than its segment holds.
        const size_t obhd = 16 + 16 + 68;
        // OBHD starts at 100 in the snapshot, which puts the first record's length field at 120.
        // The sample's three records take only 96 bytes together, far below 0x10000.
        Put32(snap, obhd + 16 + 4, 0x10000);
    }
    out = Trailer({snap});
    // Offsets here count from the start of the stream, so the snapshot's own fields lie 16 further
    // on. Its length is raised by a single byte, the smallest overrun, while the trailer's own
    // length overruns by the 16 bytes of its header.
    if (name == "ident") std::memcpy(out.data(), "TRAX", 4);
    else if (name == "version") Put32(out, 4, 3);
    else if (name == "count-20") Put32(out, 12, 20);
    else if (name == "length-past-stream") Put32(out, 8, static_cast<uint32_t>(out.size()));
    else if (name == "snap-length-past-stream") Put32(out, 16 + 8, static_cast<uint32_t>(body.size() + 1));
    else if (name != "snap-version" && name != "segment-past-body" && name != "record-past-segment") return false;
    return true;
}

} // namespace kvsnap
