// Motion databases and skeletal motion: key-framed motions of up to 16 joints, loaded whole from an
// "MDB4" file and used in place. Design choice: a database is checked once, when it is loaded, so
// that sampling never needs to look at the file's size again; motions the sampler cannot handle
// (more than 16 bones, no key frames) are refused by asGetMotion.
#pragma once

#include "system/Maths.h"
#include "system/Types.h"

constexpr unsigned AS_MAX_JOINTS = 16;
constexpr int AS_HEAD_JOINT = 3;

struct s_ASMotionDatabaseHeader {
    char id[4];             // "MDB4"
    u32 numberofMotions;
    // then numberofMotions u32 offsets of the motions, from the start of the file
};

struct s_ASMotionKey {
    s16 translation[3];     // value / 32
    u16 rotation[3];        // compressed unit quaternion
};
static_assert(sizeof(s_ASMotionKey) == 12);

struct s_ASMotion {
    u32 nKeyFrames;
    u32 nBones;
    // float distances[nKeyFrames], then s_ASMotionKey keys[nKeyFrames][nBones]
};

struct s_ASJoint {
    MAm4 current_transform;
    MAv3 current_translation;
    MAq current_rotation;
};

struct s_ASSkeleton {
    unsigned nJoints;
    float angle_of_head;
    s_ASJoint joints[AS_MAX_JOINTS];
    MAm4* instance_transforms[AS_MAX_JOINTS];
};

// Why a block is not a usable database.
enum EASMotionError {
    AS_MOTION_OK = 0,
    AS_MOTION_SHORT,        // smaller than the 8-byte header
    AS_MOTION_BAD_ID,       // not "MDB4"
    AS_MOTION_BAD_TABLE,    // the offset table runs past the file
    AS_MOTION_BAD_OFFSET,   // a motion record starts outside the file or is misaligned
    AS_MOTION_BAD_RECORD,   // a motion's distances or keys run past the file
};
const char* asMotionErrorText(EASMotionError e);

// The one check every loader of the format shares: the game, kvcheck and the fuzz target.
// On error *pBadMotion (when given) receives the index of the offending motion.
EASMotionError asCheckMotionDatabase(const void* block, unsigned size, unsigned* pBadMotion = nullptr);

extern s_ASMotionDatabaseHeader* motiondb;

s_ASMotionDatabaseHeader* asLoadMotion(const char* path);
void asUnloadMotion();
s_ASMotion* asGetMotion(s_ASMotionDatabaseHeader* db, unsigned i);

float asGetMotionDistance(s_ASMotion* m, float t);
MAv3 asGetMotionVector(s_ASMotion* m, float frame);
void asGetMotionTranslation(MAv3& out, s_ASMotion* m, unsigned bone, unsigned frame);
void asGetMotionRotation(MAq& out, s_ASMotion* m, unsigned bone, unsigned frame);

void asApplyMotion(s_ASMotion* m, float t, s_ASSkeleton* s);
void asBlendMotion(s_ASMotion* a, s_ASMotion* b, float t, float w, s_ASSkeleton* s);
void asNullMotion(s_ASMotion* m, s_ASSkeleton* s);
void asTurnHead(s_ASSkeleton* s, float angle);
void asMotionToTransform(MAm4& out, const MAv3& t, const MAq& q, float angle);
