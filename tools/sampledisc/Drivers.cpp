// The sample disc's car occupants: the driver and passenger motion databases ("Motions\\Driver.db",
// 43 motions, "Motions\\Pass.db", 8) and a skin bank for every driver skin D01-D47 and passenger
// skin P01-P04. The figure is a seated person of four joints (torso, two arms, head) in figure
// units (about 91 to the metre at the game's 0.011 scale); the shirt's colour tells the skins
// apart. The driving motions swing the arms with the steering, the leans tip the torso forwards
// or sideways, the look-back turns head and shoulders, the bale-out stands the figure up.
#include <cmath>
#include <cstdio>

#include "Contributor.h"
#include "mdb/MdbWriter.h"
#include "skin/SkinWriter.h"

namespace {

enum Joint : uint8_t { kTorso = 0, kLeftArm = 1, kRightArm = 2, kHead = 3 };
constexpr uint32_t kJoints = 4;

// Where each joint sits in the seated pose (figure units, y up, z forwards).
constexpr float kShoulderY = 42.0f, kShoulderX = 17.0f, kNeckY = 50.0f;

struct Quat {
    float x = 0, y = 0, z = 0, w = 1;
};
Quat Axis(float ax, float ay, float az, float angle)
{
    const float s = std::sin(angle / 2);
    return {ax * s, ay * s, az * s, std::cos(angle / 2)};
}
Quat Mul(const Quat& a, const Quat& b)
{
    return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
            a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}
std::array<float, 3> Rotate(const Quat& q, std::array<float, 3> v)
{
    const Quat p{v[0], v[1], v[2], 0};
    const Quat c{-q.x, -q.y, -q.z, q.w};
    const Quat r = Mul(Mul(q, p), c);
    return {r.x, r.y, r.z};
}

// One seated pose: the torso turned by `torso` about the hips, arms reaching forwards (raised by
// `armLift` radians, one up and one down by `steer` units), the head turned by `headYaw`.
struct Pose {
    Quat torso;
    float steer = 0, armLift = 0.5f, headYaw = 0, rise = 0;
};

std::vector<mdb::Key> Keys(const Pose& p)
{
    std::vector<mdb::Key> k(kJoints);
    auto key = [](const Quat& q, std::array<float, 3> t) {
        mdb::Key out;
        out.translation = t;
        out.rotation = {q.x, q.y, q.z, q.w};
        return out;
    };
    k[kTorso] = key(p.torso, {0, p.rise, 0});
    const Quat arms = Mul(p.torso, Axis(1, 0, 0, -p.armLift));
    std::array<float, 3> l = Rotate(p.torso, {-kShoulderX, kShoulderY + p.steer, 0});
    std::array<float, 3> r = Rotate(p.torso, {kShoulderX, kShoulderY - p.steer, 0});
    l[1] += p.rise;
    r[1] += p.rise;
    k[kLeftArm] = key(arms, l);
    k[kRightArm] = key(arms, r);
    std::array<float, 3> h = Rotate(p.torso, {0, kNeckY, 0});
    h[1] += p.rise;
    k[kHead] = key(Mul(p.torso, Axis(0, 1, 0, p.headYaw)), h);
    return k;
}

// A motion of `frames` frames, frame f posed by pose(f / (frames - 1)).
template <class F> mdb::Motion Motion(uint32_t frames, F pose)
{
    mdb::Motion m;
    m.frames = frames;
    m.bones = kJoints;
    m.distances.assign(frames, 0.0f);
    for (uint32_t f = 0; f < frames; ++f) {
        const float t = frames > 1 ? float(f) / float(frames - 1) : 0.0f;
        for (const mdb::Key& k : Keys(pose(t)))
            m.keys.push_back(k);
    }
    return m;
}

// The driving motion: phase 0 is full lock to the right (the wheel angle's positive side), 1 to
// the left; the torso rolls a little into the turn.
mdb::Motion Drive()
{
    return Motion(17, [](float t) {
        Pose p;
        const float s = t * 2 - 1;
        p.steer = s * 9.0f;
        p.torso = Axis(0, 0, 1, s * 0.12f);
        return p;
    });
}
mdb::Motion Still(Pose p, uint32_t frames = 9)
{
    return Motion(frames, [p](float) { return p; });
}
mdb::Motion LeanForward() { Pose p; p.torso = Axis(1, 0, 0, 0.55f); p.headYaw = 0; return Still(p); }
mdb::Motion LeanSideways(float side) { Pose p; p.torso = Axis(0, 0, 1, side * 0.45f); return Still(p); }
mdb::Motion LookBack(float side) { Pose p; p.torso = Axis(0, 1, 0, side * 0.5f); p.headYaw = side * 1.2f; p.armLift = 0.2f; return Still(p); }
mdb::Motion Curl() { Pose p; p.torso = Axis(1, 0, 0, 0.9f); p.armLift = 1.4f; return Still(p, 12); }
mdb::Motion Bale()
{
    // Stands up out of the seat and turns to the door over 30 frames.
    return Motion(30, [](float t) {
        Pose p;
        p.rise = t * 40.0f;
        p.torso = Axis(0, 1, 0, t * 1.2f);
        p.armLift = 0.5f + t;
        return p;
    });
}

std::vector<mdb::Motion> DriverMotions()
{
    std::vector<mdb::Motion> m(43);
    // By the motion numbers of the driver database: drive, left, right, forwards, back, and the
    // specials.
    for (int i : {1, 10, 13, 25, 31, 38}) m[i] = Drive();
    for (int i : {2, 7, 14, 21, 33, 39}) m[i] = LeanSideways(1.0f);
    for (int i : {3, 8, 15, 22, 32, 40}) m[i] = LeanSideways(-1.0f);
    for (int i : {4, 9, 16, 23, 34, 41}) m[i] = LeanForward();
    for (int i : {5, 11, 19, 26, 35, 42}) m[i] = LookBack(1.0f);
    for (int i : {12, 27, 36}) m[i] = LookBack(-1.0f);
    for (int i : {0, 6, 17, 18, 24, 29}) m[i] = Curl();
    for (int i : {20, 28, 30, 37}) m[i] = Bale();
    return m;
}

std::vector<mdb::Motion> PassengerMotions()
{
    std::vector<mdb::Motion> m(8);
    Pose sitting;
    sitting.armLift = 0.1f;
    for (int i : {0, 4}) m[i] = Still(sitting);
    for (int i : {1, 5}) m[i] = LeanSideways(1.0f);
    for (int i : {2, 6}) m[i] = LeanSideways(-1.0f);
    for (int i : {3, 7}) m[i] = LeanForward();
    return m;
}

std::vector<gps::Triangle> Part(float w, float h, float d, std::array<float, 3> at, uint8_t joint, std::array<uint8_t, 3> rgb)
{
    std::vector<gps::Triangle> out = gps::Box(w, h, d);
    for (gps::Triangle& t : out)
        for (gps::Vertex& v : t.v) {
            v.x += at[0];
            v.y += at[1];
            v.z += at[2];
            v.joint = joint;
            v.r = rgb[0];
            v.g = rgb[1];
            v.b = rgb[2];
        }
    return out;
}

gps::ModelDesc Person(std::array<uint8_t, 3> shirt)
{
    const std::array<uint8_t, 3> skin{230, 170, 130};
    gps::BufferDesc b;
    auto add = [&b](std::vector<gps::Triangle> t) { b.triangles.insert(b.triangles.end(), t.begin(), t.end()); };
    add(Part(30, 46, 18, {0, 23, 0}, kTorso, shirt));
    add(Part(28, 14, 40, {0, 7, 16}, kTorso, {60, 70, 150})); // thighs along the seat
    add(Part(9, 9, 38, {0, 0, 19}, kLeftArm, shirt));         // arms reach forwards from the shoulder
    add(Part(9, 9, 38, {0, 0, 19}, kRightArm, shirt));
    add(Part(18, 22, 20, {0, 11, 0}, kHead, skin));
    gps::ModelDesc m;
    m.buffers.push_back(b);
    return m;
}

bool WriteBank(const kvdisc::DiscBuild& build, const std::string& name, std::array<uint8_t, 3> shirt)
{
    skin::BankDesc desc;
    desc.skins = {Person(shirt)};
    desc.textures = skin::FlatMaterials({0x80808080u}, 1);
    desc.entries = {{0, 0, 0}};
    std::vector<uint8_t> bytes;
    std::string error;
    if (!skin::WriteSkinBank(desc, bytes, error)) {
        std::fprintf(stderr, "Drivers: %s: %s\n", name.c_str(), error.c_str());
        return false;
    }
    return kvdisc::StageFile(build, name, bytes, "Drivers");
}

bool WriteDrivers(const kvdisc::DiscBuild& build)
{
    if (!kvdisc::StageFile(build, "Motions\\Driver.db", mdb::WriteMdb(DriverMotions()), "Drivers") ||
        !kvdisc::StageFile(build, "Motions\\Pass.db", mdb::WriteMdb(PassengerMotions()), "Drivers"))
        return false;
    char name[48];
    for (unsigned s = 1; s <= 47; ++s) {
        std::snprintf(name, sizeof name, "drv\\driver%u\\d%02u.db", s / 10, s);
        const std::array<uint8_t, 3> shirt{uint8_t(120 + (s * 53) % 135), uint8_t(40 + (s * 29) % 120), uint8_t(40 + (s * 71) % 100)};
        if (!WriteBank(build, name, shirt))
            return false;
    }
    for (unsigned p = 1; p <= 4; ++p) {
        std::snprintf(name, sizeof name, "drv\\pass0\\p%02u.db", p);
        if (!WriteBank(build, name, {uint8_t(60 + p * 30), 200, uint8_t(240 - p * 40)}))
            return false;
    }
    return true;
}

const kvdisc::Register kRegister("Drivers", 46, WriteDrivers);

} // namespace
