// CAnimatedNPC: the skinned, animated body of a pedestrian or an animal. Its owner chooses an
// action (walk, run, jump, ...); the body maps the action to a motion of "Motions\\Ped.db" through
// its skin's skeleton, plays it, blends into the next action, moves along its facing by the
// motion's own distance, turns towards its target facing over a few frames, turns its head, and
// holds idle poses for a while between loops. The tables here are shared with the characters.
#pragma once

#include "Animation/AnimOp.h"
#include "Animation/Motion.h"
#include "Animation/Skin.h"
#include "system/Maths.h"
#include "system/Types.h"

class ISerialise;

enum e_Skin {
    A1_MALE = 0, A2_MALE, A3_MALE, A4_FEMALE, A5_FEMALE, A6_CHILD, A7_MALE,
    B1_MALE, B2_MALE, B3_MALE, B4_MALE, B5_FEMALE, B6_FEMALE, B7_FEMALE, B8_CHILD, B9_CHILD,
    E1_MALE, E2_MALE, E3_MALE, E4_MALE, E5_FEMALE, E6_CHILD, E7_DOG,
    F1_FAT, F2_MALE, F3_MALE, F4_FEMALE, F5_MALE,
    LON1_MALE, LON2_MALE, LON3_MALE, LON4_MALE, LON5_BIRD,
    LOU1_FAT, LOU2_FAT, LOU3_FAT, LOU4_MALE, LOU5_FEMALE, LOU6_FAT, LOU7_CHILD, LOU8_BIRD, LOU9_MALE,
    M1_MALE, M2_MALE, M3_MALE, M4_MALE, M5_FEMALE, M6_FEMALE, M7_MALE,
    MAX_SKIN_ENUM // 49
};
static_assert(M7_MALE == 48 && MAX_SKIN_ENUM == 49);

enum e_Skeleton {
    SKELETON_MALE = 0,
    SKELETON_FEMALE = 1,
    SKELETON_CHILD = 2,
    SKELETON_FAT = 3,
    SKELETON_BIRD = 4,
    SKELETON_DOG = 5,
    SKELETON_MAX = 6,
};

enum e_Action {
    ACTION_ID_IDLE1 = 0,
    ACTION_ID_IDLE2 = 1,
    ACTION_ID_IDLE3 = 2,
    ACTION_ID_IDLE4 = 3,
    ACTION_ID_WALK = 4,
    ACTION_ID_RUN = 5,
    ACTION_ID_JUMP = 6,
    ACTION_ID_FLAT = 7,
    ACTION_ID_FALL = 8,
    ACTION_ID_SCATTER = 9,
    ACTION_ID_STROLL = 10,
    ACTION_ID_FLY = 11,
    ACTION_ID_IDLE5 = 12,
    ACTION_ID_IDLE6 = 13,
    ACTION_ID_IDLE7 = 14,
    ACTION_ID_MAX = 15, // also "no action"
};

// The skeleton of each skin.
extern const e_Skeleton SkinSkeletons[MAX_SKIN_ENUM];
// The motion number in "Motions\\Ped.db" of each action, by skeleton.
extern const int SkeletonActions[SKELETON_MAX][ACTION_ID_MAX];
// The blob shadow of each skeleton.
extern const bool shadowEnables_g[SKELETON_MAX];
extern const float shadowHeights_g[SKELETON_MAX];
extern const float shadowWidths_g[SKELETON_MAX];
extern const float pedShadowSunHeight_g;

// Checked lookups: a skin outside the table is skin 0 (A1_MALE); an action outside the table
// (none among them) has no motion (-1).
e_Skin npcValidSkin(int skin);
e_Skeleton npcSkinSkeleton(int skin);
int npcActionMotion(int skin, int action);
// The idle actions: 0-3 and 12-14.
bool npcIsIdleAction(int action);

class CAnimatedNPC {
public:
    CAnimatedNPC();
    ~CAnimatedNPC();
    CAnimatedNPC(const CAnimatedNPC&) = delete;
    CAnimatedNPC& operator=(const CAnimatedNPC&) = delete;

    // Once per frame, at the game time.
    void Update();
    void Render(const MAm4& toWorld);
    BOOL OnSerialise(ISerialise& s);
    void setAnimationOperation(e_AnimOp op);
    // Turns the head towards the signed angle delta (or relaxes it, by action).
    void move_head_by(float delta);
    // Makes a the pending action (and the current one when none is set); nothing when a already
    // is the current or the pending one.
    void setAction(e_Action a);
    // Frees the skin instance worn so far and takes skin s (out of range: skin 0) from the shared
    // skin bank; without a bank, or a bank without the skin, the body is not drawn.
    void setSkin(int s);
    // Looks both motions up again from the tables.
    void SetMotions();
    void GetShadowIndex() { shadowIndex = 0; }
    void ReleaseShadowIndex() {}
    e_Skeleton GetSkeleton() const { return npcSkinSkeleton(current_skin); }
    // Whether the body is a flying bird (a bird skeleton but not skin 40).
    bool IsFlyingBird() const { return GetSkeleton() == SKELETON_BIRD && current_skin != LOU8_BIRD; }

    // The bank skins come from: the mission's skin bank, set when a character is created.
    static a_ASSkinBank* s_pSharedSkinBank;

    MAv3 current_position;
    MAv3 target_position;
    MAv3 current_groundNormal;
    int shadowIndex = 0;
    MAv3 target_direction;
    MAv3 current_direction;
    float current_speed = 1.0f;
    float target_speed = 1.0f;
    e_Skin current_skin = A1_MALE;
    e_Action next_action = ACTION_ID_MAX;
    e_Action current_action = ACTION_ID_MAX;
    s_ASSkeleton current_skeleton{};
    s_ASSkin* current_skin_pointer = nullptr;
    s_ASMotion* next_motion_pointer = nullptr;
    s_ASMotion* current_motion_pointer = nullptr;
    e_AnimOp current_op = ANIM_OP_LOOP_FORWARD;
    float animation_offset = 0.0f;
    float animation_sign = 0.25f;
    int turning = 0;
    float turn_rate = 0.0f;
    float turn_angle = 0.0f;
    float turn_multiplier = 1.0f;
    float m_blend_offset = 0.0f;
    float frames_between_blend = 3.0f;
    float time_then = 0.0f;
    float time_now = 0.0f;
    bool looped = false;
    float fly_speed = 0.0f;
    bool m_blending = false;
    int pauseCount = 0;
    bool m_first_update_flag = true;

private:
    // Advances the motion time; true when a loop ended.
    bool UpdateMotionTime(float frames);
};
