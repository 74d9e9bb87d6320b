/*
 * Loads a motion database into one heap block, checks it and samples its key frames into skeleton
 * joints. asLoadMotion publishes the block through motiondb, and asGetMotion turns an index into a
 * pointer inside it, so motions become stale once asUnloadMotion runs. asApplyMotion and
 * asBlendMotion decode the two keys around a time, interpolate and rebuild each joint's matrix
 * through SetJoint. asTurnHead just stores an angle, so it has to come before the apply or blend
 * that should show it.
 */
#include "Animation/Motion.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "System/File.h"
#include "System/Heap/Heap.h"

s_ASMotionDatabaseHeader* motiondb = nullptr;

namespace {

constexpr float kDistanceUnit = 0.0125f; // distances are stored in eightieths
constexpr float kTranslationUnit = 0.03125f;

const float* Distances(const s_ASMotion* m) { return reinterpret_cast<const float*>(m + 1); }

const s_ASMotionKey* Keys(const s_ASMotion* m) {
    return reinterpret_cast<const s_ASMotionKey*>(Distances(m) + m->nKeyFrames);
}

// Keys are stored frame by frame with all bones of a frame together: with 2 bones, bone 1 of frame
// 3 is key 7. Neither index is checked here.
const s_ASMotionKey& Key(const s_ASMotion* m, unsigned bone, unsigned frame) { return Keys(m)[frame * m->nBones + bone]; }

MAv3 DecodeTranslation(const s_ASMotionKey& k) {
    return {k.translation[0] * kTranslationUnit, k.translation[1] * kTranslationUnit, k.translation[2] * kTranslationUnit};
}

MAq DecodeRotation(const s_ASMotionKey& k) {
    // The lowest bits of the first two words tell which component was left out. That one is put
    // back as 16383 and the others, shifted clear of their flag bit, are ratios to it, so
    // normalising restores the unit quaternion. Three zero words give (1, 0, 0, 0) in component
    // order, and the length can't be zero.
    unsigned omitted = (k.rotation[0] & 1u) + 2u * (k.rotation[1] & 1u);
    MAq q;
    int word = 0;
    for (unsigned c = 0; c < 4; ++c)
        q[c] = c == omitted ? 16383.0f : float(static_cast<s16>(k.rotation[word++]) >> 1);
    return q * (1.0f / std::sqrt(q.normSquared()));
}

// floor(x) mod n, never negative, for any finite or non-finite x (a non-finite time samples frame 0).
unsigned FrameIndex(double x, unsigned n) {
    if (!std::isfinite(x)) return 0;
    // fmod keeps the sign of its first argument, so negative times need n added: -0.5 with 10
    // frames floors to -1 and becomes frame 9.
    double r = std::fmod(std::floor(x), double(n));
    if (r < 0.0) r += n;
    unsigned k = static_cast<unsigned>(r);
    return k < n ? k : 0;
}

// The interpolation rule shared by key frames and blends.
MAq Interpolate(const MAq& q0, MAq q1, float u) {
    if (u < 0.00001f) return q0;
    if (u > 0.99999f) return q1;
    float dot = q0.dot(q1);
    // q and -q are the same rotation; flipping one makes the interpolation take the shorter arc.
    if (dot < 0.0f) {
        q1 = q1 * -1.0f;
        dot = -dot;
    }
    // Closer than about 18 degrees the sine gets small enough to make the division imprecise, so a
    // normalised straight blend is used instead.
    if (dot < 0.95f) {
        float theta = std::acos(dot);
        float s = std::sin(theta);
        return (q0 * std::sin((1.0f - u) * theta) + q1 * std::sin(u * theta)) * (1.0f / s);
    }
    return q0.lerp(q1, u).getNormal();
}

struct Pose {
    MAv3 translation;
    MAq rotation;
};

// Samples joint j of m at normalised time t.
Pose Sample(const s_ASMotion* m, float t, unsigned j) {
    unsigned frames = m->nKeyFrames;
    // With 11 frames, t = 0.25 gives 2.5 and mixes frames 2 and 3 equally, while t = 1 lands on
    // the last frame. Times past 1 blend from the last frame back to the first and wrap round.
    float f = t * float(frames - 1);
    if (!std::isfinite(f)) f = 0.0f;
    float whole = std::floor(f);
    unsigned k0 = FrameIndex(whole, frames);
    unsigned k1 = (k0 + 1) % frames;
    float u = f - whole;
    MAv3 t0 = DecodeTranslation(Key(m, j, k0));
    MAv3 t1 = DecodeTranslation(Key(m, j, k1));
    return {t0 + (t1 - t0) * u, Interpolate(DecodeRotation(Key(m, j, k0)), DecodeRotation(Key(m, j, k1)), u)};
}

void SetJoint(s_ASSkeleton* s, unsigned j, const Pose& p) {
    s_ASJoint& joint = s->joints[j];
    joint.current_translation = p.translation;
    joint.current_rotation = p.rotation;
    // The stored head angle goes to the head joint alone; every other joint gets zero.
    asMotionToTransform(joint.current_transform, p.translation, p.rotation, int(j) == AS_HEAD_JOINT ? s->angle_of_head : 0.0f);
}

u32 ReadU32(const u8* p) {
    u32 v;
    std::memcpy(&v, p, 4);
    return v;
}

} // namespace

const char* asMotionErrorText(EASMotionError e) {
    switch (e) {
    case AS_MOTION_OK: return "ok";
    case AS_MOTION_SHORT: return "the file is shorter than its 8-byte header";
    case AS_MOTION_BAD_ID: return "the file does not start with \"MDB4\"";
    case AS_MOTION_BAD_TABLE: return "the motion offset table runs past the end of the file";
    case AS_MOTION_BAD_OFFSET: return "a motion starts outside the file or off a 4-byte boundary";
    case AS_MOTION_BAD_RECORD: return "a motion's distances or keys run past the end of the file";
    }
    return "unknown error";
}

EASMotionError asCheckMotionDatabase(const void* block, unsigned size, unsigned* pBadMotion) {
    const u8* p = static_cast<const u8*>(block);
    if (size < 8) return AS_MOTION_SHORT;
    if (std::memcmp(p, "MDB4", 4) != 0) return AS_MOTION_BAD_ID;
    // Widened to 64 bits so that four times a huge count can't wrap round and slip past the table
    // check.
    uint64_t n = ReadU32(p + 4);
    if (8 + 4 * n > size) return AS_MOTION_BAD_TABLE;
    for (uint64_t i = 0; i < n; ++i) {
        // Written before the tests, so on an error it names the motion that failed. After success
        // it holds the last index, and an empty database leaves it untouched.
        if (pBadMotion) *pBadMotion = unsigned(i);
        uint64_t at = ReadU32(p + 8 + 4 * i);
        if (at % 4 != 0 || at + 8 > size) return AS_MOTION_BAD_OFFSET;
        uint64_t frames = ReadU32(p + at), bones = ReadU32(p + at + 4);
        // Motions the sampler refuses (asGetMotion) still have to lie inside the file.
        uint64_t need = 8 + 4 * frames + 12 * frames * bones;
        // Measured from the motion's own start: 10 frames of 16 bones need 8 + 40 + 1920 = 1968
        // bytes.
        if (need > size - at) return AS_MOTION_BAD_RECORD;
    }
    return AS_MOTION_OK;
}

s_ASMotionDatabaseHeader* asLoadMotion(const char* path) {
    CFile file;
    if (!file.Open(path, CFILE_READ)) return nullptr;
    unsigned length = file.GetLength();
    // An empty file still gets a small block, and the check then refuses it as too short.
    void* block = HeapAllocate(length ? length : 16, 16);
    if (!block) return nullptr;
    // Set before the read and the check, so callers must go by the return value; asUnloadMotion
    // frees the block in either case.
    motiondb = static_cast<s_ASMotionDatabaseHeader*>(block);
    unsigned got = file.Read(block, length);
    file.Close();
    if (got != length) return nullptr;
    if (asCheckMotionDatabase(block, length) != AS_MOTION_OK) return nullptr;
    return motiondb;
}

void asUnloadMotion() {
    HeapFree(motiondb);
    motiondb = nullptr;
}

s_ASMotion* asGetMotion(s_ASMotionDatabaseHeader* db, unsigned i) {
    if (!db || i >= db->numberofMotions) return nullptr;
    u8* base = reinterpret_cast<u8*>(db);
    // The offset is used as it stands, which relies on asCheckMotionDatabase having accepted the
    // block.
    auto* m = reinterpret_cast<s_ASMotion*>(base + ReadU32(base + 8 + 4 * i));
    // A skeleton has 16 joints and sampling divides by the frame count.
    if (m->nBones > AS_MAX_JOINTS || m->nKeyFrames == 0) return nullptr;
    return m;
}

float asGetMotionDistance(s_ASMotion* m, float t) {
    // Picks the nearest earlier frame without interpolating, and scales by the frame count where
    // Sample uses one less: with 10 frames t = 0.25 reads entry 2 and t = 1 wraps to entry 0.
    return Distances(m)[FrameIndex(double(t) * m->nKeyFrames, m->nKeyFrames)] * kDistanceUnit;
}

MAv3 asGetMotionVector(s_ASMotion* m, float frame) {
    if (m->nBones == 0) return {0.0f, 0.0f, 0.0f};
    return DecodeTranslation(Key(m, 0, FrameIndex(frame, m->nKeyFrames)));
}

void asGetMotionTranslation(MAv3& out, s_ASMotion* m, unsigned bone, unsigned frame) {
    // Out of range leaves out as it was, so the caller should give it a value first.
    if (bone < m->nBones && frame < m->nKeyFrames) out = DecodeTranslation(Key(m, bone, frame));
}

void asGetMotionRotation(MAq& out, s_ASMotion* m, unsigned bone, unsigned frame) {
    if (bone < m->nBones && frame < m->nKeyFrames) out = DecodeRotation(Key(m, bone, frame));
}

void asApplyMotion(s_ASMotion* m, float t, s_ASSkeleton* s) {
    s->nJoints = m->nBones;
    for (unsigned j = 0; j < m->nBones; ++j) SetJoint(s, j, Sample(m, t, j));
}

// Both motions are sampled at the same normalised time, so motions of different length stay in
// step. A weight of 0 gives a and 1 gives b; joints that b has beyond a's count are ignored.
void asBlendMotion(s_ASMotion* a, s_ASMotion* b, float t, float w, s_ASSkeleton* s) {
    s->nJoints = a->nBones;
    for (unsigned j = 0; j < a->nBones; ++j) {
        Pose pa = Sample(a, t, j);
        if (j >= b->nBones) { // b has no such joint: a's pose stands
            SetJoint(s, j, pa);
            continue;
        }
        Pose pb = Sample(b, t, j);
        SetJoint(s, j, {pa.translation + (pb.translation - pa.translation) * w, Interpolate(pa.rotation, pb.rotation, w)});
    }
}

// Poses the skeleton from frame 0 and, unlike SetJoint, leaves the stored head angle out.
void asNullMotion(s_ASMotion* m, s_ASSkeleton* s) {
    s->nJoints = m->nBones;
    for (unsigned j = 0; j < m->nBones; ++j) {
        s_ASJoint& joint = s->joints[j];
        joint.current_translation = DecodeTranslation(Key(m, j, 0));
        joint.current_rotation = DecodeRotation(Key(m, j, 0));
        asMotionToTransform(joint.current_transform, joint.current_translation, joint.current_rotation, 0.0f);
    }
}

void asTurnHead(s_ASSkeleton* s, float angle) { s->angle_of_head = angle; }

void asMotionToTransform(MAm4& out, const MAv3& t, const MAq& q, float angle) {
    out = MAm4(q, t);
    if (std::fabs(angle) > 0.001f) {
        MAm4 y;
        y.setYRotation(angle);
        out = out * y;
    }
}
