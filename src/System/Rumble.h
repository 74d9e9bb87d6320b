// Rumble: a continuous rumble from the ground under the player's car and its speed, on the large
// motor's channel A, and short shakes when the car hits something hard, on its channel B, so the
// two add up on the large motor. Shakes play one byte of their table every second game frame,
// and only while live play is recorded (never during a replay).
#pragma once

#include "Game/MaterialTypes.h"
#include "System/Gamepad.h"

struct RumbleSaveStruct {
    float PadGroundValues[NUM_MATERIAL_TYPES];
    float USBGroundValues[NUM_MATERIAL_TYPES];
    float fPadCollisionComp;
    float fPadSurfaceComp;
    float fPadWheelSpinComp;
    float fUSBCollisionComp;
    float fUSBSurfaceComp;
    float fUSBWheelSpinComp;
    u32 WheelSpinMotor;
    u32 CollisionMotor;
    u32 SurfaceMotor;
    u32 USBSurfaceForceType;
    u32 USBWheelSpinForceType;
    u32 USBCollisionForceType;
    FORCE_EFFECT SurfaceRumbler;
    FORCE_EFFECT CollisionRumbler;
    FORCE_EFFECT WheelSpinRumbler;
};

// Plays the collision shakes on large-motor channel B of the first pad.
class CPadRumble {
public:
    enum { SHAKE_NONE = 0, SHAKE_LOW = 1, SHAKE_MEDIUM = 2, SHAKE_HIGH = 3 };
    // What keeps the pad's waveform running while the motor gives nothing.
    static constexpr float IDLE_LEVEL = 0.0001f;

    CPadRumble();
    void SetRumble(float fStrength);
    void StopRumble();
    void UpdateRumble();

    FORCE_EFFECT effect;
    float waveform[2]; // the level, then "loop": the pad replays the level every frame
    bool bEffectSet;
    int shakeType;
    const u8* pShakeData;

    static const u8 Low_shake_data[];
    static const u8 Med_shake_data[];
    static const u8 High_shake_data[];
    static const u8* const shakeData[3];
};

class CRumbler {
public:
    enum RumbleTypes { ENTRYZERO = 0, RUMBLE_GAMEEVENT = 1, RUMBLE_COLLISION = 2, RUMBLE_EXPLOSION = 3, RUMBLE_WHEELSPIN = 4 };

    CRumbler();
    // Called every frame by the player's car; ground indices outside the table rumble nothing.
    void SurfaceRumble(int iGround, float fSpeed);
    void GameEventRumble(RumbleTypes type, float fStrength, unsigned int uUnused, float fUnused);
    void Update() { padRumble.UpdateRumble(); }
    void Stop() { padRumble.StopRumble(); }

    MaterialTypes GroundType;
    RumbleSaveStruct RumbleSave;
    RumbleSaveStruct* pRumbleSave;
    CPadRumble padRumble;

    static float SurfaceRumbleWF[3];
    static float CollisionRumbleWF[16];
    static float WheelSpinRumbleWF[3];
};

extern CRumbler Rumbler;

// The USB pad of the id if usable, else the console pad if usable, else 0.
IGamepad* ControlDecide(GAMEPAD_ID id);
