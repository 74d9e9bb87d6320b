/*
 * Plays a path of poses as a chain of segments, each running from one pose to the next over a
 * whole number of frames. The data is checked once, when it is set, and read afterwards through
 * the stored pointers. AnimPathInit then builds the first segment, and nothing moves until
 * m_bAnimActive is set. From there each advance adds a fixed position increment, interpolates the
 * rotation and builds the next segment when the current one has used up its frames. The rebuild
 * functions derive again what a restored state lacks.
 */
#include "Mission/AnimPath.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "Mission/HandleApi.h"
#include "Mission/PropSeams.h"
#include "physics/objects/obObject.h"
#include "physics/objects/phObject.h"

namespace {

constexpr float kMaxCoordinate = 1.0e6f;
constexpr float kPi = 3.14159265f;

bool Finite(const float* p, int n, float limit) {
    // The test is negated so that a NaN, which fails <=, is refused along with values past the
    // limit.
    for (int i = 0; i < n; ++i)
        if (!(std::fabs(p[i]) <= limit)) return false;
    return true;
}

SAnimPropDataHdr Header(const SAnimPlayback* a) {
    SAnimPropDataHdr h;
    // Copied out rather than cast, so the data may lie at any alignment.
    std::memcpy(&h, a->m_pDataHeader, sizeof h);
    return h;
}

SAnimPropKeyFrame Key(const u8* p) {
    SAnimPropKeyFrame k;
    std::memcpy(&k, p, sizeof k);
    return k;
}

// Sample k (1 .. n - 1) describes pose k.
SAnimPropSample Sample(const SAnimPlayback* a, int k) {
    SAnimPropSample s;
    // Pose 0 has only its key frame, so pose 3 is read 32 bytes into the samples.
    std::memcpy(&s, a->m_pSamples + sizeof s * static_cast<unsigned>(k - 1), sizeof s);
    return s;
}

MAv4 KeyPosition(const SAnimPropKeyFrame& k) { return MAv4(k.vecPosition[0], k.vecPosition[1], k.vecPosition[2], 0.0f); }
// The check asks only for some length, so the key is normalised here: the arc cosines taken later
// need unit rotations.
MAq KeyRotation(const SAnimPropKeyFrame& k) {
    return MAq(k.quatRotation[0], k.quatRotation[1], k.quatRotation[2], k.quatRotation[3]).getNormal();
}
MAv4 SampleStep(const SAnimPropSample& s) {
    const float k = 1.0f / 256.0f;
    return MAv4(s.posX * k, s.posY * k, s.posZ * k, 0.0f);
}

// The frame of the path at which pose b is reached in the current direction.
int PoseFrame(const SAnimPlayback* a, int b) {
    const SAnimPropDataHdr h = Header(a);
    float time = 0.0f;
    if (b == a->m_nPoses - 1)
        time = h.fAnimationTime;
    else if (b > 0)
        time = Sample(a, b).sTime * 0.01f;
    // For a 4 second path with pose b at 1.5 seconds, this gives frame 75 forwards and (4 - 1.5) x
    // 50 = 125 backwards.
    return a->m_iDirection > 0 ? static_cast<int>(time * kAnimFramesPerSecond)
                               : static_cast<int>((h.fAnimationTime - time) * kAnimFramesPerSecond);
}

// The spin that turns source into target over the interval, as the body's angular momentum. A
// half-angle whose sine vanishes (no turn, or a whole one) gives none.
MAv3 SegmentSpin(const MAq& source, const MAq& target, float fInterval, OBobject* pBody) {
    const MAv3 zero(0.0f, 0.0f, 0.0f);
    if (!pBody) return zero;
    const MAq r = source.getConjugate() * target;
    // The real part is the cosine of half the turn; rounding can push it just past 1, where acos
    // would return NaN.
    const float w = std::fmax(-1.0f, std::fmin(1.0f, r.getReal()));
    const float h = std::acos(w);
    const float sh = std::sin(h);
    if (!(std::fabs(h) > 0.001f) || !(std::fabs(sh) > 1e-6f) || !(fInterval > 0.0f)) return zero;
    // A half-angle above 90 degrees is the long way round: 120 becomes -60, a turn of 120 degrees
    // the other way instead of 240. The division below keeps the sine of the original half-angle,
    // since that is what makes the vector part a unit axis.
    const float hShort = h > kPi * 0.5f ? h - kPi : h;
    const MAv3 omega = r.getVector() * (1.0f / sh) * (2.0f * hShort / fInterval);
    const MAm3* pInvInertia = phObjectInverseMassMatrix(pBody);
    if (!pInvInertia) return zero;
    // The body gives its inertia inverted, so it is inverted back to turn angular velocity into
    // momentum. A result that is not finite counts as no spin.
    const MAv3 spin = pInvInertia->getInverse() * omega;
    for (int i = 0; i < 3; ++i)
        if (!std::isfinite(spin[i])) return zero;
    return spin;
}

} // namespace

int AnimPathCheck(const u8* pData, u64 uSize, const char** ppszWhy) {
    const char* why = nullptr;
    SAnimPropDataHdr h{};
    if (!pData || uSize < sizeof h) {
        why = "the animation data is shorter than its header";
    } else {
        std::memcpy(&h, pData, sizeof h);
        // The order matters: the count must be known to be 2 or more before it is widened to u64,
        // where a negative one would turn huge. In 64 bits the size cannot wrap; two poses need 96
        // bytes, three need 112.
        if (h.iNumSamples < 2)
            why = "an animation needs two poses or more";
        else if (AnimPathDataSize(static_cast<u64>(h.iNumSamples)) > uSize)
            why = "the animation's poses run past its creation data";
        else if (!(h.fAnimationTime >= 0.0f && h.fAnimationTime <= kAnimMaxTime))
            why = "the animation's time is not 0 to 1000000 seconds";
    }
    // The end key is located from the pose count, not from the end of the block, which may be
    // longer. The loop stops at the first fault, so its reason is the one reported.
    for (int e = 0; !why && e < 2; ++e) {
        const SAnimPropKeyFrame k =
            Key(pData + (e == 0 ? 16 : AnimPathDataSize(static_cast<u64>(h.iNumSamples)) - sizeof(SAnimPropKeyFrame)));
        const float* q = k.quatRotation;
        const float len = q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3];
        if (!Finite(k.vecPosition, 3, kMaxCoordinate) || !Finite(q, 4, 2.0f) || !(len > 1e-6f))
            why = "an animation's start or end pose is not a finite pose";
    }
    // Pose n - 1's sample lends only its step; the others' rotations are used.
    for (s32 i = 1; !why && i + 1 < h.iNumSamples; ++i) {
        SAnimPropSample s;
        // Samples start at byte 48, after the 16-byte header and the 32-byte start key. An
        // all-zero rotation has no length to normalise by.
        std::memcpy(&s, pData + 48 + sizeof s * static_cast<u64>(i - 1), sizeof s);
        if (s.quatX == 0 && s.quatY == 0 && s.quatZ == 0 && s.quatW == 0) why = "an animation pose has no rotation";
    }
    if (ppszWhy) *ppszWhy = why ? why : "";
    return why ? 0 : h.iNumSamples;
}

int AnimPathSetData(SAnimPlayback* a, const void* pContext, u64 uSize, const char* pszOwner) {
    const u8* pData = static_cast<const u8*>(pContext);
    // Cleared first, so absent or refused data leaves a null header, which the other functions
    // test before reading poses.
    a->m_pDataHeader = a->m_pStartFrame = a->m_pEndFrame = a->m_pSamples = nullptr;
    a->m_nPoses = 0;
    if (pData) {
        const char* why = "";
        const int n = AnimPathCheck(pData, uSize, &why);
        if (n) {
            // The pointers lead into the caller's block, which must outlive the playback.
            a->m_pDataHeader = pData;
            a->m_pStartFrame = pData + 16;
            // With two poses both ends come from key frames, so the single sample is not needed.
            a->m_pSamples = n > 2 ? pData + 48 : nullptr;
            a->m_pEndFrame = pData + AnimPathDataSize(static_cast<u64>(n)) - sizeof(SAnimPropKeyFrame);
            a->m_nPoses = n;
        } else {
            std::printf("%s: animation refused: %s\n", pszOwner, why);
        }
    } else {
        std::printf("%s: no animation data: nothing will play\n", pszOwner);
    }
    // An owner that wants another direction or flags sets them after this call, and the direction
    // before AnimPathInit, which picks the first pose by it.
    a->m_iDirection = 1;
    a->m_iCurSample = 1;
    a->m_iAnimFrameCount = a->m_iFrameBegin = a->m_iFrameLength = 0;
    a->m_iAnimFlags = 0;
    a->m_bAnimActive = a->m_bAnimOver = 0;
    return a->m_nPoses;
}

BOOL AnimPathHasData(const SAnimPlayback* a) { return a->m_pDataHeader != nullptr; }

void AnimPathInit(SAnimPlayback* a, OBobject* pBody) {
    if (!AnimPathHasData(a)) return;
    // With five poses the first segment runs 0 to 1 forwards and 4 to 3 backwards. The frame count
    // must be zero before the segment is built, because the segment's length is worked out from
    // it.
    const int first = a->m_iDirection > 0 ? 0 : a->m_nPoses - 1;
    a->m_iAnimFrameCount = 0;
    a->m_iCurSample = first + a->m_iDirection;
    AnimPathSegment(a, first, a->m_iCurSample, pBody);
}

void AnimPathSegment(SAnimPlayback* a, int ia, int ib, OBobject* pBody) {
    if (!AnimPathHasData(a) || ia < 0 || ib < 0 || ia >= a->m_nPoses || ib >= a->m_nPoses) return;
    const int last = a->m_nPoses - 1;
    if (ia == 0 || ia == last) {
        const SAnimPropKeyFrame k = Key(ia == 0 ? a->m_pStartFrame : a->m_pEndFrame);
        a->m_vecSourcePosition = KeyPosition(k);
        a->m_quatSourceRotation = KeyRotation(k);
    } else {
        // Samples hold steps, not places, so a middle pose's position is known only as the
        // previous segment's target. Segments must be built in path order; jumping to a middle
        // pose would start from a stale target.
        a->m_vecSourcePosition = a->m_vecTargetPosition;
        a->m_quatSourceRotation = a->m_quatTargetRotation;
    }
    a->m_vecPosition = a->m_vecSourcePosition;
    a->m_quatRotation = a->m_quatSourceRotation;

    if (ib == 0 || ib == last) {
        // An end pose comes from its key and not from a step, so rounding in the 1/256 steps does
        // not carry past it.
        const SAnimPropKeyFrame k = Key(ib == 0 ? a->m_pStartFrame : a->m_pEndFrame);
        a->m_vecTargetPosition = KeyPosition(k);
        a->m_quatTargetRotation = KeyRotation(k);
    } else {
        // Going from pose 3 back to pose 2 takes the rotation from sample 2 but the step from
        // sample 3.
        const SAnimPropSample s = Sample(a, ib);
        a->m_quatTargetRotation = MAq(s.quatX / 256.0f, s.quatY / 256.0f, s.quatZ / 256.0f, s.quatW / 256.0f).getNormal();
        // Backwards, pose b is left by the step that led from it to pose b + 1.
        a->m_vecTargetPosition = a->m_iDirection > 0 ? a->m_vecSourcePosition + SampleStep(s)
                                                     : a->m_vecSourcePosition - SampleStep(Sample(a, ib + 1));
    }

    // Two poses at one time, or times out of order, leave no frame to move in: the segment takes
    // one frame, a jump, rather than dividing by zero.
    int L = PoseFrame(a, ib) - a->m_iAnimFrameCount;
    if (L < 1) L = 1;
    // Measuring from the frames already played keeps truncation from building up: with 50 played
    // and the target at frame 75, the length is 25. If a one-frame jump has made that 51, the
    // length is 24.
    a->m_iFrameLength = L;
    a->m_fSampleInterval = static_cast<float>(L) * (1.0f / kAnimFramesPerSecond);
    const MAv4 d = a->m_vecTargetPosition - a->m_vecSourcePosition;
    // The increment is per frame and the velocity per second: 2 units over 25 frames give 0.08 and
    // 4.
    a->m_vecPosIncrement = d * (1.0f / static_cast<float>(L));
    a->m_vecVelocity = d * (1.0f / a->m_fSampleInterval);
    a->m_vecAngularMomentum = SegmentSpin(a->m_quatSourceRotation, a->m_quatTargetRotation, a->m_fSampleInterval, pBody);
}

MAq AnimPathSlerp(const MAq& from, const MAq& to, float t) {
    if (t < 0.00001f) return from;
    if (t > 0.99999f) return to;
    MAq b = to;
    float c = from.dot(b);
    // A quaternion and its negative are the same rotation, so flipping one when the dot is
    // negative selects the shorter arc.
    if (c < 0.0f) {
        b = b * -1.0f;
        c = -c;
    }
    // At 0.95 the angle is about 18 degrees. Closer than that the sine heads for zero and the
    // division loses precision, so a straight blend, normalised again, takes over.
    if (c < 0.95f) {
        const float angle = std::acos(c);
        const float s = std::sin(angle);
        return from * (std::sin((1.0f - t) * angle) / s) + b * (std::sin(t * angle) / s);
    }
    return (from + (b + from * -1.0f) * t).getNormal();
}

EAnimStep AnimPathAdvance(SAnimPlayback* a, u32 uFrame, OBobject* pBody) {
    const s32 iFrame = static_cast<s32>(uFrame);
    if (!a->m_bAnimActive || !AnimPathHasData(a)) {
        // Moving the start along with the game frame preserves the offset into the segment: paused
        // after step 10, it resumes at step 11. This relies on one call per frame.
        ++a->m_iFrameBegin;
        return ANIMSTEP_IDLE;
    }
    s32 s = iFrame - a->m_iFrameBegin;
    // The idle clock stands wherever creation left it (0 at the first frame of play): a start
    // always plays its first frame as frame 1 of the segment, so every segment takes its L frames.
    if (s < 1) {
        a->m_iFrameBegin = iFrame - 1;
        s = 1;
    }
    if (s > a->m_iFrameLength) {
        // Makes the current frame step 1 of the new segment, so no frame is lost between segments.
        a->m_iFrameBegin = iFrame - 1;
        s = 1;
        const int next = a->m_iCurSample + a->m_iDirection;
        if (next >= a->m_nPoses || next < 0) {
            // The owner must clear m_bAnimActive on this result: the start has already moved, so
            // another active call could step the position past the end pose.
            if (!(a->m_iAnimFlags & (ANIMFLAG_LOOP | ANIMFLAG_PINGPONG))) return ANIMSTEP_ENDED;
            // The direction must turn before AnimPathInit reads it. With five poses, a forward run
            // that ended at pose 4 then heads for pose 3.
            if (!(a->m_iAnimFlags & ANIMFLAG_LOOP)) a->m_iDirection = -a->m_iDirection;
            AnimPathInit(a, pBody);
            // This frame went to the turn: the new first segment counts from the next one.
            a->m_iFrameBegin = iFrame;
            return ANIMSTEP_RESTARTED;
        }
        AnimPathSegment(a, a->m_iCurSample, next, pBody);
        a->m_iCurSample = next;
    }
    a->m_vecPosition = a->m_vecPosition + a->m_vecPosIncrement;
    // With a length of 4 the fractions run from 1/5 to 4/5, so the rotation stops just short of
    // the target, which the next segment takes as its source. The position does arrive, after its
    // 4 increments.
    a->m_quatRotation = AnimPathSlerp(a->m_quatSourceRotation, a->m_quatTargetRotation,
                                      static_cast<float>(s) / static_cast<float>(a->m_iFrameLength + 1));
    ++a->m_iAnimFrameCount;
    return ANIMSTEP_MOVED;
}

MAm4 AnimPathPose(const SAnimPlayback* a) {
    return MAm4(a->m_quatRotation, MAv3(a->m_vecPosition[0], a->m_vecPosition[1], a->m_vecPosition[2]));
}

BOOL AnimPathStateValid(const SAnimPlayback* a) {
    if (!AnimPathHasData(a)) return 0;
    if (a->m_iDirection != 1 && a->m_iDirection != -1) return 0;
    // The sample is the pose the segment runs to: never the first pose of the direction.
    const int lo = a->m_iDirection > 0 ? 1 : 0, hi = a->m_iDirection > 0 ? a->m_nPoses - 1 : a->m_nPoses - 2;
    // With five poses this allows 1 to 4 forwards and 0 to 3 backwards. AnimPathRebuildPose looks
    // the sample up in the data, so a value outside would read beyond it.
    if (a->m_iCurSample < lo || a->m_iCurSample > hi) return 0;
    // The upper bound is 50,000,000 frames, the longest path the check accepts.
    if (a->m_iFrameLength < 1 || a->m_iFrameLength > static_cast<s32>(kAnimMaxTime * kAnimFramesPerSecond)) return 0;
    if (a->m_iAnimFrameCount < 0) return 0;
    const MAv4* v[] = {&a->m_vecPosIncrement, &a->m_vecSourcePosition, &a->m_vecTargetPosition, &a->m_vecPosition,
                       &a->m_vecVelocity};
    // Steps accumulate over any number of poses, so positions have no bound but finiteness.
    for (const MAv4* p : v)
        for (int i = 0; i < 3; ++i)
            if (!std::isfinite((*p)[i])) return 0;
    const MAq* q[] = {&a->m_quatSourceRotation, &a->m_quatTargetRotation, &a->m_quatRotation};
    for (const MAq* p : q)
        for (int i = 0; i < 4; ++i)
            if (!(std::fabs((*p)[i]) <= 2.0f)) return 0;
    for (int i = 0; i < 3; ++i)
        if (!std::isfinite(a->m_vecAngularMomentum[i])) return 0;
    return 1;
}

void AnimPathRebuildVelocity(SAnimPlayback* a) {
    // A length below 1 counts as one frame, which keeps the division below from being by zero.
    const int L = a->m_iFrameLength < 1 ? 1 : a->m_iFrameLength;
    a->m_fSampleInterval = static_cast<float>(L) * (1.0f / kAnimFramesPerSecond);
    a->m_vecVelocity = (a->m_vecTargetPosition - a->m_vecSourcePosition) * (1.0f / a->m_fSampleInterval);
}

void AnimPathRebuildPose(SAnimPlayback* a) {
    const int L = a->m_iFrameLength < 1 ? 1 : a->m_iFrameLength;
    a->m_fSampleInterval = static_cast<float>(L) * (1.0f / kAnimFramesPerSecond);
    a->m_vecTargetPosition = a->m_vecSourcePosition + a->m_vecPosIncrement * static_cast<float>(L);
    // The segment began when the frames played were its pose's frame less its length.
    int done = AnimPathHasData(a) ? a->m_iAnimFrameCount - (PoseFrame(a, a->m_iCurSample) - L) : 0;
    // With the target at frame 75, a length of 25 and 60 frames played, the segment began at 50
    // and 10 frames are done. The clamps hold the pose between source and target.
    if (done < 0) done = 0;
    if (done > L) done = L;
    a->m_vecPosition = a->m_vecSourcePosition + a->m_vecPosIncrement * static_cast<float>(done);
    // Uses the same length + 1 divisor as AnimPathAdvance, so the rebuilt rotation matches the one
    // played.
    a->m_quatRotation = done == 0 ? a->m_quatSourceRotation
                                  : AnimPathSlerp(a->m_quatSourceRotation, a->m_quatTargetRotation,
                                                  static_cast<float>(done) / static_cast<float>(L + 1));
}

MAm4 AnimPathPlace(const SAnimPlayback* pAnim, HOBJECT hParent, const MAm4& parentChild, OBobject* pBody,
                   bool bGiveVelocities) {
    const MAm4 pose = AnimPathPose(pAnim);
    MAm4 parent;
    // Returns at once when carried, so a body whose parent answers gets no velocity here, whatever
    // bGiveVelocities says.
    if (hParent && SendMessage(hParent, MSG_GETTRANSFORM, &parent) == 1) return PropThen(PropThen(pose, parentChild), parent);
    if (bGiveVelocities && pAnim->m_bAnimActive && pBody) {
        MAv3 v(pAnim->m_vecVelocity[0], pAnim->m_vecVelocity[1], pAnim->m_vecVelocity[2]);
        MAv3 l = pAnim->m_vecAngularMomentum;
        phObjectVelocitySet(pBody, &v);
        phObjectAngularMomentumSet(pBody, &l);
    }
    return pose;
}
