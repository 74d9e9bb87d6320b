/*
 * Moves, poses and draws one animated body. Skin gives a skeleton, and skeleton plus action give a
 * motion number, so each change of skin or action is followed by SetMotions, which refreshes the
 * two motion pointers. setAction only files a pending action; Update normally waits for the
 * running loop to end, blends, and then makes it current. animation_offset is the motion time
 * counted in loops, and m_blend_offset is the weight of the current motion, falling from 1 to 0
 * during a blend. Render poses the skeleton from that state without advancing it.
 */
#include "Actors/AnimatedNPC.h"

#include <cmath>
#include <cstring>

#include "Actors/NPCRand.h"
#include "Game/GameInitialisation.h"
#include "Level/BoundingSphere.h"
#include "Renderer/Camera.h"
#include "Renderer/FrontEnd.h"
#include "Renderer/Renderer.h"
#include "Sfx/SfxPedShadow.h"
#include "System/Heap/Heap.h"
#include "System/Serialise.h"
#include "System/SystemUtilities.h"

// Indexed by e_Skin, so the entries must keep that enum's order. An entry missing at the end would
// compile and become 0, which is SKELETON_MALE.
const e_Skeleton SkinSkeletons[MAX_SKIN_ENUM] = {
    SKELETON_MALE,   SKELETON_MALE,   SKELETON_MALE,   SKELETON_FEMALE, SKELETON_FEMALE, SKELETON_CHILD,  // A1-A6
    SKELETON_MALE,   SKELETON_MALE,   SKELETON_MALE,   SKELETON_MALE,   SKELETON_MALE,   SKELETON_FEMALE, // A7, B1-B5
    SKELETON_FEMALE, SKELETON_FEMALE, SKELETON_CHILD,  SKELETON_CHILD,  SKELETON_MALE,   SKELETON_MALE,   // B6-B9, E1-E2
    SKELETON_MALE,   SKELETON_MALE,   SKELETON_FEMALE, SKELETON_CHILD,  SKELETON_DOG,    SKELETON_FAT,    // E3-E7, F1
    SKELETON_MALE,   SKELETON_MALE,   SKELETON_FEMALE, SKELETON_MALE,   SKELETON_MALE,   SKELETON_MALE,   // F2-F5, LON1-2
    SKELETON_MALE,   SKELETON_MALE,   SKELETON_BIRD,   SKELETON_FAT,    SKELETON_FAT,    SKELETON_FAT,    // LON3-5, LOU1-3
    SKELETON_MALE,   SKELETON_FEMALE, SKELETON_FAT,    SKELETON_CHILD,  SKELETON_BIRD,   SKELETON_MALE,   // LOU4-9
    SKELETON_MALE,   SKELETON_MALE,   SKELETON_MALE,   SKELETON_MALE,   SKELETON_FEMALE, SKELETON_FEMALE, // M1-M6
    SKELETON_MALE,                                                                                        // M7
};

// Rows follow e_Skeleton and columns follow e_Action: skin 22 (E7_DOG) walking, column 4, plays
// motion 11. Several actions of a skeleton may share one motion.
const int SkeletonActions[SKELETON_MAX][ACTION_ID_MAX] = {
    {30, 28, 32, 33, 34, 31, 27, 29, 35, 31, 34, 35, 36, 37, 38}, // male
    {21, 21, 21, 23, 24, 22, 19, 20, 25, 22, 24, 25, 23, 23, 26}, // female
    {5, 5, 5, 5, 6, 6, 3, 4, 3, 6, 7, 3, 5, 5, 5},                // child
    {14, 14, 14, 14, 16, 15, 12, 13, 17, 15, 16, 17, 14, 14, 18}, // fat
    {1, 1, 1, 1, 0, 0, 2, 0, 0, 2, 0, 0, 1, 1, 1},                // bird
    {9, 9, 9, 9, 11, 10, 10, 8, 10, 10, 11, 10, 9, 9, 9},         // dog
};

const bool shadowEnables_g[SKELETON_MAX] = {true, true, true, true, false, true};
const float shadowHeights_g[SKELETON_MAX] = {2.0f, 2.0f, 1.5f, 2.0f, 1.0f, 1.0f};
const float shadowWidths_g[SKELETON_MAX] = {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f};
const float pedShadowSunHeight_g = 1.4f;

a_ASSkinBank* CAnimatedNPC::s_pSharedSkinBank = nullptr;

namespace {

// Compared with the change in the x or z component of the facing, not with an angle. Facing along
// an axis it trips at 2 degrees; at 45 degrees to the axes it takes about 2.8.
constexpr float kTurnThreshold = 0.0349066f; // 2 degrees
constexpr int kTurnUpdates = 12;
constexpr float kHeadLimit = 1.2566371f;     // 72 degrees
constexpr float kBirdClimb = 0.00395161f;
constexpr float kBodyRadius = 1.5f;
// Below 1024 neighbouring floats lie at most 2^-14 (about 0.00006) apart, still far finer than one
// frame's advance of about 0.03 in a 30-key motion.
constexpr float kLoopWrap = 1024.0f;

// The upper bound is included because ACTION_ID_MAX is a legal value of both action fields,
// meaning none; npcActionMotion then gives it no motion.
bool IsAction(int a) { return a >= 0 && a <= ACTION_ID_MAX; }

// The position in the loop of a motion time that grows without limit.
float LoopPhase(float offset)
{
    // Floor rounds down for negative times too, so 3.25 and -0.75 both give 0.25. An infinite
    // offset gives NaN here and falls back to 0.
    const float f = offset - std::floor(offset);
    return std::isfinite(f) ? f : 0.0f;
}

float MotionDistance(s_ASMotion* m, float offset)
{
    return m ? asGetMotionDistance(m, LoopPhase(offset)) : 0.0f;
}

// The signed planar angle that turns a onto b (positive turns +z towards +x).
float PlanarAngle(const MAv3& a, const MAv3& b)
{
    const float la = std::sqrt(a.x() * a.x() + a.z() * a.z());
    const float lb = std::sqrt(b.x() * b.x() + b.z() * b.z());
    // A direction with no planar length has no bearing, and dividing by it would give NaN. The
    // negated tests also reject lengths that are NaN.
    if (!(la > 1e-6f) || !(lb > 1e-6f))
        return 0.0f;
    float c = (a.x() * b.x() + a.z() * b.z()) / (la * lb);
    // Rounding can push the cosine of two parallel vectors just past 1, where acos returns NaN;
    // that would spoil the facing for good.
    c = c > 1.0f ? 1.0f : c < -1.0f ? -1.0f : c;
    const float angle = std::acos(c);
    // From +z (0,0,1) to +x (1,0,0) the cross term is 1 and the result +1.5708; swapping the two
    // gives -1.5708.
    return a.z() * b.x() - a.x() * b.z() < 0.0f ? -angle : angle;
}

// Uses the same sign as PlanarAngle: turning (0,0,1) by +1.5708 gives (1,0,0), so rotating a by
// PlanarAngle(a, b) brings it onto b's bearing.
MAv3 RotateAboutY(const MAv3& v, float angle)
{
    const float c = std::cos(angle), s = std::sin(angle);
    return MAv3(v.x() * c + v.z() * s, v.y(), v.z() * c - v.x() * s);
}

// One 4-byte field of the snapshot. Reading keeps the current value unless the stream had the
// whole field and accept() takes the value read.
template <class T, class Accept>
void SerialiseField(ISerialise& s, T& value, Accept accept)
{
    static_assert(sizeof(T) == 4);
    // Working on a copy keeps a short or refused read from leaving a half-written value in the
    // field. When writing, the copy simply carries the current value out.
    T v = value;
    const unsigned n = s.Serialise(&v, 4);
    if (s.IsReading() && n == 4 && accept(v))
        value = v;
}

bool Finite(float f) { return std::isfinite(f); }

} // namespace

e_Skin npcValidSkin(int skin)
{
    return skin >= 0 && skin < MAX_SKIN_ENUM ? static_cast<e_Skin>(skin) : A1_MALE;
}

e_Skeleton npcSkinSkeleton(int skin)
{
    return SkinSkeletons[npcValidSkin(skin)];
}

int npcActionMotion(int skin, int action)
{
    if (action < 0 || action >= ACTION_ID_MAX)
        return -1;
    return SkeletonActions[npcSkinSkeleton(skin)][action];
}

bool npcIsIdleAction(int action)
{
    return (action >= ACTION_ID_IDLE1 && action <= ACTION_ID_IDLE4) || (action >= ACTION_ID_IDLE5 && action <= ACTION_ID_IDLE7);
}

CAnimatedNPC::CAnimatedNPC()
    : current_position(0.0f, -1000.0f, 0.0f),
      target_position(0.0f, -1000.0f, 0.0f),
      current_groundNormal(0.0f, 1.0f, 0.0f),
      target_direction(0.0f, 0.0f, 1.0f),
      current_direction(0.0f, 0.0f, 1.0f)
{
    GetShadowIndex();
    // Starting both clocks at the present game time keeps the first step from covering all the
    // time before this body existed.
    time_then = time_now = GetGameTime();
}

CAnimatedNPC::~CAnimatedNPC()
{
    ReleaseShadowIndex();
    HeapFree(current_skin_pointer);
}

// The pointer is cleared right after the free, so a missing bank leaves the body without a skin
// and not with a freed one. current_skin must be set before SetMotions, which picks the skeleton
// from it.
void CAnimatedNPC::setSkin(int s)
{
    HeapFree(current_skin_pointer);
    current_skin_pointer = nullptr;
    current_skin = npcValidSkin(s);
    if (s_pSharedSkinBank && s_pSharedSkinBank->skinCount)
        current_skin_pointer = asGetSkin(s_pSharedSkinBank, static_cast<unsigned>(current_skin));
    SetMotions();
}

void CAnimatedNPC::SetMotions()
{
    const int cur = npcActionMotion(current_skin, current_action);
    const int next = npcActionMotion(current_skin, next_action);
    // The sign is tested before the cast, since -1 as unsigned would become a huge motion number.
    current_motion_pointer = cur < 0 ? nullptr : asGetMotion(pedMotionDB, static_cast<unsigned>(cur));
    next_motion_pointer = next < 0 ? nullptr : asGetMotion(pedMotionDB, static_cast<unsigned>(next));
}

// Asking for the current action does not cancel another one that is pending. A new action given
// during a blend replaces the pending one, and the blend carries on into the new motion at its
// present weight.
void CAnimatedNPC::setAction(e_Action a)
{
    if (current_action == a || next_action == a)
        return;
    next_action = a;
    // With no action yet, a becomes current at once so that there is a motion to play. It also
    // stays pending until a blend into itself has run.
    if (current_action == ACTION_ID_MAX)
        current_action = a;
    SetMotions();
}

void CAnimatedNPC::setAnimationOperation(e_AnimOp op)
{
    if (current_op == op)
        return;
    switch (current_op) {
    case ANIM_OP_FROZEN:
    case ANIM_OP_LOOP_FORWARD:
        current_op = op;
        break;
    case ANIM_OP_SINGLE_SHOT_FORWARD:
        current_op = op;
        // Leaving a single shot midway flips the offset within its loop: 0.3 becomes -0.3, which
        // LoopPhase reads as 0.7, and the next loop end comes when the offset climbs past 0.
        animation_offset = std::floor(animation_offset) - animation_offset;
        break;
    default:
        break;
    }
}

void CAnimatedNPC::move_head_by(float delta)
{
    float& angle = current_skeleton.angle_of_head;
    switch (current_action) {
    case ACTION_ID_WALK:
    case ACTION_ID_FALL:
    case ACTION_ID_SCATTER:
    case ACTION_ID_STROLL:
    case ACTION_ID_FLY:
    case ACTION_ID_IDLE5:
    case ACTION_ID_IDLE6:
        // The head swings back towards straight ahead by a fifth per call: 0.5, 0.4, 0.32.
        angle *= 0.8f;
        break;
    case ACTION_ID_IDLE1:
    case ACTION_ID_IDLE2:
    case ACTION_ID_IDLE3:
    case ACTION_ID_IDLE4:
    case ACTION_ID_IDLE7:
    case ACTION_ID_RUN:
    case ACTION_ID_JUMP:
    case ACTION_ID_FLAT:
        // Only people turn their heads.
        if (GetSkeleton() <= SKELETON_FAT && std::isfinite(delta)) {
            // Closes a quarter of the gap per call: from 0 towards 1.0 it goes 0.25, then about
            // 0.44. The skeleton test relies on bird and dog following SKELETON_FAT in the enum,
            // and the finite test keeps a NaN from sticking in the angle.
            angle += (delta - angle) * 0.25f;
            angle = angle > kHeadLimit ? kHeadLimit : angle < -kHeadLimit ? -kHeadLimit : angle;
        }
        break;
    default:
        break;
    }
}

void CAnimatedNPC::Update()
{
    const float now = GetGameTime();
    const float dt = now - time_then;
    time_then = time_now = now;
    // Written as a negated test so that a NaN step is refused along with steps that are too short
    // or run backwards.
    if (!(dt >= 0.01f))
        return;
    if (m_first_update_flag) {
        // The first step that is long enough only sets the clock going; nothing moves on it.
        m_first_update_flag = false;
        return;
    }
    // Motion time runs at 30 key frames per unit of game time, so a step of 1/30 advances one key.
    const float frames = dt * 30.0f;

    // The pending action takes over once the blend into it is done; a flattening or a fall at once.
    if (next_action != ACTION_ID_MAX &&
        ((m_blending && m_blend_offset < 0.001f) || next_action == ACTION_ID_FLAT || next_action == ACTION_ID_FALL)) {
        // SetMotions has to follow both assignments, because the motion that was next becomes the
        // current one and the next pointer must become null.
        current_action = next_action;
        next_action = ACTION_ID_MAX;
        m_blending = false;
        m_blend_offset = 0.0f;
        SetMotions();
        if (current_action == ACTION_ID_FALL && !IsFlyingBird()) {
            // Bodies other than flying birds hold the first pose of the falling motion. A flying
            // bird keeps its animation running.
            animation_offset = 0.0f;
            current_op = ANIM_OP_FROZEN;
        }
    }

    if (turning == 0 && (std::fabs(current_direction.x() - target_direction.x()) > kTurnThreshold ||
                         std::fabs(current_direction.z() - target_direction.z()) > kTurnThreshold)) {
        // The turn is planned once and spread over 12 updates: 90 degrees at multiplier 1 is
        // 1.5708 / 12, about 0.131 radians each. A target that changes meanwhile is not looked at
        // until the count is back to 0.
        turning = kTurnUpdates;
        turn_angle = PlanarAngle(current_direction, target_direction);
        turn_rate = turn_angle * turn_multiplier / static_cast<float>(kTurnUpdates);
    }
    if (turning > 0) {
        current_direction = RotateAboutY(current_direction, turn_rate);
        --turning;
    }

    switch (current_action) {
    case ACTION_ID_WALK:
    case ACTION_ID_RUN:
    case ACTION_ID_JUMP:
    case ACTION_ID_FALL:
    case ACTION_ID_SCATTER:
    case ACTION_ID_STROLL: {
        // The distance comes from the motion itself, so feet and ground agree at speed 1. During a
        // blend both motions' distances are mixed by the same weight that Render uses for the
        // pose.
        float distance = MotionDistance(current_motion_pointer, animation_offset);
        if (m_blending)
            distance = distance * m_blend_offset + MotionDistance(next_motion_pointer, animation_offset) * (1.0f - m_blend_offset);
        current_position += current_direction * (distance * current_speed);
        break;
    }
    default:
        break;
    }

    const bool suddenNext = next_action == ACTION_ID_JUMP || next_action == ACTION_ID_FALL;
    // With frames_between_blend at 3 the speed closes 1/6 of its gap per update, but only 1/36
    // while a jump is pending.
    current_speed += (target_speed - current_speed) / ((suddenNext ? 12.0f : 2.0f) * frames_between_blend);

    if (GetSkeleton() == SKELETON_BIRD && current_action == ACTION_ID_FALL) {
        // For birds the falling action is a climb: the rise per update grows by this amount and
        // reaches its cap of 3 after about 760 updates.
        fly_speed += kBirdClimb;
        if (fly_speed > 3.0f)
            fly_speed = 3.0f;
        current_position = current_position + MAv3(0.0f, fly_speed, 0.0f);
    }

    // An idle pose is held for a while between loops.
    if (pauseCount > 0 && npcIsIdleAction(current_action) && next_action == ACTION_ID_MAX) {
        // Returning here freezes the motion time and so holds the pose; turning and the speed
        // change above still go on.
        if (--pauseCount > 0)
            return;
        if (current_action == ACTION_ID_IDLE1 || current_action == ACTION_ID_IDLE7) {
            // When the hold ends, idles 1 and 7 alternate. The blend is started directly, without
            // waiting for another loop to end.
            next_action = current_action == ACTION_ID_IDLE1 ? ACTION_ID_IDLE7 : ACTION_ID_IDLE1;
            SetMotions();
            m_blending = true;
            m_blend_offset = 1.0f;
        }
    }

    const bool blended = m_blend_offset > 0.001f;
    if (blended) {
        const bool idleSwap = (current_action == ACTION_ID_IDLE1 && next_action == ACTION_ID_IDLE7) ||
                              (current_action == ACTION_ID_IDLE7 && next_action == ACTION_ID_IDLE1);
        // With frames_between_blend at 3, an idle swap takes 36 updates and a jump 3; another
        // action's blend is over in one.
        const float step = idleSwap ? 1.0f / (12.0f * frames_between_blend) : suddenNext ? 1.0f / 3.0f : 1.0f;
        m_blend_offset -= step;
        if (m_blend_offset < 0.0f)
            m_blend_offset = 0.0f;
    }
    // Motion time stands still during a blend, so both motions are mixed at one fixed phase and no
    // loop can end.
    const bool loopedNow = blended ? false : UpdateMotionTime(frames);

    // A blend already running is left to finish: starting it again would hold the body in it.
    if ((loopedNow || suddenNext) && next_action != ACTION_ID_MAX && !m_blending) {
        // An ordinary action gets here only when a loop has ended; a pending jump cuts into the
        // loop.
        m_blending = true;
        m_blend_offset = 1.0f;
    }
}

bool CAnimatedNPC::UpdateMotionTime(float frames)
{
    animation_sign = frames;
    const float before = animation_offset;
    const float count = current_motion_pointer ? static_cast<float>(current_motion_pointer->nKeyFrames) : 0.0f;
    // Without a motion, or with one of no key frames, time stays put; this also avoids dividing by
    // zero.
    if (count > 0.0f) {
        if (current_op == ANIM_OP_SINGLE_SHOT_FORWARD) {
            animation_offset += frames / count;
            if (animation_offset >= 0.95f) {
                // The shot freezes short of 1, because phase 1.0 would wrap round to the first
                // pose. No loop end is reported for it.
                animation_offset = 0.95f;
                current_op = ANIM_OP_FROZEN;
            }
        } else if (current_op == ANIM_OP_LOOP_FORWARD) {
            animation_offset += frames / count;
            // Only the fraction is the place in the loop; whole loops are dropped now and then so
            // that a body looping for hours still has the precision to advance evenly.
            if (animation_offset >= kLoopWrap)
                animation_offset -= std::floor(animation_offset);
        }
    }
    // Comparing whole parts finds a loop end at any step size: 2.98 to 3.01 counts, 3.01 to 3.04
    // does not. Dropping whole loops at 1024 changes the whole part as well, so that loop end is
    // still seen.
    if (std::floor(before) != std::floor(animation_offset)) {
        looped = true;
        // Idles 5 and 6 are left out, so their loops follow one another without a drawn pause.
        const bool idle = (current_action >= ACTION_ID_IDLE1 && current_action <= ACTION_ID_IDLE4) || current_action == ACTION_ID_IDLE7;
        if (idle && !m_blending) {
            // The pause counts updates: a draw of 0.5 gives 49 + 32 = 81 for a bird and 243 for
            // other skeletons.
            pauseCount = static_cast<int>(npcGetNPCRand().get() * 98.0f) + 32;
            if (GetSkeleton() != SKELETON_BIRD)
                pauseCount *= 3;
        }
        return true;
    }
    return false;
}

namespace {

// The light a pedestrian's blob shadow is cast by: the sun's bearing at the fixed height
// pedShadowSunHeight_g, so the blob always falls away from the sun with the same length and
// width, however high the level's sun stands (an overhead sun would cast a blob of no size).
MAv3 PedShadowLight()
{
    MAv3 sun(0.0f, 0.0f, 0.0f);
    GetSunDirection(sun);
    MAv3 bearing(sun[0], 0.0f, sun[2]);
    // A sun straight overhead has no bearing, and a vector of no length cannot be normalised, so
    // +z stands in.
    if (bearing.dot(bearing) < 1e-6f)
        bearing = MAv3(0.0f, 0.0f, 1.0f);
    bearing.Normalize();
    // The bearing has length 1, so a height of 1.4 puts the light about 54 degrees above the
    // horizon.
    return MAv3(bearing[0], pedShadowSunHeight_g, bearing[2]);
}

} // namespace

void CAnimatedNPC::Render(const MAm4& toWorld)
{
    // Squared lengths are compared, which saves a square root. Both early returns come before the
    // shadow, so a body too far away or culled casts none.
    const MAv3 toCamera = current_position - MAv3(renderer_m().frameData.cameraPosition);
    if (toCamera.dot(toCamera) > pedDrawDistance_g * pedDrawDistance_g)
        return;
    BoundingSphere sphere{};
    // The sphere is centred 1 above the body's origin, so it spans heights -0.5 to 2.5.
    sphere.radius_m = kBodyRadius;
    sphere.position_m[1] = 1.0f;
    if (isCulled_renderer(toWorld, MAv4(1.0f, 1.0f, 1.0f, 1.0f), sphere))
        return;
    const e_Skeleton skeleton = GetSkeleton();
    if (shadowEnables_g[skeleton])
        if (CSfxPedShadow* pool = gSfxPedShadow[currentPedShadow])
            pool->AddShadow(current_position, current_groundNormal, shadowHeights_g[skeleton],
                            shadowWidths_g[skeleton], PedShadowLight());
    const float phase = LoopPhase(animation_offset);
    if (current_motion_pointer) {
        if (m_blending && next_motion_pointer)
            asBlendMotion(current_motion_pointer, next_motion_pointer, phase, 1.0f - m_blend_offset, &current_skeleton);
        else
            asApplyMotion(current_motion_pointer, phase, &current_skeleton);
    }
    // Without a motion the figure keeps the last pose it had; one never posed is not drawn.
    if (current_skin_pointer && current_skeleton.nJoints > 0)
        asRenderSkin(current_skin_pointer, &current_skeleton, toWorld);
}

// The order of the calls is the snapshot's layout: eleven fields of 4 bytes, 44 in all. Moving,
// adding or dropping one shifts all that follow it.
BOOL CAnimatedNPC::OnSerialise(ISerialise& s)
{
    auto anyFloat = [](float f) { return Finite(f); };
    auto anyAction = [](s32 a) { return IsAction(a); };
    SerialiseField(s, current_skeleton.angle_of_head, [](float f) { return Finite(f) && std::fabs(f) <= kHeadLimit; });
    // Enums, the turn count and the flag pass through 32-bit locals, so that they are
    // range-checked as plain numbers and the one-byte bool fills a 4-byte field.
    s32 skin = current_skin;
    SerialiseField(s, skin, [](s32 v) { return v >= 0 && v < MAX_SKIN_ENUM; });
    s32 next = next_action, cur = current_action;
    SerialiseField(s, next, anyAction);
    SerialiseField(s, cur, anyAction);
    SerialiseField(s, animation_offset, anyFloat);
    SerialiseField(s, turn_rate, anyFloat);
    SerialiseField(s, turn_angle, anyFloat);
    SerialiseField(s, turn_multiplier, anyFloat);
    SerialiseField(s, m_blend_offset, [](float f) { return Finite(f) && f >= 0.0f && f <= 1.0f; });
    s32 turns = turning;
    SerialiseField(s, turns, [](s32 v) { return v >= 0 && v <= kTurnUpdates; });
    s32 first = m_first_update_flag ? 1 : 0;
    SerialiseField(s, first, [](s32 v) { return v == 0 || v == 1; });
    if (s.IsReading()) {
        // The actions are stored before setSkin, which looks up motions for them.
        next_action = static_cast<e_Action>(next);
        current_action = static_cast<e_Action>(cur);
        turning = turns;
        m_first_update_flag = first != 0;
        // A snapshot of another skin dresses the body in it.
        if (skin != current_skin)
            setSkin(skin);
    }
    SetMotions();
    return 1;
}
