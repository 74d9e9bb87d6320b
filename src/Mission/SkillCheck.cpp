/*
 * Helpers that question the player's car by message and turn the raw answers into numbers, truth
 * values and vectors, so that the skill nodes need not know how an answer is packed. Speed, wheel
 * spin and the action button come back as the message result, damage through the parameter, and
 * the input stream and physics bodies as addresses. The last helpers report a node's result and
 * measure elapsed time.
 */
#include "Mission/SkillCheck.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "Mission/HandleApi.h"
#include "Mission/Mission.h"
#include "System/Input.h"
#include "System/InputStream.h"
#include "physics/objects/obObject.h"
#include "physics/objects/phObject.h"

// SkillCarInside calls through this pointer without testing it, so it must always hold a function.
int (*g_pfnSkillObjectsIntersect)(PHbaseObj* a, PHbaseObj* b) = &phObjectsIntersect;

namespace {

constexpr float kPi = 3.14159265f;

// Reads a message answer as an address. An answer of 0 becomes a null pointer, which each caller
// tests before use.
template <class T>
T* AnswerPointer(HOBJECT hObject, DWORD dwMessage) {
    return reinterpret_cast<T*>(static_cast<uintptr_t>(SendMessage(hObject, dwMessage)));
}

} // namespace

HOBJECT SkillPlayer() { return CMission::GetInstance()->GetPlayer(); }

// The step through int keeps the sign: an answer of -3 would otherwise become about 4.29 billion.
float SkillSpeed(HOBJECT hCar) { return static_cast<float>(static_cast<int>(SendMessage(hCar, MSG_QUERYSPEED))); }

float SkillDamage(HOBJECT hCar) {
    // This is the result when nothing writes to the parameter.
    float fDamage = 0.0f;
    SendMessage(hCar, MSG_QUERYDAMAGE, &fDamage);
    return fDamage;
}

int SkillWheelSpin(HOBJECT hCar) { return static_cast<int>(SendMessage(hCar, MSG_QUERYWHEELSPIN)); }

bool SkillActionPressed(HOBJECT hCar) { return static_cast<int>(SendMessage(hCar, MSG_QUERYACTIONBUTTON)) > 0; }

bool SkillHandbrakePulled(HOBJECT hCar) {
    IInputStream* pInput = AnswerPointer<IInputStream>(hCar, MSG_QUERYINPUT);
    if (!pInput) return false;
    // The scan starts zeroed, so a stream that fills in nothing reads as no button pressed.
    _tagJOYPADSCAN scan{};
    pInput->GetPadData(&scan, 0);
    return scan.iTriangle != 0 || scan.iCircle != 0;
}

bool SkillCarInside(HOBJECT hVolume, HOBJECT hCar) {
    if (!hVolume || !hCar) return false;
    PHbaseObj* pVolume = AnswerPointer<PHbaseObj>(hVolume, MSG_QUERYPHYSICS);
    PHbaseObj* pCar = AnswerPointer<PHbaseObj>(hCar, MSG_QUERYPHYSICS);
    return pVolume && pCar && g_pfnSkillObjectsIntersect(pVolume, pCar) != 0;
}

bool SkillCarHeading(HOBJECT hCar, MAv3& vectHeading) {
    // The car's body is a dynamic object, whose header leads the record.
    OBobject* pBody = AnswerPointer<OBobject>(hCar, MSG_QUERYPHYSICS);
    if (!pBody) return false;
    vectHeading = (*phObjectToWorldMatrix(pBody))[0];
    return true;
}

float SkillHeadingChange(const MAv3& vectFrom, const MAv3& vectTo) {
    // Rounding can carry the sine a hair past 1 for unit headings: the arcsine would give NaN.
    const float fSine = std::clamp(vectTo.cross(vectFrom)[1], -1.0f, 1.0f);
    // The arcsine alone reaches only a right angle. For a level turn of 120 degrees the sine is
    // 0.866 and the arcsine 60 degrees; the dot product is negative, so the result is 180 - 60 =
    // 120.
    float d = std::asin(fSine);
    if (vectFrom.dot(vectTo) < 0.0f) {
        // A turn of exactly half a circle has a sine of 0: it is pi, the top of the range, not -pi.
        d = d >= 0.0f ? kPi - d : -kPi - d;
    }
    return d;
}

// The node switches itself off last, after both messages have gone out.
void SkillSucceed(CMissionNode& node) {
    node.SendSuccessMsg();
    node.SendSpecificMsg(MSG_ENABLE);
    DisableLogicNode(node.GetThisObject());
}

void SkillFail(CMissionNode& node) {
    node.SendFailedMsg();
    node.SendSpecificMsg(MSG_DISABLE);
    DisableLogicNode(node.GetThisObject());
}

// From frame 4294967290 to frame 44 the counter wraps, and the difference is still 50 frames, or
// 1.0 s.
float SkillSecondsSince(u32 uFrame) { return static_cast<float>(static_cast<u32>(CBase::GetGameFrame() - uFrame)) * 0.02f; }
