/*
 * Flies a blimp round a closed loop over the arena while it bobs up and down. Two phases, one for
 * the loop and one for the bob, are the whole state of the motion: each update steps them, and
 * getPosition turns them into a point. The visible prop is made at the initial update and may be
 * missing, so its uses in drawing and updating are guarded.
 */
#include "Game/Arena/ArenaBlimp.h"
#include "Game/Arena/ArenaPropActor.h"

#include <cmath>

#include "Mission/Base.h"
#include "Mission/Mission.h"
#include "Mission/ObjectApi.h"
#include "Mission/Prop.h"
#include "Renderer/Renderer.h"

IMPLEMENT_CREATECLASS(CArenaBlimp, "CBaseObject", 0)

namespace {
enum : DWORD { MSG_DRAW3D = 21 };
constexpr float kTwoPi = 6.28318531f;
// The path's axes are a fifth of a half turn (36 degrees) out of step.
constexpr float kPathSkew = 0.62831855f;
// Half extents: the loop spans 552 in x and 304 in z.
constexpr float kPathHalfX = 276.0f, kPathHalfZ = 152.0f;
constexpr float kCruiseHeight = 78.0f, kBobHeight = 2.0f;
} // namespace

CArenaBlimp::~CArenaBlimp() { OnDestroy(); }

DWORD CArenaBlimp::MessageHandler(_tagMESSAGE* pMessage) {
    switch (pMessage->dwMessageID) {
    case MSG_CREATE: OnCreate(static_cast<_tagCREATESTRUCT*>(pMessage->pParam)); break;
    case MSG_DESTROY: OnDestroy(); break;
    case MSG_INITIALUPDATE: OnInitialUpdate(); break;
    case MSG_UPDATE: OnUpdate(); break;
    case MSG_DRAW3D:
        if (m_pProp) m_pProp->OnRender(nullptr, nullptr);
        break;
    default: break;
    }
    return CBaseObject::MessageHandler(pMessage);
}

void CArenaBlimp::OnCreate(_tagCREATESTRUCT*) {
    m_iteratePos = 0.0f;
    m_iterateBob = 0.0f;
}

void CArenaBlimp::OnInitialUpdate() {
    CMission* pMission = CMission::GetInstance();
    // A second initial update would lose the first prop's pool slots.
    if (m_pProp || !pMission) return;
    const MAv3 position = GetObjectPosition(m_hThisObject);
    MAm3 orientation;
    GetObjectOrientation(m_hThisObject, orientation);
    // A mission without a blimp model leaves the blimp unseen; it still flies its path.
    m_pProp = pMission->CreateProp(m_hThisObject, CMission::GetArenaToy(SA_BLIMP_TOY_ENTRY).iProp, position,
                                   MAq(orientation), 0, 0);
    // Asks for the 3D draw notification, on which MessageHandler renders the prop.
    AddObjectFlags(m_hThisObject, OF_NOTIFYON3DRENDER);
}

void CArenaBlimp::OnDestroy() { saDeleteArenaProp(m_pProp); }

// One subtraction is enough for a phase in 0 to 1 and a step below 1: 0.75 + 0.5 wraps to 0.25.
// Negative results are not wrapped.
float CArenaBlimp::stepPhase(float phase, float step) {
    phase += step;
    if (phase >= 1.0f) phase -= 1.0f;
    return phase;
}

// At pos 0 and bob 0, x is 0, b wraps from -36 to 324 degrees, z is about 123 and y is 78.
void CArenaBlimp::getPosition(float* x, float* y, float* z, float pos, float bob) {
    const float a = kTwoPi * pos;
    *x = kPathHalfX * std::sin(a);
    float b = a - kPathSkew;
    if (b < 0.0f) b += kTwoPi;
    *z = kPathHalfZ * std::cos(b);
    const float c = kTwoPi * bob;
    *y = kCruiseHeight + kBobHeight * std::sin(c);
}

void CArenaBlimp::setParams(float pos, float bob) {
    m_iteratePos = pos;
    m_iterateBob = bob;
    updatePosition(true);
}

void CArenaBlimp::updatePosition(bool bInitial) {
    MAv3 at(0.0f, 0.0f, 0.0f);
    getPosition(&at[0], &at[1], &at[2], m_iteratePos, m_iterateBob);
    if (bInitial) {
        SetObjectPosition(m_hThisObject, at);
        // There is no earlier position to take a heading from, so the blimp faces the point the
        // next update will move it to.
        MAv3 ahead(0.0f, 0.0f, 0.0f);
        getPosition(&ahead[0], &ahead[1], &ahead[2], stepPhase(m_iteratePos, SA_BLIMP_POS_STEP),
                    stepPhase(m_iterateBob, SA_BLIMP_BOB_STEP));
        LookAt(ahead);
        return;
    }
    // Turn first, then move: the object still stands at its previous point, so it faces along its
    // travel. After the move it would be looking at its own position.
    LookAt(at);
    SetObjectPosition(m_hThisObject, at);
}

void CArenaBlimp::OnUpdate() {
    m_iteratePos = stepPhase(m_iteratePos, SA_BLIMP_POS_STEP);
    m_iterateBob = stepPhase(m_iterateBob, SA_BLIMP_BOB_STEP);
    updatePosition(false);
    if (m_pProp) m_pProp->OnUpdate();
}
