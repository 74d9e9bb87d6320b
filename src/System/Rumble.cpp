/*
 * Drives the first pad's motors from two sources. SurfaceRumble rewrites the shared waveform
 * SurfaceRumbleWF and sends its effect again on each call. A collision goes through
 * GameEventRumble to SetRumble, which just notes a shake class; the next even-frame UpdateRumble
 * starts that class's table and steps through it, one level per call. The two paths meet only in
 * the pad.
 */
#include "System/Rumble.h"

#include <cstring>

#include "Mission/Base.h"
#include "Mission/Mission.h"
#include "System/Input.h"

float CRumbler::SurfaceRumbleWF[3] = {0.5f, 0.5f, 0.0f};
float CRumbler::CollisionRumbleWF[16] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0};
float CRumbler::WheelSpinRumbleWF[3] = {0.5f, 0.5f, 0.0f};

const u8 CPadRumble::Low_shake_data[] = {1, 160, 160, 70, 70, 10, 10, 10, 10, 0};
const u8 CPadRumble::Med_shake_data[] = {1, 200, 200, 100, 70, 70, 70, 70, 70, 10, 10, 10, 0};
const u8 CPadRumble::High_shake_data[] = {1,  255, 255, 220, 200, 170, 140, 80, 80, 80, 80, 70,
                                          70, 70,  70,  70,  10,  10,  10,  10, 10, 10, 0};
// Indexed by shakeType - 1, so the order must follow SHAKE_LOW to SHAKE_HIGH. The 0 that ends each
// table is its only length mark: the low shake's 9 levels last 18 game frames.
const u8* const CPadRumble::shakeData[3] = {Low_shake_data, Med_shake_data, High_shake_data};

CRumbler Rumbler;

IGamepad* ControlDecide(GAMEPAD_ID id) {
    IGamepad *pConsole, *pUSB;
    ControllerDecide(id, &pConsole, &pUSB);
    return pUSB ? pUSB : pConsole;
}

// ---- Shakes ------------------------------------------------------------------------------------

CPadRumble::CPadRumble() : effect{}, waveform{0.0f, WAVEFORM_LOOP}, bEffectSet(false), shakeType(SHAKE_NONE), pShakeData(nullptr) {
    // The effect points into this same object, so a copied CPadRumble would still play the
    // waveform of the one it was copied from.
    effect.pWaveform = waveform;
}

void CPadRumble::SetRumble(float fStrength) {
    // The limits are exclusive: 15000 gives a medium shake, and 2000 or less leaves an already
    // noted request as it was.
    if (fStrength > 15000.0f) shakeType = SHAKE_HIGH;
    else if (fStrength > 7000.0f) shakeType = SHAKE_MEDIUM;
    else if (fStrength > 2000.0f) shakeType = SHAKE_LOW;
}

void CPadRumble::StopRumble() {
    pShakeData = nullptr;
    waveform[0] = 0.0f;
    // Makes the next even-frame update hand the effect to the pad again.
    bEffectSet = false;
    shakeType = SHAKE_NONE;
}

void CPadRumble::UpdateRumble() {
    if (CBase::m_uGameFrame & 1) return;
    if (!bEffectSet && g_IGamepad) {
        g_IGamepad->SetForceEffect(GAMEPAD1, eForceHandle_3, &effect);
        bEffectSet = true;
    }
    if (!CMission::GetInstance()->m_bRecording) {
        // Only the level drops here. pShakeData keeps its place, so an interrupted shake goes on
        // from the same byte when recording resumes.
        waveform[0] = IDLE_LEVEL;
        return;
    }
    // A running shake is not restarted: the request is cleared below, so a hit during a shake is
    // dropped.
    if (shakeType != SHAKE_NONE && !pShakeData) pShakeData = shakeData[shakeType - 1];
    if (!pShakeData) {
        waveform[0] = IDLE_LEVEL;
        shakeType = SHAKE_NONE;
        return;
    }
    // Scales a byte to 0..1 by 1/255: 160 gives about 0.63.
    float fLevel = static_cast<float>(*pShakeData) * 0.003921569f;
    waveform[0] = fLevel < IDLE_LEVEL ? IDLE_LEVEL : fLevel;
    if (*++pShakeData == 0) pShakeData = nullptr;
    shakeType = SHAKE_NONE;
}

// ---- The rumbler -------------------------------------------------------------------------------

CRumbler::CRumbler() : GroundType(DEFAULT_MAT), RumbleSave{}, pRumbleSave(&RumbleSave) {
    static const float kPad[] = {0.5f, 0.5f, 0.2f, 0.7f, 0.2f, 0.7f, 0.3f, 0.3f, 0.7f, 0.8f, 0.2f, 0.5f,
                                 0.5f, 0.9f, 0.1f, 0.9f, 0.7f, 0.3f, 0.4f, 0.0f, 0.2f, 0.2f, 0.2f, 0.4f,
                                 0.5f, 0.4f, 0.4f, 0.4f, 0.4f, 0.8f, 0.8f, 0.9f, 0.5f, 0.6f};
    static_assert(sizeof kPad / sizeof kPad[0] == DOREZEZUV_UR_ADAD + 1);
    std::memcpy(RumbleSave.PadGroundValues, kPad, sizeof kPad);
    RumbleSave.fPadCollisionComp = RumbleSave.fUSBCollisionComp = 1000.0f;
    RumbleSave.fPadSurfaceComp = RumbleSave.fUSBSurfaceComp = 0.016666f;
    RumbleSave.fPadWheelSpinComp = RumbleSave.fUSBWheelSpinComp = 150.0f;
    RumbleSave.WheelSpinMotor = 1;
    RumbleSave.CollisionMotor = 1;
    RumbleSave.SurfaceMotor = 0;
    RumbleSave.USBSurfaceForceType = 0;
    RumbleSave.USBWheelSpinForceType = 1;
    RumbleSave.USBCollisionForceType = 0;
    RumbleSave.SurfaceRumbler.pWaveform = SurfaceRumbleWF;
    RumbleSave.CollisionRumbler.pWaveform = CollisionRumbleWF;
    RumbleSave.WheelSpinRumbler.pWaveform = WheelSpinRumbleWF;
}

void CRumbler::SurfaceRumble(int iGround, float fSpeed) {
    IGamepad* pPad = ControlDecide(GAMEPAD1);
    if (!pPad) return;
    // An index outside the table still sends the effect, at level 0, which replaces the previous
    // ground's rumble.
    float s = 0.0f;
    if (iGround >= 0 && iGround < NUM_MATERIAL_TYPES)
        s = pRumbleSave->PadGroundValues[iGround] * fSpeed * pRumbleSave->fPadSurfaceComp;
    // A ground value of 0.5 at speed 60 gives about 0.5; at speed 200 it would give 1.67 and is
    // cut to 1.
    if (s > 1.0f) s = 1.0f;
    SurfaceRumbleWF[0] = SurfaceRumbleWF[1] = s;
    // The wheel's force has no device behind it.
    switch (pRumbleSave->SurfaceMotor) {
    case 0: pPad->SetForceEffect(GAMEPAD1, eForceHandle_1, &pRumbleSave->SurfaceRumbler); break;
    case 1: pPad->SetForceEffect(GAMEPAD1, eForceHandle_2, &pRumbleSave->SurfaceRumbler); break;
    case 2:
        pPad->SetForceEffect(GAMEPAD1, eForceHandle_1, &pRumbleSave->SurfaceRumbler);
        pPad->SetForceEffect(GAMEPAD1, eForceHandle_2, &pRumbleSave->SurfaceRumbler);
        break;
    default: break;
    }
}

void CRumbler::GameEventRumble(RumbleTypes type, float fStrength, unsigned int, float) {
    if (type != RUMBLE_COLLISION || !ControlDecide(GAMEPAD1)) return;
    padRumble.SetRumble(fStrength);
}
