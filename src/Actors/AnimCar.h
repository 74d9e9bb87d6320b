// CAnimCar: a car that plays back a recorded path (key poses at equal time steps) instead of being
// driven, until the player's car touches it; from then on it is an ordinary car. While it plays,
// its body is posed every frame with the matching velocities, its wheels are posed from the keys,
// and every contact but the player's is refused, so other cars and props pass through it.
//
// The path is the actor's creation data in the mission image, read in place and never written:
// {4 bytes, f32 duration, i32 n, u32 (a pointer slot left alone)}, then n keys of 64 bytes. The
// create record carries the data's size (uContext): the path plays only when it holds at least
// two keys that fit that size.
#pragma once

#include "Actors/Car.h"

// One key of the path as stored.
struct ANIMCAR_KEY {
    float position[4];
    float orientation[4]; // quaternion x, y, z, w
    float compression[4]; // suspension compression of wheels 0 to 3
    float steering;       // cp.wheelAngle units
    u32 unused[3];
};
static_assert(sizeof(ANIMCAR_KEY) == 64);

constexpr unsigned kAnimCarHeadSize = 16;
constexpr DWORD MSG_ANIMCAR_START = 802, MSG_ANIMCAR_STOP = 803;

// The number of keys of a path block of uSize bytes when it can be played, else 0 with the reason
// in *ppszWhy: fewer than two keys, a duration that is not a positive number of seconds, keys past
// the block, or a key that is not a finite pose (a value that is not a number, a position beyond
// 100 km, a quaternion that is zero or has a component beyond 2).
int AnimCarCheckPath(const u8* pData, u64 uSize, const char** ppszWhy);

class CAnimCar : public Car {
    DECLARE_CREATECLASS(CAnimCar)

public:
    DWORD MessageHandler(_tagMESSAGE* pMessage) override;
    BOOL OnSerialise(ISerialise& s) override;
    void Update() override;
    void OnInitialUpdate() override;
    void Create(_tagCREATESTRUCT* pCreate) override;
    void BeforeCollision(COLLISIONINFO* ci) override;

    bool IsPlaying() const { return StartTime != -1.0f && AnimData != nullptr; }
    int GetKeyCount() const { return m_nKeys; }

    int BehaveLikeACar = 0;
    float StartTime = -1.0f;
    const u8* AnimData = nullptr; // the path block; null without one or when it was refused
    int m_nKeys = 0;

private:
    ANIMCAR_KEY Key(int i) const;
    void HoldAtLastKey();
    void PoseWheels(const ANIMCAR_KEY& a, const ANIMCAR_KEY& b, float f, float rollRate);
};
