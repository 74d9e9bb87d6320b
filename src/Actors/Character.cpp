/*
 * Runs a character on foot or wing as a state machine driven by mission messages. Each update
 * advances the animation, probes the ground, measures the threat from the nearest car or a recent
 * explosion into info, and lets GenerateAIEvents choose nextState; UpdateCharacterForAIState then
 * makes it current and sets speed, direction and action. The order matters, since each stage reads
 * what the one before left in info and animation. Costly stages are spread over frames by
 * pedNumber. The explosion record is static and shared by all characters.
 */
#include "Actors/Character.h"

#include <cmath>
#include <cstdio>

#include "Actors/CharacterWorld.h"
#include "Actors/NPCRand.h"
#include "Mission/Mission.h"
#include "Mission/ObjectApi.h"
#include "Mission/PropStreamIn.h"
#include "System/SerialiseFields.h"
#include "System/System.h"
#include "Frontend/FrontendGlobals.h"
#include "hw/trace.h"

IMPLEMENT_CREATECLASS(CCharacter, "CBaseObject", 0)

MAv3 CCharacter::explosionPosition(0.0f, 0.0f, 0.0f);
float CCharacter::explosionRange = 0.0f;
// Far enough back that no explosion counts as active at frame 0: -250 + 150 is still negative.
int CCharacter::explosionFrame = -250;
int CCharacter::pedCounter = 0;

namespace {

constexpr float kCullDistance = 70.0f;
constexpr float kProbeReach = 12.8f;
constexpr float kProbeLift = 0.5f;
// Added to the falling speed once per FindHeight call, not per unit of time.
constexpr float kFallAcceleration = 0.0147147f;
constexpr float kFloorReach = 15.0f;
constexpr float kFloorLift = 0.4f;
constexpr float kWallReach = 0.98f;
constexpr float kWallDistance = 0.7f;
// A normal's y of 0.75 is a slope of about 41 degrees: flatter ground can be stood on, steeper
// faces can count as walls.
constexpr float kSteepNormalY = 0.75f;
// Stands for "nothing near", both as a wall distance and as the car distance when there is no car;
// it must stay above every range tested.
constexpr float kNoWall = 10000.0f;
constexpr int kExplosionFrames = 150;
constexpr float kExplosionReach = 25.0f;
constexpr float kPointReached = 2.75f;
constexpr float kNearestStart = 100000.0f;
// Collision materials the characters know: a drop they fall through, a surface they walk into
// without stopping, and moving things they step aside from rather than flatten against.
constexpr int kMaterialFall = 19;
constexpr int kMaterialSeeThrough = 36;
constexpr int kMaterialVehicle = 11;

// Indexed by state in the transition trace, so the order must follow the state enumeration.
const char* const kStateNames[STATE_MAX] = {"idle", "walk", "run", "jump", "wall", "fall",
                                            "scatter", "stroll", "fly", "flutter", "flinch"};

MAv3 Planar(const MAv3& v) { return MAv3(v.x(), 0.0f, v.z()); }

float PlanarLength(const MAv3& v) { return std::sqrt(v.x() * v.x() + v.z() * v.z()); }

// The planar unit direction of v, or fallback when v has no planar length (or is not finite).
MAv3 PlanarDirection(const MAv3& v, const MAv3& fallback) {
    const float l = PlanarLength(v);
    // Written as a negation so that a length that is not a number also takes the fallback.
    if (!(l > 0.001f) || !std::isfinite(l)) return fallback;
    return MAv3(v.x() / l, 0.0f, v.z() / l);
}

// The signed planar angle turning a onto b: negative when the cross product's y is.
float SignedPlanarAngle(const MAv3& a, const MAv3& b) {
    const float la = PlanarLength(a), lb = PlanarLength(b);
    if (!(la > 1e-6f) || !(lb > 1e-6f)) return 0.0f;
    float c = (a.x() * b.x() + a.z() * b.z()) / (la * lb);
    // Rounding can push the cosine of parallel vectors just past 1, where acos gives no number.
    c = c > 1.0f ? 1.0f : c < -1.0f ? -1.0f : c;
    const float angle = std::acos(c);
    // Turning (0, 0, 1) onto (1, 0, 0) gives 1 for the cross term, hence plus a quarter turn.
    return a.z() * b.x() - a.x() * b.z() < 0.0f ? -angle : angle;
}

// Draws come from one shared generator, so an added or removed draw shifts the values later draws
// receive.
float Rand() { return npcGetNPCRand().get(); }

bool IsState(int s) { return s >= IDLE_STATE && s < STATE_MAX; }

// The idle actions a mission may start or order (idle 7 comes only from the body's pauses).
bool IsOrderedIdle(int a) { return npcIsIdleAction(a) && a != ACTION_ID_IDLE7; }

} // namespace

void pedExplosionAlert(const MAv3& position, float range) { CCharacter::pedExplosionAlert(position, range); }

// There is a single record: a new explosion replaces the previous one, even if that is still
// active.
void CCharacter::pedExplosionAlert(const MAv3& position, float range) {
    explosionPosition = position;
    explosionRange = range;
    explosionFrame = static_cast<int>(CBase::GetGameFrame());
}

bool CCharacter::isExplosionActive() {
    // Widened so that the sum cannot overflow. An explosion at frame 1000 stays active up to and
    // including frame 1150.
    return static_cast<long long>(explosionFrame) + kExplosionFrames >= static_cast<long long>(CBase::GetGameFrame());
}

CCharacter::CCharacter() { animation.setAnimationOperation(ANIM_OP_LOOP_FORWARD); }

CCharacter::~CCharacter() = default;

DWORD CCharacter::MessageHandler(_tagMESSAGE* pMessage) {
    switch (pMessage->dwMessageID) {
    case MSG_CREATE: OnCreate(); break;
    case MSG_DESTROY: OnDestroy(); break;
    case MSG_INITIALUPDATE: OnInitialUpdate(); break;
    case MSG_READPROPERTIES: OnReadProperties(static_cast<IPropStreamIn*>(pMessage->pParam)); break;
    case MSG_UPDATE: Update(); break;
    case MSG_CHARACTER_RENDER: Render(); break;
    case MSG_CHARACTER_ACTION:
        // An order for the action already playing is dropped, so repeating it does not disturb the
        // state or the animation.
        if (static_cast<int>(pMessage->dwParam) != static_cast<int>(animation.current_action))
            OnChangeAction(static_cast<int>(pMessage->dwParam));
        break;
    default: break;
    }
    return CBaseObject::MessageHandler(pMessage);
}

void CCharacter::OnCreate() {
    CAnimatedNPC::s_pSharedSkinBank = CMission::GetInstance()->GetSkinData();
    // The number also picks the frames on which this character probes the ground and thinks, so
    // consecutive numbers spread the load.
    pedNumber = pedCounter++;
    m_update_cull_flag = true;
}

void CCharacter::SetIdle(int action) {
    animation.target_speed = 0.0f;
    animation.setAction(static_cast<e_Action>(action));
}

void CCharacter::OnReadProperties(IPropStreamIn* pStream) {
    if (!pStream) return;
    int initial = ACTION_ID_IDLE1;
    const BOOL bAction = pStream->ReadPropEnum("pInitialAction", initial);
    HOBJECT hPath = nullptr;
    pStream->ReadPropActorRef("pPath", hPath);
    float turn = 1.0f;
    pStream->ReadPropFloat("pTurnRate", turn);
    turnMultiplier = std::isfinite(turn) ? turn : 1.0f;
    float walk = 1.0f;
    pStream->ReadPropFloat("pWalkSpeed", walk);
    if (!std::isfinite(walk)) walk = 1.0f;
    // OnSerialise accepts this same range; the two must be changed together.
    walkSpeed = walk < 0.6f ? 0.6f : walk > 1.5f ? 1.5f : walk;

    // 1-2: the initial action and the state it gives.
    const int action = hPath ? static_cast<int>(ACTION_ID_WALK) : bAction ? initial : static_cast<int>(ACTION_ID_IDLE1);
    // A path reference outranks the initial action property: with one, the action chosen above is
    // walk.
    path = nullptr;
    if (IsOrderedIdle(action)) {
        currentState = IDLE_STATE;
        SetIdle(action);
    } else if (action == ACTION_ID_WALK) {
        path = CharacterPathQuery(hPath);
        if (path) {
            currentState = WALK_STATE;
        } else {
            std::printf("CCharacter %d: its path answers with no points: it stands idle\n", pedNumber);
            currentState = IDLE_STATE;
            SetIdle(ACTION_ID_IDLE1);
        }
    } else if (action == ACTION_ID_SCATTER) {
        // No action is ordered here. StepMoving gives the run once a car comes within 8 times
        // car_too_close.
        currentState = SCATTER_STATE;
    } else {
        currentState = IDLE_STATE;
        SetIdle(ACTION_ID_IDLE1);
    }
    // Equal states keep the first update from treating the starting state as a transition, which
    // would reset timers and animation.
    nextState = currentState;

    // 3: the skin. A number outside the skin table wears skin 0.
    _tagTEXTITEM item{};
    int skin = 0;
    if (pStream->ReadPropTextItem("pSkin", item)) skin = item.iIndex;
    if (skin < 0 || skin >= MAX_SKIN_ENUM) {
        std::printf("CCharacter %d: skin %d is not one of the %d skins: skin 0 is worn\n", pedNumber, skin,
                    static_cast<int>(MAX_SKIN_ENUM));
        skin = 0;
    }
    animation.setSkin(skin);

    // 4: how readily it reacts.
    const e_Skeleton skeleton = animation.GetSkeleton();
    float twitch = skeleton == SKELETON_BIRD || skeleton == SKELETON_DOG ? 1.5f : 1.0f;
    pStream->ReadPropFloat("pTwitchiness", twitch);
    if (!std::isfinite(twitch)) twitch = 1.0f;
    twitch += Rand() * (1.0f / 9.0f);
    if (twitch < 0.2f) twitch = 0.2f;
    // The same factor scales both thresholds: at 1.5 a car counts as too close from half as far
    // again, while the test along its line of travel asks for half as much speed again.
    car_danger_speed *= twitch;
    car_too_close *= twitch;
    // The start phase is drawn here rather than at the initial update: the mission reads the
    // characters' properties in instance order, but broadcasts the initial update in the order of
    // the handle table, which a reload of the same mission changes, and a replay must draw the
    // same phase for the same character as the play it shows.
    m_fStartPhase = Rand();

    // 5: flags.
    int flags = 0;
    pStream->ReadPropInt("pFlags", flags);
    // Bit 2 makes the whole body turn to face the car instead of just the head; bit 4 hides the
    // character in replays.
    if (flags & 2) m_NotABooleanTurnFlag = true;
    if (flags & 4) m_Render_Me_In_Replay = false;
}

// Of equally near points the lowest index wins. Without points the answer is 0, so callers need a
// path before using it as an index.
int CCharacter::NearestPathPoint() const {
    const int n = PathPointCount();
    int best = 0;
    float bestDistance = kNearestStart;
    const MAv3 at = animation.current_position;
    for (int i = 0; i < n; ++i) {
        const float d = (PathPoint(i) - at).length();
        if (d < bestDistance) {
            bestDistance = d;
            best = i;
        }
    }
    return best;
}

// Needs a path with points and a valid currentWayPoint. A character standing right on the point
// keeps its old target direction.
void CCharacter::SetWalkTarget() {
    const MAv3 point = PathPoint(currentWayPoint);
    animation.target_position = point;
    animation.target_speed = walkSpeed;
    animation.target_direction = PlanarDirection(point - animation.current_position, animation.target_direction);
}

void CCharacter::PlaceOnFloor() {
    // The ray starts above the feet so that a floor slightly higher than the placed position is
    // still found. Placed at 10, it starts at 10.4, and a hit 0.9 below gives 9.5.
    const MAv3 start = animation.current_position + MAv3(0.0f, kFloorLift, 0.0f);
    const SCharacterLineHit hit = CharacterWorld().CastLine(info.carBody, start, MAv3(0.0f, -1.0f, 0.0f), kFloorReach);
    // With no floor in reach the character stays where it was placed and m_placedOnFloor is not
    // set.
    if (!hit.bHit || !std::isfinite(hit.fDistance)) return;
    m_placedOnFloor = true;
    animation.current_position = MAv3(start.x(), start.y() - hit.fDistance, start.z());
}

void CCharacter::OnInitialUpdate() {
    // In this one stunt the characters keep updating however far the player's car is.
    if (CMission::GetInstance()->GetMissionType() == 1 && g_pSystem && g_pSystem->GetFullStuntNum() == 16)
        m_update_cull_flag = false;

    MAm4 placement = MAm4::CreateIdentity();
    GetObjectOrientation(m_hThisObject, &placement);
    animation.current_position = GetObjectPosition(m_hThisObject);
    PlaceOnFloor();
    animation.target_position = animation.current_position;
    animation.current_groundNormal = MAv3(0.0f, 1.0f, 0.0f);
    const MAv3 facing = PlanarDirection(MAv3(placement[2]), MAv3(0.0f, 0.0f, 1.0f));
    animation.current_direction = animation.target_direction = facing;

    if (currentState == WALK_STATE && path) {
        // Comes after PlaceOnFloor because the nearest point is measured from the settled
        // position. The walker then faces its target at once rather than turning towards it.
        currentWayPoint = nextWayPoint = NearestPathPoint();
        SetWalkTarget();
        animation.current_direction = animation.target_direction;
        animation.setAction(ACTION_ID_WALK);
    }

    animation.animation_offset = m_fStartPhase;
    // A pending action is made current here, so that the motions are ready before the first
    // animation update.
    if (animation.next_action != ACTION_ID_MAX) {
        animation.current_action = animation.next_action;
        animation.next_action = ACTION_ID_MAX;
        animation.SetMotions();
    }
    animation.turn_multiplier = turnMultiplier;
    // Drawn through message 21 only. Suppressed rendering would keep the mission from sending it
    // at all, so the character never sets that flag itself.
    AddObjectFlags(m_hThisObject, OF_NOTIFYON3DRENDER);
    SetPosition(animation.current_position);
    MAv3 d = animation.current_direction;
    OrientFromDirection(d);
}

void CCharacter::Update() {
    SCharacterCar player{}, chase{};
    CharacterWorld().ReadCars(player, chase);
    // Beyond the cull distance nothing advances: animation, falling, timers and a pending
    // nextState all wait until the player's car is near again. Without a player's car there is no
    // culling.
    if (m_update_cull_flag && player.bPresent && (player.vectPosition - animation.current_position).length() > kCullDistance) {
        animation.current_groundNormal = MAv3(0.0f, 0.0f, 0.0f);
        return;
    }

    animation.Update();

    // The ground.
    if (currentState == FLY_STATE || currentState == FLUTTER_STATE) {
        animation.current_groundNormal = MAv3(0.0f, 0.0f, 0.0f);
    } else {
        // Calm states probe the ground on one frame in four, the others on each frame. Number 6
        // has low bits 2, so it probes on frames 2, 6, 10 and so on.
        const bool calm = currentState == IDLE_STATE || currentState == WALK_STATE || currentState == WALL_STATE;
        if (!calm || (CBase::GetGameFrame() & 3u) == (static_cast<u32>(pedNumber) & 3u)) {
            // Only a change of the flag alters the state, so a continuing fall does not request
            // the same transition again.
            const bool wasFalling = m_fallingflag;
            FindHeight();
            if (m_fallingflag && !wasFalling) nextState = FALL_STATE;
            else if (!m_fallingflag && wasFalling) nextState = IDLE_STATE;
        }
    }

    SetPosition(animation.current_position);
    MAv3 d = animation.current_direction;
    if (PlanarLength(d) > 0.001f) OrientFromDirection(d);

    if (!player.bPresent) {
        // A flyby: the walkers only follow their paths.
        if (currentState == WALK_STATE && path) {
            const MAv3 point = PathPoint(currentWayPoint);
            const MAv3 at = animation.current_position;
            // The distance is the sum of the two planar offsets, not a straight line: 2 along x
            // and 0.7 along z make 2.7, which counts as reached. Height is ignored.
            if (std::fabs(at.x() - point.x()) + std::fabs(at.z() - point.z()) < kPointReached)
                nextWayPoint = (currentWayPoint + 1) % PathPointCount();
        }
    } else {
        // Runs on each unculled frame so that the distance tested next is fresh. The full decision
        // is made on one frame in eight, or on each frame once the car is within 10 times
        // car_too_close.
        PreCalculateAIInfo();
        if ((CBase::GetGameFrame() & 7u) == (static_cast<u32>(pedNumber) & 7u) ||
            info.carDistance < 10.0f * car_too_close) {
            CalculateAIInfo();
            GenerateAIEvents();
            if (m_NotABooleanTurnFlag) {
                animation.target_direction = PlanarDirection(info.carPos - animation.current_position, animation.target_direction);
            } else if (currentState == IDLE_STATE || currentState == RUN_STATE || currentState == JUMP_STATE ||
                       currentState == WALL_STATE || currentState == SCATTER_STATE) {
                animation.move_head_by(info.headTurnDelta);
            }
        }
    }
    // Called even on frames without a decision, since the ground probe or an ordered action may
    // have left a pending state.
    UpdateCharacterForAIState();
}

void CCharacter::FindHeight() {
    // The speed builds up on each call; standing on ground sets it back to 0, so it grows only
    // while there is a drop.
    m_fallingSpeed += kFallAcceleration;
    const MAv3 start = animation.current_position + MAv3(0.0f, kProbeLift, 0.0f);
    const SCharacterLineHit hit = CharacterWorld().CastLine(nullptr, start, MAv3(0.0f, -1.0f, 0.0f), kProbeReach);
    // A distance outside the probe, or one that is not a number, counts as a miss, and the ground
    // is then taken to be a full reach away.
    const bool bHit = hit.bHit && hit.fDistance >= 0.0f && hit.fDistance <= kProbeReach;
    const float d = bHit ? hit.fDistance : kProbeReach;
    const int material = bHit ? hit.iMaterial : -1;
    const MAv3 normal = bHit && d > 0.0f && std::isfinite(hit.vectNormal.y()) ? hit.vectNormal : MAv3(0.0f, 1.0f, 0.0f);
    animation.current_groundNormal = normal;

    // Lands when the floor lies within this step's fall below the feet; the lift is added because
    // the ray starts 0.5 higher. At speed 0.1 a floor found less than 0.6 down the ray is landed
    // on, which keeps the fall from stepping through it.
    if (d > 0.00001f && d < m_fallingSpeed + kProbeLift && material != kMaterialFall && std::fabs(normal.y()) > kSteepNormalY) {
        m_fallingSpeed = 0.0f;
        m_fallingflag = false;
        animation.current_position = MAv3(start.x(), start.y() - d, start.z());
        return;
    }
    // A fall ends only on landing: a faller passing 2 above the ground is still falling.
    if ((bHit && material == kMaterialFall) || (bHit && d >= 2.0f)) m_fallingflag = true;
    else m_fall_delay_count = 0;
    // Drops by one step when the floor is further than that step, or is of the material that is
    // fallen through. Otherwise, as on a slope too steep to land on, the height is held and the
    // speed cleared.
    if (d >= m_fallingSpeed + kProbeLift || material == kMaterialFall) {
        const MAv3 p = animation.current_position;
        animation.current_position = MAv3(p.x(), p.y() - m_fallingSpeed, p.z());
    } else {
        m_fallingSpeed = 0.0f;
    }
}

// Fills info with the one threat to react to and returns false when there is none. Velocity and
// position still have their height here; PreCalculateAIInfo flattens them afterwards.
bool CCharacter::GetCarData() {
    SCharacterCar player{}, chase{};
    CharacterWorld().ReadCars(player, chase);
    const MAv3 at = animation.current_position;
    info.runfromExplosion = 0;
    const SCharacterCar* pCar = nullptr;
    if (chase.bPresent && player.bPresent) {
        const float d1 = (chase.vectPosition - at).length(), d2 = (player.vectPosition - at).length();
        // The chase car is handicapped by 1. At 5 against the player's 5.5 the player's car is
        // still taken; against 7 the chase car is, with 6 as its distance.
        const bool takePlayer = !(d1 + 1.0f < d2);
        pCar = takePlayer ? &player : &chase;
        info.carDistance = d2 < d1 + 1.0f ? d2 : d1 + 1.0f;
        info.carIsPlayerCar = takePlayer;
    } else if (player.bPresent || chase.bPresent) {
        pCar = player.bPresent ? &player : &chase;
        info.carDistance = (pCar->vectPosition - at).length();
        info.carIsPlayerCar = player.bPresent;
    }
    if (player.bPresent) info.playerCarPos = player.vectPosition;

    const float toExplosion = (explosionPosition - at).length();
    // Only idle or walking characters are startled by an explosion, and only when it is nearer
    // than the chosen car.
    if (isExplosionActive() && (currentState == IDLE_STATE || currentState == WALK_STATE) &&
        toExplosion <= kExplosionReach && (!pCar || toExplosion < info.carDistance)) {
        info.carIsPlayerCar = 0;
        info.runfromExplosion = 1;
        info.carDistance = 0.1f;
        info.carPos = explosionPosition;
        // The explosion poses as a car driving straight at the character, so the later steps need
        // no case of their own for direction.
        info.carVelocity = at - explosionPosition;
        info.carBody = nullptr;
        return true;
    }
    if (!pCar) {
        info.carBody = nullptr;
        return false;
    }
    info.carPos = pCar->vectPosition;
    info.carVelocity = pCar->vectVelocity;
    info.carBody = pCar->pBody;
    return true;
}

void CCharacter::PreCalculateAIInfo() {
    if (!GetCarData()) {
        // The large distance and zero speed keep the tests that follow from seeing a car.
        info.carSpeed = 0.0f;
        info.carDistance = kNoWall;
        info.dirCarVel = MAv3(0.0f, 0.0f, 0.0f);
        return;
    }
    // Vertical speed and height are saved before the velocity is flattened, because
    // CalculateAIInfo needs them to tell whether the character is above the car.
    info.carYVelocity = info.carVelocity.y();
    info.carYPos = info.carPos.y();
    info.carVelocity = Planar(info.carVelocity);
    info.pedPos = animation.current_position;
    info.car2Person = Planar(info.pedPos - info.carPos);
    info.carSpeed = info.carVelocity.length();
    // Replaces the distance from GetCarData, handicap and explosion value included, with the
    // planar one.
    info.carDistance = info.car2Person.length();
    // Latched once the car has moved: walkers do not stop for a car that has been parked since the
    // start.
    if (info.carSpeed > 0.4f) info.carHasMoved = 1;
    info.dirCarVel = info.carSpeed > 0.001f ? info.carVelocity / info.carSpeed : MAv3(0.0f, 0.0f, 0.0f);
}

void CCharacter::CalculateAIInfo() {
    // Holds for a character more than 1.5 above a player's car that is not rising, as on a bridge
    // over it.
    info.aboveorbelowcar = info.carIsPlayerCar && info.pedPos.y() - info.carYPos > 1.5f && info.carYVelocity < 0.3f;
    info.futureCarPos = info.carPos + info.dirCarVel * 10.0f;
    info.futureCarDistance = PlanarLength(info.pedPos - info.futureCarPos);
    // For travel along (0, 0, 1) this is (1, 0, 0), so leftRight is positive on the +x side, and
    // its size is the distance from the car's line of travel.
    const MAv3 cross(info.dirCarVel.z(), 0.0f, -info.dirCarVel.x());
    const float l = cross.length();
    info.dirCarVelCross = l < 0.001f ? MAv3(0.0f, 0.0f, 0.0f) : cross / l;
    const MAv3 across = info.car2Person - info.dirCarVel * info.car2Person.dot(info.dirCarVel);
    info.leftRight = across.dot(info.dirCarVelCross);
    // True between the car and the point 10 ahead of it. With the car at 0 heading along +z, a
    // character at z 4 is in range; one at 12 or -1 is not.
    info.inRange = info.carSpeed > 0.001f && (info.pedPos - info.futureCarPos).dot(info.carVelocity) < 0.0f &&
                   (info.pedPos - info.carPos).dot(info.carVelocity) > 0.0f;
    info.closeToCar = info.carDistance < car_too_close;
    info.headTurnDelta = SignedPlanarAngle(animation.current_direction, info.carPos - info.pedPos);
    info.carClosing = 0;
}

bool CCharacter::isCarGoingtoHitMe() const {
    // Checked before the height exemption, so an explosion alarms even a character above the car.
    if (info.runfromExplosion) return true;
    if (info.aboveorbelowcar) return false;
    // A fast car threatens a corridor reaching 3 times car_too_close to each side of its path; a
    // slow one threatens by nearness alone.
    if (info.carSpeed > car_danger_speed && info.inRange && std::fabs(info.leftRight) < 3.0f * car_too_close) return true;
    return info.carDistance < car_too_close;
}

// Not the plain opposite of being threatened: unless above the car, the character must also be
// more than 4 away from it.
bool CCharacter::isSafe() const { return info.aboveorbelowcar || (!isCarGoingtoHitMe() && info.carDistance > 4.0f); }

void CCharacter::FindDistanceFromBody() {
    const MAv3 start = animation.current_position + MAv3(0.0f, kProbeLift, 0.0f);
    const MAv3 facing = PlanarDirection(animation.current_direction, MAv3(0.0f, 0.0f, 1.0f));
    const SCharacterLineHit hit = CharacterWorld().CastLine(info.carBody, start, facing, kWallReach);
    bool obstacle = hit.bHit && std::isfinite(hit.fDistance);
    if (obstacle && hit.iMaterial == kMaterialSeeThrough) obstacle = false;
    // A vehicle moving at 0.1 or more is no wall; one at rest can be flattened against.
    if (obstacle && hit.iMaterial == kMaterialVehicle && hit.pBody && CharacterWorld().BodySpeed(hit.pBody) >= 0.1f)
        obstacle = false;
    distanceFromWall = obstacle ? hit.fDistance : kNoWall;
    info.wallNormal = obstacle ? hit.vectNormal : MAv3(0.0f, 0.0f, 0.0f);
    // A miss keeps the last real normal, so the wall state still has a direction to face.
    if (info.wallNormal.dot(info.wallNormal) > 0.0f) info.initalWallNormal = info.wallNormal;
}

bool CCharacter::reachedObstacle() {
    FindDistanceFromBody();
    // Near-level faces, floors and ceilings alike, are excluded by the normal. The ray reaches
    // 0.98, but a wall has to be nearer than 0.7.
    return distanceFromWall < kWallDistance && info.wallNormal.y() > -kSteepNormalY && info.wallNormal.y() < kSteepNormalY;
}

// Chooses nextState only. Where a case makes several tests without leaving, the later ones
// override the earlier, so their order is a priority: falling, tested last, beats a wall when
// running.
void CCharacter::GenerateAIEvents() {
    const bool looped = animation.looped;
    // Cleared as it is read, so one completed loop is acted on in a single pass.
    animation.looped = false;
    const MAv3 at = animation.current_position;
    sound.Update(&at);
    // Counts consecutive safe passes, not frames: a pass may come once in 8 frames when the car is
    // far. One unsafe pass starts it again from 0.
    const auto safeCounter = [this] { safeTimer = isSafe() ? safeTimer + 1 : 0; };

    switch (currentState) {
    case IDLE_STATE:
        if (isCarGoingtoHitMe()) {
            nextState = JUMP_STATE;
            sound.Trigger(animation.current_skin);
        }
        break;
    case WALK_STATE: {
        if (isCarGoingtoHitMe()) {
            nextState = JUMP_STATE;
            sound.Trigger(animation.current_skin);
            break;
        }
        // A car that has moved before and now stands nearby makes the walker stop.
        if (info.carSpeed < 0.4f && info.carDistance < 3.5f * car_too_close && info.carHasMoved) {
            nextState = IDLE_STATE;
            break;
        }
        const int n = PathPointCount();
        // Guards the remainder below against an empty path.
        if (n > 0) {
            const MAv3 point = PathPoint(currentWayPoint);
            if (std::fabs(at.x() - point.x()) + std::fabs(at.z() - point.z()) < kPointReached)
                nextWayPoint = (currentWayPoint + 1) % n;
        }
        break;
    }
    case RUN_STATE:
        safeCounter();
        if (isCarGoingtoHitMe()) {
            jumpTimer = 1;
            nextState = JUMP_STATE;
        }
        if (info.aboveorbelowcar) nextState = STROLL_STATE;
        if (safeTimer >= 9 && looped) {
            nextState = STROLL_STATE;
            break;
        }
        if (reachedObstacle()) nextState = WALL_STATE;
        if (m_fallingflag) nextState = FALL_STATE;
        break;
    case JUMP_STATE:
        if (animation.IsFlyingBird()) {
            nextState = FLY_STATE;
            break;
        }
        // The timer drops only when a loop has completed. Entered at 2, it goes 1, then 0, so a
        // jump lasts two loops before the danger is judged again.
        if (looped && --jumpTimer <= 0) {
            if (isCarGoingtoHitMe()) {
                jumpTimer = 2;
                nextState = JUMP_STATE;
            } else {
                nextState = RUN_STATE;
            }
        }
        if (info.aboveorbelowcar) nextState = STROLL_STATE;
        if (reachedObstacle()) nextState = WALL_STATE;
        if (m_fallingflag) nextState = FALL_STATE;
        break;
    case WALL_STATE:
        safeCounter();
        if (safeTimer >= 9) nextState = IDLE_STATE;
        break;
    case SCATTER_STATE:
        if (m_fallingflag) nextState = FALL_STATE;
        else if (reachedObstacle()) nextState = WALL_STATE;
        break;
    case STROLL_STATE:
        safeCounter();
        if (isCarGoingtoHitMe()) {
            nextState = JUMP_STATE;
            break;
        }
        // A stroller needs 17 safe passes to calm down, against the 9 that end a run.
        if (safeTimer >= 17 && looped) {
            nextState = IDLE_STATE;
            break;
        }
        if (reachedObstacle()) nextState = WALL_STATE;
        if (m_fallingflag) nextState = FALL_STATE;
        break;
    default: break;
    }
}

void CCharacter::StepMoving(bool changed) {
    // Outside this range the heading and speed chosen on entering the state are kept, so a fleeing
    // character does not change course for a distant car.
    if (!changed && !(info.carDistance < 8.0f * car_too_close)) return;
    const MAv3 fallback = PlanarDirection(info.car2Person, PlanarDirection(animation.current_direction, MAv3(0.0f, 0.0f, 1.0f)));
    // Steps to the side of the car's path it is already on, so that it does not cross in front.
    MAv3 dir = info.leftRight >= 0.0f ? info.dirCarVelCross : info.dirCarVelCross * -1.0f;
    if (animation.GetSkeleton() == SKELETON_BIRD) {
        const float r1 = Rand(), r2 = Rand();
        // Birds add a random push away from the car and towards the point 10 ahead of it, which
        // scatters a flock instead of sending it one way.
        dir = dir + (info.pedPos - info.carPos) * (0.1f * r1) - (info.pedPos - info.futureCarPos) * (0.1f * r2);
    }
    // A car standing still gives no line to step out of: away from it, then straight on.
    movingDir = PlanarDirection(dir, fallback);
    // A walk speed of 1 becomes 1.2 strolling, 1.6 jumping and 1.4 in the other states.
    const float factor = currentState == STROLL_STATE ? 1.2f : currentState == JUMP_STATE ? 1.6f : 1.4f;
    movingSpeed = walkSpeed * factor;
    if (animation.current_skin == LOU8_BIRD) {
        animation.target_speed = 2.0f + 6.0f * Rand();
        animation.target_direction = movingDir;
        animation.setAction(ACTION_ID_JUMP);
        return;
    }
    e_Action action = ACTION_ID_MAX;
    switch (currentState) {
    case JUMP_STATE: action = ACTION_ID_JUMP; break;
    case RUN_STATE:
    case SCATTER_STATE: action = ACTION_ID_RUN; break;
    case STROLL_STATE: action = ACTION_ID_STROLL; break;
    default: return; // flutter: neither speed nor action
    }
    animation.target_speed = movingSpeed;
    animation.target_direction = movingDir;
    animation.setAction(action);
}

// Makes the pending state current, with its one-time entry work, then runs the step of the current
// state. The entry work precedes currentState = nextState because the trace needs both names.
void CCharacter::UpdateCharacterForAIState() {
    const bool changed = nextState != currentState;
    if (changed) {
        // The normal is fixed on entry, since the wall state does not cast the ray again while it
        // lasts.
        if (nextState == WALL_STATE) info.initalWallNormal = info.wallNormal;
        if (nextState == IDLE_STATE) SetIdle(ACTION_ID_IDLE1);
        if (nextState == FALL_STATE) {
            animation.target_speed = animation.IsFlyingBird() ? 3.0f + 6.0f * Rand() : 0.2f;
            animation.setAction(ACTION_ID_FALL);
        }
        animation.setAnimationOperation(ANIM_OP_LOOP_FORWARD);
        hw::trace::Report("CCharacter %d: %s -> %s at game frame %u\n", pedNumber, kStateNames[currentState],
                    kStateNames[nextState], static_cast<unsigned>(CBase::GetGameFrame()));
        jumpTimer = 2;
        currentState = nextState;
        safeTimer = 0;
    }
    switch (currentState) {
    case WALK_STATE:
        if (!path) break;
        // The point chosen by the events takes effect here, before SetWalkTarget reads
        // currentWayPoint.
        currentWayPoint = nextWayPoint;
        SetWalkTarget();
        animation.setAction(ACTION_ID_WALK);
        break;
    case RUN_STATE:
    case JUMP_STATE:
    case SCATTER_STATE:
    case STROLL_STATE:
    case FLUTTER_STATE: StepMoving(changed); break;
    case WALL_STATE: {
        const MAv3& n = info.initalWallNormal;
        if (n.dot(n) >= 1e-10f) {
            animation.target_speed = 0.0f;
            // Halved on each update, so a runner brakes over a few frames: 2, 1, 0.5.
            animation.current_speed *= 0.5f;
            const MAv3 facing = PlanarDirection(n, animation.current_direction);
            animation.current_direction = animation.target_direction = facing;
            animation.setAction(ACTION_ID_FLAT);
        }
        break;
    }
    case FLY_STATE:
        // A new speed is drawn on each update spent flying, so the flight is uneven.
        animation.target_speed = 3.0f + 6.0f * Rand();
        animation.setAction(ACTION_ID_FALL);
        break;
    default: break;
    }
}

void CCharacter::OnChangeAction(int action) {
    // Orders other than a permitted idle or walk are ignored, and a walk without a path becomes
    // standing idle.
    if (IsOrderedIdle(action)) {
        nextState = IDLE_STATE;
        SetIdle(action);
    } else if (action == ACTION_ID_WALK) {
        if (path) {
            nextState = WALK_STATE;
            nextWayPoint = NearestPathPoint();
            // Set at once rather than at the next update because SetWalkTarget reads it on the
            // following line.
            currentWayPoint = nextWayPoint;
            SetWalkTarget();
            animation.setAction(ACTION_ID_WALK);
        } else {
            nextState = IDLE_STATE;
            SetIdle(ACTION_ID_IDLE1);
        }
    }
}

void CCharacter::Render() {
    // With the replay flag cleared by the properties, drawing depends on RecordReplay() alone.
    if (!RecordReplay() && !m_Render_Me_In_Replay) return;
    MAm4 world = MAm4::CreateIdentity();
    GetObjectTransform(m_hThisObject, world);
    animation.Render(world);
}

BOOL CCharacter::OnSerialise(ISerialise& s) {
    CBaseObject::OnSerialise(s);
    animation.OnSerialise(s);
    const bool reading = s.IsReading();
    // Each value read back is checked as a property is: one out of range keeps the current value.
    const auto field = [&s, reading](auto& value, auto accept) {
        auto v = value;
        // Every field must report 4 bytes; a short read keeps the current value. The order of the
        // calls below is the record's layout and has to match when writing and reading.
        if (Serialise(s, v) == 4 && reading && accept(v)) value = v;
    };
    // The states pass through 32-bit copies, so a rejected number never reaches the enumerations.
    s32 state = currentState, next = nextState;
    field(state, [](s32 v) { return IsState(v); });
    field(next, [](s32 v) { return IsState(v); });
    currentState = static_cast<e_AIState>(state);
    nextState = static_cast<e_AIState>(next);
    field(jumpHeight, [](float v) { return std::isfinite(v); });
    field(walkSpeed, [](float v) { return v >= 0.6f && v <= 1.5f; });
    field(m_fallingSpeed, [](float v) { return std::isfinite(v) && v >= 0.0f; });
    field(jumpTimer, [](s32 v) { return v >= 0 && v <= 2; });
    field(safeTimer, [](s32 v) { return v >= 0; });
    // The limit comes from the path this character holds now, not from the record, so the path has
    // to be in place before reading.
    const int n = PathPointCount();
    field(nextWayPoint, [n](s32 v) { return v >= 0 && (v < n || v == 0); });
    field(currentWayPoint, [n](s32 v) { return (v >= 0 && v < n) || v == 255; });
    field(m_fallingflag, [](bool) { return true; });
    field(pedNumber, [](s32 v) { return v >= 0; });
    field(m_placedOnFloor, [](bool) { return true; });
    if (reading) {
        // The body keeps no pose in the record: it stands where the restored object stands.
        animation.current_position = GetObjectPosition(m_hThisObject);
        MAm4 placement = MAm4::CreateIdentity();
        GetObjectOrientation(m_hThisObject, &placement);
        // Only the planar heading is restored; an object facing straight up or down keeps the
        // character's present direction.
        animation.current_direction = PlanarDirection(MAv3(placement[2]), animation.current_direction);
    }
    return 1;
}
