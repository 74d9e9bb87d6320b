// The key-frame animation that the animated prop and the target animator play: a start pose, a
// list of compressed intermediate poses with their times, and an end pose, stored in the mission
// image as the actor's creation data. The AnimPath family checks the data, steps through it a game
// frame at a time (forwards or backwards, once, looping or ping-ponging) and works out each
// segment's step, velocity and angular momentum. The two actors own the state (SAnimPlayback)
// and decide what a pose moves; the data itself is never written.
#pragma once

#include "system/ClassInfo.h"
#include "system/Maths.h"
#include "system/Types.h"

struct OBobject;

struct SAnimPropDataHdr {
    s32 iDataVersion;     // any value
    float fAnimationTime; // seconds to the end pose
    s32 iNumSamples;      // poses, start and end included (2 or more)
    s32 iPadding;
};
struct SAnimPropKeyFrame {
    float vecPosition[4]; // the fourth is ignored
    float quatRotation[4];
};
// Pose k of the path: its time in hundredths of a second, its position minus pose k - 1's in
// 1/256 units, its rotation x 256.
struct SAnimPropSample {
    s16 sTime;
    s16 posX, posY, posZ;
    s16 quatX, quatY, quatZ, quatW;
};
static_assert(sizeof(SAnimPropDataHdr) == 16 && sizeof(SAnimPropKeyFrame) == 32 && sizeof(SAnimPropSample) == 16);

// The target animator's data is the same layout under its own names.
typedef SAnimPropDataHdr STargetAnimatorDataHdr;
typedef SAnimPropKeyFrame STargetAnimatorKeyFrame;
typedef SAnimPropSample STargetAnimatorSample;

// The flag bits both actors read; the animated prop has more of its own.
enum : s32 {
    ANIMFLAG_START = 0x1,     // start at the initial update
    ANIMFLAG_PINGPONG = 0x2,  // at an end, turn round
    ANIMFLAG_LOOP = 0x4,      // at an end, start again the same way (before ping-pong)
    ANIMFLAG_BACKWARDS = 0x8, // from the end pose to the start pose
};

// The bytes n poses take: header, start key, n - 1 samples, end key.
constexpr u64 AnimPathDataSize(u64 n) { return 16 + 32 + 16 * (n - 1) + 32; }
// Frames of a game second, and the longest path a frame count can hold.
constexpr float kAnimFramesPerSecond = 50.0f;
constexpr float kAnimMaxTime = 1.0e6f;

// Checks uSize bytes of animation data: the header, n >= 2 poses inside the block, finite keys
// with rotations of some length, an end time of 0 to kAnimMaxTime seconds and samples whose
// rotations are not all zero. Returns n, or 0 with the reason in *ppszWhy.
int AnimPathCheck(const u8* pData, u64 uSize, const char** ppszWhy);

// The playback state, with the names both actors give it.
struct SAnimPlayback {
    const u8* m_pDataHeader = nullptr; // null: there is nothing to play
    const u8* m_pStartFrame = nullptr;
    const u8* m_pEndFrame = nullptr;
    const u8* m_pSamples = nullptr; // null when n = 2
    s32 m_nPoses = 0;
    s32 m_iAnimFlags = 0;
    s32 m_iDirection = 1;
    s32 m_iAnimFrameCount = 0;
    s32 m_iFrameBegin = 0;
    s32 m_iFrameLength = 0;
    s32 m_iCurSample = 1;
    BOOL m_bAnimActive = 0;
    BOOL m_bAnimOver = 0;
    MAv4 m_vecPosIncrement = MAv4(0.0f, 0.0f, 0.0f, 0.0f);
    float m_fSampleInterval = 0.0f;
    MAq m_quatSourceRotation, m_quatTargetRotation;
    MAv4 m_vecSourcePosition = MAv4(0.0f, 0.0f, 0.0f, 0.0f);
    MAv4 m_vecTargetPosition = MAv4(0.0f, 0.0f, 0.0f, 0.0f);
    MAv4 m_vecVelocity = MAv4(0.0f, 0.0f, 0.0f, 0.0f);
    MAv3 m_vecAngularMomentum = MAv3(0.0f, 0.0f, 0.0f);
    MAv4 m_vecPosition = MAv4(0.0f, 0.0f, 0.0f, 0.0f);
    MAq m_quatRotation;
};

// Takes the creation data (null, refused or too short: nothing will play) and resets the state
// as creation does: direction +1, sample 1, counters 0, inactive, not over. Returns n or 0.
int AnimPathSetData(SAnimPlayback* pAnim, const void* pContext, u64 uSize, const char* pszOwner);
BOOL AnimPathHasData(const SAnimPlayback* pAnim);

// Puts the pose at the first pose of the current direction and works out the first segment.
// pBody, when given, is the body whose inertia turns the segment's spin into angular momentum.
void AnimPathInit(SAnimPlayback* pAnim, OBobject* pBody);
void AnimPathSegment(SAnimPlayback* pAnim, int a, int b, OBobject* pBody);

enum EAnimStep {
    ANIMSTEP_IDLE,      // not playing: the segment clock stands still
    ANIMSTEP_MOVED,     // the pose took one step
    ANIMSTEP_RESTARTED, // an end was passed and the path began again (loop or ping-pong)
    ANIMSTEP_ENDED,     // an end was passed: the owner stops the animation
};
// One game frame of the path at game frame uFrame.
EAnimStep AnimPathAdvance(SAnimPlayback* pAnim, u32 uFrame, OBobject* pBody);

// The current pose as a transform.
MAm4 AnimPathPose(const SAnimPlayback* pAnim);

// Where the current pose puts its object: carried by hParent (through parentChild) when the
// parent answers the transform query, else in the world, where pBody of a playing path is also
// given the segment's velocity and spin when bGiveVelocities. A parent that does not answer
// counts as the world.
MAm4 AnimPathPlace(const SAnimPlayback* pAnim, HOBJECT hParent, const MAm4& parentChild, OBobject* pBody,
                   bool bGiveVelocities);

// The rotation t of the way from a to b, the shorter way round.
MAq AnimPathSlerp(const MAq& a, const MAq& b, float t);

// Whether a restored state can go on: a direction of +1 or -1, a sample that the direction can be
// heading for, a finite segment.
BOOL AnimPathStateValid(const SAnimPlayback* pAnim);
// After a restore: the segment's interval and velocity from its ends and length.
void AnimPathRebuildVelocity(SAnimPlayback* pAnim);
// After a restore that kept neither the target position nor the pose: both from the data, the
// segment's start and the frames played.
void AnimPathRebuildPose(SAnimPlayback* pAnim);
