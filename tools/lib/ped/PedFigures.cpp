/*
 * Generates pedestrian animations and box-built bodies from a few proportions per skeleton. Each
 * motion is a function from a phase t to a Pose; Make samples it frame by frame, and Keys turns
 * each Pose into absolute joint transforms using the skeleton's Rig. PedFigure builds the matching
 * body from the same Rig, with every box placed relative to its joint's pivot, so the limb lengths
 * and pivots of both sides must change together. PedSkinBank picks a skeleton for each skin number
 * and collects the figures.
 */
#include "ped/PedFigures.h"

#include <cmath>

namespace ped {

namespace {

constexpr float kPi = 3.14159265f;

struct Quat {
    float x = 0, y = 0, z = 0, w = 1;
};
// The axis must have unit length, or the result is not a pure rotation. The half angle is what a
// quaternion stores.
Quat Axis(float ax, float ay, float az, float angle)
{
    const float s = std::sin(angle / 2);
    return {ax * s, ay * s, az * s, std::cos(angle / 2)};
}
// The right-hand factor acts first: in a * b a vector is turned by b and then by a.
Quat operator*(const Quat& a, const Quat& b)
{
    return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
            a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}
std::array<float, 3> Rotate(const Quat& q, std::array<float, 3> v)
{
    // Multiplies by q on the left and its conjugate on the right. The conjugate stands in for the
    // inverse, which holds for unit quaternions, as Axis makes them.
    const Quat r = q * Quat{v[0], v[1], v[2], 0} * Quat{-q.x, -q.y, -q.z, q.w};
    return {r.x, r.y, r.z};
}

// Where the joints sit in the standing pose (figure units).
struct Rig {
    // hipY counts from the ground, while shoulderY and neckY count up from the hips: the default
    // rig's shoulders stand at 85 + 55 = 140.
    float hipY, shoulderY, shoulderX, neckY, hipX, armLength, legLength;
    float frontZ = 0, backZ = 0, neckZ = 0; // the dog's legs and head sit along its body
};

Rig RigOf(Skeleton s)
{
    // The values follow the field order of Rig, with frontZ, backZ and neckZ last and 0 where left
    // out. In each row legLength equals hipY, so a leg hanging straight from the hip joint ends at
    // y = 0.
    switch (s) {
    case kFemale: return {80, 50, 16, 57, 8, 58, 80};
    case kChild: return {55, 36, 12, 41, 6, 40, 55};
    case kFat: return {80, 55, 26, 62, 13, 58, 80};
    case kBird: return {8, 6, 4, 9, 2, 16, 8, 0, 0, 5};
    case kDog: return {40, 2, 8, 10, 8, 40, 40, 22, -22, 30};
    default: return {85, 55, 19, 62, 9, 62, 85};
    }
}

// One pose: angles in radians. Swings turn a limb about the sideways axis (positive carries it
// backwards), raises lift arms or wings out to the side, spread opens the legs.
struct Pose {
    // rise is a distance in figure units, unlike the angles beside it. A positive pitch tips the
    // body towards +z, the way it faces, and a negative raise carries an arm inwards across the
    // body.
    float pitch = 0, roll = 0, yaw = 0, rise = 0;
    std::array<float, 2> armSwing{}, armRaise{}, legSwing{};
    float legSpread = 0, headYaw = 0, headPitch = 0;
};

std::vector<mdb::Key> Keys(const Rig& r, const Pose& p)
{
    auto key = [](const Quat& q, std::array<float, 3> t) {
        mdb::Key k;
        k.translation = t;
        k.rotation = {q.x, q.y, q.z, q.w};
        return k;
    };
    auto at = [](std::array<float, 3> a, std::array<float, 3> b) { return std::array<float, 3>{a[0] + b[0], a[1] + b[1], a[2] + b[2]}; };
    const Quat facing = Axis(0, 1, 0, p.yaw);
    const Quat body = facing * Axis(1, 0, 0, p.pitch) * Axis(0, 0, 1, p.roll);
    const std::array<float, 3> hip{0, r.hipY + p.rise, 0};
    std::vector<mdb::Key> k(kJoints);
    // Joint matrices are absolute, so no parent is applied later: each key must include the body's
    // turn and the hip position itself.
    k[0] = key(body, hip);
    for (int i = 0; i < 2; ++i) {
        const float side = i == 0 ? -1.0f : 1.0f;
        // The raise acts first, then the swing, then the body's own turn, so arms tip along with a
        // leaning body. The side factor mirrors the raise so that a positive value moves either
        // arm outwards.
        k[1 + i] = key(body * Axis(1, 0, 0, p.armSwing[i]) * Axis(0, 0, 1, side * p.armRaise[i]),
                       at(hip, Rotate(body, {side * r.shoulderX, r.shoulderY, r.frontZ})));
        // Legs take the facing and not the whole body rotation, so they hang upright under a
        // leaning body. Their pivots still follow the lean, which matters where backZ is not 0.
        k[4 + i] = key(facing * Axis(1, 0, 0, p.legSwing[i]) * Axis(0, 0, 1, side * p.legSpread),
                       at(hip, Rotate(body, {side * r.hipX, 0, r.backZ})));
    }
    k[3] = key(body * Axis(0, 1, 0, p.headYaw) * Axis(1, 0, 0, p.headPitch), at(hip, Rotate(body, {0, r.neckY, r.neckZ})));
    return k;
}

// A motion of `frames` frames, frame f posed by pose(f / frames) (loops come round smoothly),
// moving `distance` eightieths per update.
template <class F> mdb::Motion Make(Skeleton s, uint32_t frames, float distance, F pose)
{
    const Rig rig = RigOf(s);
    mdb::Motion m;
    m.frames = frames;
    m.bones = kJoints;
    m.distances.assign(frames, distance);
    // Keys are stored frame by frame, so joint j of frame f lies at f * kJoints + j. The phase
    // stops one step short of 1: with 20 frames the last is 0.95, and frame 0 follows it without a
    // repeated pose.
    for (uint32_t f = 0; f < frames; ++f)
        for (const mdb::Key& k : Keys(rig, pose(float(f) / float(frames))))
            m.keys.push_back(k);
    return m;
}

// Legs swinging by `legs`, arms against them by `arms`, the body leaning forwards by `lean` and
// bobbing by `bob`.
mdb::Motion Gait(Skeleton s, uint32_t frames, float distance, float legs, float arms, float lean, float bob)
{
    return Make(s, frames, distance, [=](float t) {
        Pose p;
        const float w = std::sin(2 * kPi * t);
        p.legSwing = {legs * w, -legs * w};
        // Each arm swings against the leg on its own side. For the dog, whose arms are its front
        // legs, this makes diagonal pairs move together.
        p.armSwing = {-arms * w, arms * w};
        p.pitch = lean;
        // The absolute value gives two bobs per cycle: the body is highest at t = 0 and 0.5, where
        // the legs pass each other, and lowest at 0.25 and 0.75, where they are widest apart.
        p.rise = bob * std::fabs(std::cos(2 * kPi * t));
        return p;
    });
}

mdb::Motion Jump(Skeleton s, float distance)
{
    return Make(s, 20, distance, [](float t) {
        Pose p;
        // Half a sine wave: the figure leaves the standing pose at t = 0, is 30 units up at frame
        // 10 of 20 and is nearly down again at the last frame.
        const float up = std::sin(kPi * t);
        p.rise = 30 * up;
        p.armRaise = {2.6f * up, 2.6f * up};
        p.legSwing = {-0.9f * up, -0.9f * up};
        p.pitch = 0.2f * up;
        return p;
    });
}

// Pressed flat against a wall behind it: arms spread back, head turned aside.
mdb::Motion Flat(Skeleton s)
{
    // The phase is ignored, so all ten frames hold the same pose.
    return Make(s, 10, 0.0f, [](float) {
        Pose p;
        p.pitch = -0.15f;
        p.armRaise = {1.3f, 1.3f};
        p.armSwing = {0.5f, 0.5f};
        p.headYaw = 0.9f;
        return p;
    });
}

// Flailing: arms thrown up and waving, legs apart, the body tipped back.
mdb::Motion Fall(Skeleton s, float distance)
{
    return Make(s, 16, distance, [](float t) {
        Pose p;
        const float w = std::sin(2 * kPi * t);
        p.armRaise = {2.4f + 0.4f * w, 2.4f - 0.4f * w};
        p.legSpread = 0.35f;
        p.legSwing = {0.3f * w, -0.3f * w};
        p.pitch = -0.35f;
        return p;
    });
}

enum class Idle { Stand, HandsOnHips, ArmsCrossed, LookAround, ScratchHead, Wave, CheckWatch, Belly };

mdb::Motion Standing(Skeleton s, Idle kind)
{
    // Looking around gets 40 frames where the others get 30, so its one head turn to each side
    // runs slower.
    return Make(s, kind == Idle::LookAround ? 40 : 30, 0.0f, [kind](float t) {
        Pose p;
        const float w = std::sin(2 * kPi * t);
        p.rise = 0.8f * w; // breathing
        switch (kind) {
        case Idle::Stand: p.armRaise = {0.08f, 0.08f}; break;
        case Idle::HandsOnHips: p.armRaise = {0.7f, 0.7f}; p.armSwing = {0.6f, 0.6f}; break;
        // Negative swings bring the arms forwards and negative raises fold them inwards over the
        // chest.
        case Idle::ArmsCrossed: p.armSwing = {-1.4f, -1.4f}; p.armRaise = {-0.6f, -0.6f}; break;
        case Idle::LookAround: p.headYaw = 0.9f * w; p.roll = 0.05f * w; break;
        case Idle::ScratchHead: p.armRaise = {0.1f, 2.7f + 0.15f * w}; p.armSwing = {0, -0.4f}; p.headPitch = 0.2f; break;
        case Idle::Wave: p.armRaise = {0.1f, 2.5f + 0.35f * w}; break;
        case Idle::CheckWatch: p.armSwing = {-1.45f, 0}; p.armRaise = {-0.3f, 0.05f}; p.headPitch = 0.45f; break;
        case Idle::Belly: p.armSwing = {-0.8f, -0.8f}; p.armRaise = {-0.25f, -0.25f}; p.pitch = -0.08f; break;
        }
        return p;
    });
}

mdb::Motion BirdFly()
{
    return Make(kBird, 8, 4.0f, [](float t) {
        Pose p;
        const float w = std::sin(2 * kPi * t);
        // Both wings get the same angle, between 0.7 and 2.5, so they beat together.
        p.armRaise = {1.6f + 0.9f * w, 1.6f + 0.9f * w};
        p.legSwing = {1.2f, 1.2f};
        p.pitch = 0.25f;
        return p;
    });
}

mdb::Motion BirdPeck()
{
    return Make(kBird, 24, 0.0f, [](float t) {
        Pose p;
        const float w = std::sin(kPi * t);
        // Squaring the sine makes the peck start and end gently: the pitch is 0 at t = 0, 0.7 at
        // the middle frame and back towards 0 at the end.
        p.pitch = 0.7f * w * w;
        p.armRaise = {0.1f, 0.1f};
        return p;
    });
}

mdb::Motion BirdTakeOff()
{
    return Make(kBird, 12, 2.0f, [](float t) {
        Pose p;
        // This climbs in a straight line and does not come round: the last frame is 5.5 units up,
        // and a repeat would drop back to 0.
        p.rise = 6 * t;
        p.armRaise = {2.3f - t, 2.3f - t};
        p.legSwing = {0.8f * t, 0.8f * t};
        return p;
    });
}

mdb::Motion DogLie()
{
    return Make(kDog, 10, 0.0f, [](float) {
        Pose p;
        // Lowers the hips from 40 to 12. The legs must swing nearly flat as well: at 1.4 radians
        // they reach about 6.8 units below their pivots, so they stay above the ground.
        p.rise = -28;
        p.armSwing = {-1.4f, -1.4f};
        p.legSwing = {-1.4f, -1.4f};
        p.headPitch = 0.2f;
        return p;
    });
}

mdb::Motion DogSit()
{
    return Make(kDog, 30, 0.0f, [](float t) {
        Pose p;
        // Tipping backwards lifts the front and drops the hind pivots by about 12 units. With the
        // rise of -10 those end near 17.6, and hind legs swung by 1.2 reach down about 14.5.
        p.pitch = -0.6f;
        p.rise = -10;
        p.legSwing = {-1.2f, -1.2f};
        p.headYaw = 0.3f * std::sin(2 * kPi * t);
        return p;
    });
}

} // namespace

int MotionSkeleton(uint32_t motion)
{
    // Must agree index by index with the skeletons passed in PedMotions; changing one table means
    // changing the other.
    static constexpr int8_t kOwner[kPedMotions] = {
        kBird, kBird, kBird, kChild, kChild, kChild, kChild, kChild, kDog, kDog, kDog, kDog, kFat, kFat, kFat, kFat, kFat,
        kFat, kFat, kFemale, kFemale, kFemale, kFemale, kFemale, kFemale, kFemale, kFemale, kMale, kMale, kMale, kMale,
        kMale, kMale, kMale, kMale, kMale, kMale, kMale, kMale};
    return motion < kPedMotions ? kOwner[motion] : -1;
}

std::vector<mdb::Motion> PedMotions()
{
    // The index is the motion's identity, so entries can be altered in place but not reordered.
    // Distances are per update: 6.4 at index 31 is 0.08 metres.
    std::vector<mdb::Motion> m(kPedMotions);
    m[0] = BirdFly();
    m[1] = BirdPeck();
    m[2] = BirdTakeOff();
    m[3] = Jump(kChild, 3.5f);
    m[4] = Flat(kChild);
    m[5] = Standing(kChild, Idle::Stand);
    m[6] = Gait(kChild, 14, 4.5f, 0.8f, 0.7f, 0.15f, 3.0f);
    m[7] = Gait(kChild, 22, 1.6f, 0.35f, 0.2f, 0.0f, 0.5f);
    m[8] = DogLie();
    m[9] = DogSit();
    m[10] = Gait(kDog, 12, 6.0f, 0.9f, 0.9f, 0.0f, 4.0f);
    m[11] = Gait(kDog, 20, 2.0f, 0.4f, 0.4f, 0.0f, 0.5f);
    m[12] = Jump(kFat, 4.0f);
    m[13] = Flat(kFat);
    m[14] = Standing(kFat, Idle::Belly);
    m[15] = Gait(kFat, 18, 5.0f, 0.6f, 0.5f, 0.2f, 3.0f);
    m[16] = Gait(kFat, 28, 2.0f, 0.35f, 0.2f, 0.0f, 1.0f);
    m[17] = Fall(kFat, 0.8f);
    m[18] = Standing(kFat, Idle::CheckWatch);
    m[19] = Jump(kFemale, 4.5f);
    m[20] = Flat(kFemale);
    m[21] = Standing(kFemale, Idle::Stand);
    m[22] = Gait(kFemale, 16, 6.0f, 0.75f, 0.6f, 0.25f, 3.0f);
    m[23] = Standing(kFemale, Idle::LookAround);
    m[24] = Gait(kFemale, 24, 2.2f, 0.4f, 0.3f, 0.0f, 1.0f);
    m[25] = Fall(kFemale, 0.8f);
    m[26] = Standing(kFemale, Idle::CheckWatch);
    m[27] = Jump(kMale, 4.8f);
    m[28] = Standing(kMale, Idle::HandsOnHips);
    m[29] = Flat(kMale);
    m[30] = Standing(kMale, Idle::Stand);
    m[31] = Gait(kMale, 16, 6.4f, 0.8f, 0.7f, 0.25f, 3.0f);
    m[32] = Standing(kMale, Idle::ArmsCrossed);
    m[33] = Standing(kMale, Idle::LookAround);
    m[34] = Gait(kMale, 24, 2.24f, 0.45f, 0.35f, 0.0f, 1.0f);
    m[35] = Fall(kMale, 0.8f);
    m[36] = Standing(kMale, Idle::ScratchHead);
    m[37] = Standing(kMale, Idle::Wave);
    m[38] = Standing(kMale, Idle::CheckWatch);
    return m;
}

int SkinSkeleton(int skin)
{
    // The values are Skeleton enumerators: skin 22 gives 5, the dog, and skin 32 gives 4, the
    // bird.
    static constexpr int8_t kSkeletons[49] = {0, 0, 0, 1, 1, 2, 0, 0, 0, 0, 0, 1, 1, 1, 2, 2, 0, 0, 0, 0, 1, 2, 5, 3, 0,
                                              0, 1, 0, 0, 0, 0, 0, 4, 3, 3, 3, 0, 1, 3, 2, 4, 0, 0, 0, 0, 0, 1, 1, 0};
    return skin >= 0 && skin < 49 ? kSkeletons[skin] : -1;
}

skin::BankDesc PedSkinBank(const std::vector<int>& skins)
{
    skin::BankDesc desc;
    desc.textures = skin::FlatMaterials({0x80FFFFFFu}, 1);
    for (int s : skins) {
        const int skeleton = SkinSkeleton(s);
        // Skipped skins leave no gap, and those past the 24th entry are dropped silently. A skin
        // listed twice takes two entries.
        if (skeleton < 0 || desc.entries.size() >= 24) continue;
        const auto u = static_cast<unsigned>(s);
        // Spreads the colours by skin number, the remainders keeping each channel within a byte.
        // Skin 5 gets 60 + 335 % 190 = 205, 50 + 205 % 170 = 85 and 40 + 485 % 200 = 125.
        const std::array<uint8_t, 3> clothes{uint8_t(60 + (u * 67) % 190), uint8_t(50 + (u * 41) % 170), uint8_t(40 + (u * 97) % 200)};
        // The entry records the index its figure is about to get, so it must be added before the
        // figure is.
        desc.entries.push_back({u, static_cast<uint32_t>(desc.skins.size()), 0});
        desc.skins.push_back(PedFigure(static_cast<Skeleton>(skeleton), clothes));
    }
    return desc;
}

gps::ModelDesc PedFigure(Skeleton s, std::array<uint8_t, 3> clothes)
{
    const Rig r = RigOf(s);
    const std::array<uint8_t, 3> skin{225, 175, 135}, trousers{50, 60, 110};
    // The bird keeps its own grey whatever clothes are passed.
    const std::array<uint8_t, 3> fur = s == kBird ? std::array<uint8_t, 3>{90, 90, 100} : clothes;
    gps::BufferDesc b;
    // Adds a box centred at the given point in the joint's own space, where the pivot is the
    // origin, and ties all its vertices to that one joint.
    auto part = [&b](float w, float h, float d, std::array<float, 3> at, uint8_t joint, std::array<uint8_t, 3> rgb) {
        for (gps::Triangle t : gps::Box(w, h, d)) {
            for (gps::Vertex& v : t.v) {
                v.x += at[0];
                v.y += at[1];
                v.z += at[2];
                v.joint = joint;
                v.r = rgb[0];
                v.g = rgb[1];
                v.b = rgb[2];
            }
            b.triangles.push_back(t);
        }
    };
    if (s == kDog) {
        part(18, 18, 60, {0, 2, 0}, 0, clothes);
        part(14, 14, 22, {0, 4, 8}, 3, clothes);
        // Front and hind legs share legLength; each hangs from its pivot, its centre half a length
        // down.
        for (uint8_t j : {1, 2, 4, 5}) part(6, r.legLength, 6, {0, -r.legLength / 2, 0}, j, clothes);
    } else if (s == kBird) {
        part(8, 7, 12, {0, 3, 0}, 0, fur);
        part(5, 5, 6, {0, 3, 2}, 3, fur);
        part(1.5f, 1.5f, 4, {0, 3, 6}, 3, {230, 180, 40}); // beak
        // Wings extend sideways from the shoulder pivot, unlike arms, which are built hanging
        // down.
        part(r.armLength, 1.5f, 8, {-r.armLength / 2, 0, 0}, 1, fur);
        part(r.armLength, 1.5f, 8, {r.armLength / 2, 0, 0}, 2, fur);
        for (uint8_t j : {4, 5}) part(1.5f, r.legLength, 1.5f, {0, -r.legLength / 2, 0}, j, {230, 180, 40});
    } else {
        // The trunk stops 3 units short of each shoulder pivot, so the arms, 8 wide, overlap it by
        // 1 unit and leave no gap. For the default rig the width is 2 * 19 - 6 = 32 and the depth
        // 17.6.
        const float width = 2 * r.shoulderX - 6, depth = s == kFat ? 30.0f : 0.55f * width;
        part(width, r.shoulderY, depth, {0, r.shoulderY / 2, 0}, 0, clothes);
        const float head = s == kChild ? 18.0f : 22.0f;
        part(head * 0.85f, head, head * 0.9f, {0, head / 2, 0}, 3, skin);
        for (uint8_t j : {1, 2}) part(8, r.armLength, 8, {0, -r.armLength / 2, 0}, j, clothes);
        for (uint8_t j : {4, 5}) part(s == kFat ? 15.0f : 11.0f, r.legLength, 12, {0, -r.legLength / 2, 0}, j, trousers);
    }
    gps::ModelDesc m;
    m.buffers.push_back(b);
    return m;
}

} // namespace ped
