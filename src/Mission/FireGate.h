// The fire effects a prop can carry: a burning hoop to jump through and a burning gate whose
// flames run along its bars. The prop makes one when it is built (from its root part's subtype),
// updates and draws it each frame and deletes it with itself. The design choice: the hoop burns
// where it was made, while the gate asks its prop for the panels' current transforms every frame,
// so its flames go with bars that swing or fly off.
#pragma once

#include "System/Heap/HeapNew.h"
#include "system/Maths.h"

class CProp;
class CSfxFenceFire;
class CSfxHoopFire;
class SoundObj3D;

// Base of both effects; deleted through it.
class CFireBase {
    KV_HEAP_NEW

public:
    CFireBase() = default;
    virtual ~CFireBase() = default;
    CFireBase(const CFireBase&) = delete;
    CFireBase& operator=(const CFireBase&) = delete;

    static int refCount;
};

// The fire sound of both kinds: registered with the sound layer's update list on creation, never
// started here; its position and velocity are the effect's own.
SoundObj3D* NewFireSound(const MAv3* pPos, const MAv3* pVel);
void DeleteFireSound(SoundObj3D*& pSound);

class CFlamingHoop : public CFireBase {
public:
    ~CFlamingHoop() override;

    CSfxHoopFire* sfxHoopFire = nullptr;
    SoundObj3D* m_pFireSound = nullptr;
    MAv3 m_vecVel = MAv3(0.0f, 0.0f, 0.0f);
    MAv3 m_vecPos = MAv3(0.0f, 0.0f, 0.0f);
};

// The ring's height above the prop and the turn of the flame ring: atan2(R00, R20) + pi/2 in
// [0, 2 pi).
constexpr float kHoopFireHeight = 6.473f;
float HoopFireAngle(const MAm4& rotation);

class CFireGateProp : public CFireBase {
public:
    enum { NUM_SEGMENTS = 7, NUM_PANELS = 9 };

    CFireGateProp(const MAv3& position, CProp* pProp);
    ~CFireGateProp() override;

    // Segment k runs along the x axis of panel k (panels 6 and 8, the posts, carry none), from
    // (w, 0, 0) to (-w, 0, 0) carried to the world. Returns the number of panel transforms the prop
    // reported; a segment whose panel was not reported collapses to the gate's position.
    int setGateFireArray(Vector3_32* pA, Vector3_32* pB);
    void update(const MAv3& position);
    void render();
    void DeleteSound();
    // The first hard contact silences the gate (and says so); its flames go on.
    void Silence();

    CProp* m_hProp;
    CSfxFenceFire* m_pGfxFire = nullptr;
    SoundObj3D* m_pFireSound = nullptr;
    MAv3 m_vecPos;
    MAv3 m_vecVel = MAv3(0.0f, 0.0f, 0.0f);

    static const float s_fHalfWidth[NUM_SEGMENTS];
};
