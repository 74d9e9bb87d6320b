/*
 * Drives the arena editor's cursor: a spinning marker that roams the arena, or a toy group carried
 * in its place. CArenaCursor holds the actor by handle and passes it updates, while moveBy() sends
 * a requested step to one of two movers. Both try the same list of shorter moves, placing things
 * first and testing for overlap afterwards, and put everything back if none fits. The colour a
 * move settles on is only stored; setColourState() hands it to the group. m_yOrient, counted in
 * turns, serves as the marker's spin and as the carried toy's heading.
 */
#include "Game/Arena/ArenaCursor.h"

#include <cmath>

#include "Game/Arena/ArenaBoundaries.h"
#include "Game/Arena/ArenaCamera.h"
#include "Game/Arena/ArenaEditFlow.h"
#include "Game/Arena/ArenaObjects.h"
#include "Mission/HandleApi.h"
#include "Mission/Mission.h"
#include "Mission/ObjectApi.h"
#include "Mission/Prop.h"
#include "Mission/PropSeams.h"
#include "System/PhysicsSetup.h"
#include "System/System.h"
#include "System/SystemUtilities.h"
#include "physics/objects/obObject.h"

IMPLEMENT_CREATECLASS(CArenaPropCursorActor, "CBaseObject", 0)

CArenaCursor* g_pArenaCursor = nullptr;

namespace {
constexpr float kPi = 3.14159265358979f, kTwoPi = 6.28318531f;
enum : DWORD { MSG_CURSOR_RENDER3D = 21 };
// A move's smaller retries: an eighth of it, then a twentieth along one axis.
constexpr float kRetryScale = 0.125f, kSlideScale = 0.05f;
// How far a cursor standing in a boundary is pushed out each frame, of the push's length.
constexpr float kPushOut = 0.2f;
constexpr float kSpinPerFrame = 0.01f;
} // namespace

SArenaEditorLink& saArenaEditorLink() {
    static SArenaEditorLink s_link;
    return s_link;
}

// The actor.

CArenaPropCursorActor::~CArenaPropCursorActor() { OnDestroy(); }

DWORD CArenaPropCursorActor::MessageHandler(_tagMESSAGE* pMessage) {
    switch (pMessage->dwMessageID) {
    case MSG_CREATE: OnCreate(static_cast<_tagCREATESTRUCT*>(pMessage->pParam)); break;
    case MSG_DESTROY: OnDestroy(); break;
    case MSG_INITIALUPDATE: OnInitialUpdate(); break;
    case MSG_UPDATE: OnUpdate(); break;
    case MSG_CURSOR_RENDER3D: OnRender(); break;
    case MSG_COLLISION:
        if (m_pProp) m_pProp->OnPostCollision(static_cast<COLLISIONINFO*>(pMessage->pParam));
        break;
    case MSG_PRECOLLISION:
        if (m_pProp) m_pProp->OnPreCollision(static_cast<COLLISIONINFO*>(pMessage->pParam));
        break;
    default: break;
    }
    // Messages handled above go on to CBaseObject too, and its result is the one returned, so
    // OnCreate's 1 does not reach the sender.
    return CBaseObject::MessageHandler(pMessage);
}

DWORD CArenaPropCursorActor::OnCreate(_tagCREATESTRUCT*) {
    m_pToyGroup = nullptr;
    m_cursorType = ESACTcursorType_cursor;
    return 1;
}

void CArenaPropCursorActor::OnInitialUpdate() {
    m_yOrient = 0.0f;
    m_bSupressClashSample = false;
    m_colourState = SA_ETCS_toyColourState_normal;
    CMission* pMission = CMission::GetInstance();
    const int iProp = CMission::GetArenaToy(0).iProp;
    // A mission without a marker model leaves a cursor that is neither seen nor touched.
    if (!m_pProp && pMission && iProp >= 0) {
        const MAv3 position = GetObjectPosition(m_hThisObject);
        MAm3 orientation;
        GetObjectOrientation(m_hThisObject, orientation);
        m_pProp = pMission->CreateProp(m_hThisObject, iProp, position, MAq(orientation), PROPCREATE_GEO, 0);
    }
    AddObjectFlags(m_hThisObject, OF_NOTIFYON3DRENDER);
}

void CArenaPropCursorActor::OnUpdate() {
    if (m_cursorType == ESACTcursorType_cursor) {
        // A hundredth of a turn per frame makes a full spin in about 100 frames.
        m_yOrient += kSpinPerFrame;
        if (m_yOrient >= 1.0f) m_yOrient -= 1.0f;
        if (m_pProp) m_pProp->OnUpdate();
    }
    // The marker faces the arena camera, turned on by its spin phase.
    const MAv3 at = GetCursorPosition();
    CArenaCameraActor* pCamera = saGetArenaCameraActor();
    const MAv3 camera = pCamera ? GetObjectPosition(pCamera->GetHandle()) : at;
    // Pi less the arc tangent lies between 0 and two pi, and a spin below 1 adds less than two pi,
    // so one subtraction is enough: with the camera along +z and a spin of 0.75, 2.5 pi becomes
    // 0.5 pi. Without a camera both differences are 0.
    float angle = kPi - std::atan2(camera.x() - at.x(), camera.z() - at.z()) + kTwoPi * m_yOrient;
    if (angle >= kTwoPi) angle -= kTwoPi;
    SetObjectOrientation(m_hThisObject, MAq(0.0f, std::sin(angle * 0.5f), 0.0f, std::cos(angle * 0.5f)));
}

void CArenaPropCursorActor::OnRender() {
    if (m_cursorType == ESACTcursorType_cursor && m_pProp) m_pProp->OnRender(nullptr, nullptr);
}

void CArenaPropCursorActor::OnDestroy() {
    if (m_pProp) PropPoolDeleteProp(m_pProp);
    // Both MSG_DESTROY and the destructor come through here; the null keeps the prop from being
    // deleted twice.
    m_pProp = nullptr;
}

void CArenaPropCursorActor::setCursorTypeOff() {
    m_cursorType = ESACTcursorType_off;
    m_pToyGroup = nullptr;
}

void CArenaPropCursorActor::setCursorTypeCursor() {
    m_cursorType = ESACTcursorType_cursor;
    m_pToyGroup = nullptr;
}

void CArenaPropCursorActor::setCursorTypeToyGroup(CArenaActorGroup* pGroup) {
    if (!pGroup) return;
    m_cursorType = ESACTcursorType_toyGroup;
    m_pToyGroup = pGroup;
    m_yOrient = pGroup->GetOrientY();
    PlaceCursor(pGroup->GetPosition());
}

MAv3 CArenaPropCursorActor::GetCursorPosition() const { return GetObjectPosition(m_hThisObject); }

PHbaseObj* CArenaPropCursorActor::GetCursorPhysics() const {
    OBobject* o = GetPhysicsObject();
    return o ? &o->head : nullptr;
}

void CArenaPropCursorActor::PlaceCursor(const MAv3& pos) { SetObjectPosition(m_hThisObject, pos); }

// True means overlap. The actor is tested where it now stands, so a mover has to place the cursor
// before asking. checkIsWithinLines answers the opposite question, hence the negation.
bool CArenaPropCursorActor::OverlapsBoundary(MAv3* pPush) const {
    if (!g_pArenaBoundaryBoxes) return false;
    if (PHbaseObj* p = GetCursorPhysics()) return g_pArenaBoundaryBoxes->checkCollision(p, pPush);
    // Without a body only the wall lines can hold the cursor back.
    return !g_pArenaBoundaryBoxes->checkIsWithinLines(GetCursorPosition(), pPush);
}

CArenaActorGroup* CArenaPropCursorActor::checkCollision() {
    PHbaseObj* p = GetCursorPhysics();
    return g_pArenaObjects && p ? g_pArenaObjects->checkCollisionAgainst(p, true) : nullptr;
}

void CArenaPropCursorActor::setColourState() {
    if (m_cursorType == ESACTcursorType_toyGroup && m_pToyGroup) m_pToyGroup->setToyColourState(m_colourState);
}

// One step is 1/24 of a turn, 15 degrees. The half-step margins absorb rounding: from 0 a step
// back gives about -0.042, below -1/48, and wraps to 23/24, while a tiny negative becomes 0; from
// 23/24 a step on comes to about 1 and wraps to 0.
float CArenaPropCursorActor::getNewYOrient(signed char rotate, float orient) {
    float o = orient + static_cast<float>(rotate) / 24.0f;
    if (o < 0.0f) return o > -1.0f / 48.0f ? 0.0f : 23.0f / 24.0f;
    if (o > 47.0f / 48.0f) return 0.0f;
    return o;
}

// Works out candidate n without moving anything. For a step of 8 by 4 the four are 8 by 4, 1 by
// 0.5, 0.4 along x alone and 0.2 along z alone; the last two let it slide along an obstacle and
// keep the old heading.
bool CArenaPropCursorActor::attemptMove(int n, const MAv3& p, float o0, float dx, float dz, float o1, MAv3* pPos,
                                        float* pOrient) {
    switch (n) {
    case 0: *pPos = p + MAv3(dx, 0.0f, dz); *pOrient = o1; return true;
    case 1: *pPos = p + MAv3(dx * kRetryScale, 0.0f, dz * kRetryScale); *pOrient = o1; return true;
    case 2: *pPos = p + MAv3(dx * kSlideScale, 0.0f, 0.0f); *pOrient = o0; return true;
    case 3: *pPos = p + MAv3(0.0f, 0.0f, dz * kSlideScale); *pOrient = o0; return true;
    default: return false;
    }
}

void CArenaPropCursorActor::moveBy(float dx, float dz, signed char rotate) {
    switch (m_cursorType) {
    case ESACTcursorType_cursor:
        moveBy_Cursor(dx, dz);
        m_bSupressClashSample = false;
        break;
    case ESACTcursorType_toyGroup:
        // Anything but 0, a shortened step as well as a refused one, sounds the clash once; a full
        // step or a move of the plain cursor arms the sound again.
        if (moveBy_ToyGroup(dx, dz, rotate) == 0) {
            m_bSupressClashSample = false;
        } else if (!m_bSupressClashSample) {
            PlaySound(SA_CURSOR_SOUND_CLASH);
            m_bSupressClashSample = true;
        }
        break;
    default: break;
    }
}

signed char CArenaPropCursorActor::moveBy_Cursor(float dx, float dz) {
    m_colourState = SA_ETCS_toyColourState_normal;
    const MAv3 p = GetCursorPosition();
    const SArenaEditorLink& link = saArenaEditorLink();
    const bool bGliding = link.pSubFlow && *link.pSubFlow == SA_EASF_freeMove_to_toySelect;
    MAv3 push(0.0f, 0.0f, 0.0f);
    // A cursor caught inside a boundary is eased out by a fifth of the push, and the requested
    // step is dropped for that frame. The glide to toy selection skips this easing.
    if (!bGliding && OverlapsBoundary(&push)) {
        PlaceCursor(p + push * kPushOut);
        return 0;
    }
    for (int n = 0; n < 4; ++n) {
        MAv3 at;
        float orient = m_yOrient;
        attemptMove(n, p, m_yOrient, dx, dz, m_yOrient, &at, &orient);
        PlaceCursor(at);
        if (!OverlapsBoundary(nullptr)) return static_cast<signed char>(n);
    }
    PlaceCursor(p);
    return -1;
}

// What counts as a fit depends on how the group stood before the step. From a clear spot it must
// stay clear; from on top of a toy it may go on overlapping toys but not enter a boundary; from
// inside a boundary it may stay there but not add a clash with a toy. Without this, a group that
// began in a clash would be stuck until a single step cleared it.
signed char CArenaPropCursorActor::moveBy_ToyGroup(float dx, float dz, signed char rotate) {
    CArenaActorGroup* g = m_pToyGroup;
    if (!g) return -1;
    auto clashesToy = [&] { return g_pArenaObjects && g_pArenaObjects->checkCollisionAgainst(g, false) != nullptr; };
    auto clashesBounds = [&] { return g_pArenaBoundaryBoxes && g_pArenaBoundaryBoxes->checkCollision(g); };
    const bool wasToys = clashesToy();
    const bool wasBounds = clashesBounds();
    const MAv3 p = GetCursorPosition();
    const float o0 = m_yOrient;
    const float o1 = getNewYOrient(rotate, o0);
    for (int n = 0; n < 4; ++n) {
        MAv3 at;
        float orient = o0;
        attemptMove(n, p, o0, dx, dz, o1, &at, &orient);
        g->moveTo(at, orient);
        m_yOrient = orient;
        PlaceCursor(at);
        if (wasBounds) {
            m_colourState = SA_ETCS_toyColourState_clash;
            if (wasToys || !clashesToy()) return static_cast<signed char>(n);
        } else if (wasToys) {
            if (clashesBounds()) continue;
            m_colourState = clashesToy() ? SA_ETCS_toyColourState_clash : SA_ETCS_toyColourState_selected;
            return static_cast<signed char>(n);
        } else {
            if (clashesBounds() || clashesToy()) continue;
            // A shortened step shows the clash colour even though the new spot is clear, since
            // something blocked the full one.
            m_colourState = n == 0 ? SA_ETCS_toyColourState_selected : SA_ETCS_toyColourState_clash;
            return static_cast<signed char>(n);
        }
    }
    m_colourState = SA_ETCS_toyColourState_clash;
    // The group, the heading and the cursor are restored together, as the loop left them at the
    // last candidate.
    g->moveTo(p, o0);
    m_yOrient = o0;
    PlaceCursor(p);
    return -1;
}

// A boundary overlap undoes the creation and reports no space, whereas an overlap with another toy
// only colours the new one. The group is returned without being attached to the cursor: carrying
// it takes a call to setCursorTypeToyGroup().
CArenaActorGroup* CArenaPropCursorActor::createToyAtCursor(SAETGtoyGroupTypeId type) {
    if (!g_pArenaObjects) return nullptr;
    const MAv3 p = GetCursorPosition();
    if (m_cursorType == ESACTcursorType_toyGroup && m_pToyGroup) m_lastToyOrientY = m_pToyGroup->GetOrientY();
    // The plain cursor's heading is its marker's spin: a new toy takes the last toy's heading
    // instead, so a cancelled toy's turn carries on to the next.
    m_yOrient = m_lastToyOrientY;
    CArenaActorGroup* g = g_pArenaObjects->createToyGroup(type, p, m_yOrient, 0);
    if (!g) return nullptr;
    if (g_pArenaBoundaryBoxes && g_pArenaBoundaryBoxes->checkCollision(g)) {
        if (SA_EIMinfoMessages* pInfo = saArenaEditorLink().pInfoMessage) *pInfo = SA_EIM_NO_SPACE;
        g_pArenaObjects->deleteToyGroup(g);
        return nullptr;
    }
    g->setToyColourState(g_pArenaObjects->checkCollisionAgainst(g, false) ? SA_ETCS_toyColourState_clash
                                                                         : SA_ETCS_toyColourState_normal);
    PlaySound(SA_CURSOR_SOUND_NEWTOY);
    return g;
}

// The owner.

void CArenaCursor::create() {
    if (m_HObjCursor || !g_pSystem) return;
    _tagCREATESTRUCT cs{};
    cs.uSize = CREATESTRUCT_SIZE_TAG;
    cs.uFlags = 8;
    cs.iGeometry = -1;
    m_HObjCursor = g_pSystem->CreateActor("CArenaPropCursorActor", &cs);
}

void CArenaCursor::destroy() {
    // A world reset may have taken the actor (and given its handle to another object) already.
    if (GetActor() && g_pSystem) g_pSystem->DeleteObject(m_HObjCursor);
    // Forgotten even when the actor was already gone, so create() can make a new one.
    m_HObjCursor = nullptr;
}

void CArenaCursor::update() {
    if (m_HObjCursor) SendMessage(m_HObjCursor, MSG_UPDATE, nullptr, 0);
}

// The handle has to be live and its object of this class, as a handle may have passed to something
// else; otherwise the answer is null.
CArenaPropCursorActor* CArenaCursor::GetActor() const {
    _tagHANDLE* h = m_HObjCursor ? GetLiveHandle(m_HObjCursor) : nullptr;
    CCmdTarget* p = h ? h->pClass : nullptr;
    return p && p->IsKindOf(RUNTIME_CLASS(CArenaPropCursorActor)) ? static_cast<CArenaPropCursorActor*>(p) : nullptr;
}

CArenaPropCursorActor* saGetArenaCursorActor() { return g_pArenaCursor ? g_pArenaCursor->GetActor() : nullptr; }

void _saCreateArenaCursor() { g_pArenaCursor = new CArenaCursor; }
void _saDestroyArenaCursor() {
    delete g_pArenaCursor;
    g_pArenaCursor = nullptr;
}
