// The arena editor's one camera, in four modes: a fly-through of the arena along Bezier curves
// for the opening show, the edit view orbiting the cursor under the sticks (which also drives the
// cursor), a slow orbit of the podium for car select, and a swoop that carries the view from one
// mode to the next. Every position but the fly-through's is kept inside the arena by the boundary
// lines. CArenaCamera owns the actor for the arena (g_pArenaCamera) and makes it the system camera.
#pragma once

#include "Actors/BaseCamera.h"
#include "System/Heap/HeapNew.h"
#include "system/Maths.h"
#include "system/Types.h"

struct _tagJOYPADSCAN;

enum ESACTcameraType {
    ESACTcameraType_swoop = 0,
    ESACTcameraType_vanity = 1,
    ESACTcameraType_edit = 2,
    ESACTcameraType_vehicle = 3,
};

struct SBezPoint {
    float pos[3];
    float look[3];
};
struct SBezCurve {
    SBezPoint point[4];
    float speed; // curve progress per frame
};
enum { SA_BEZ_CURVES = 5 };
const SBezCurve& saGetBezCurve(int i);

struct SArenaCamInterpolate {
    float tween = 0.0f;
    float speed = 0.0f;
    MAv3 vecPosFrom{0.0f, 0.0f, 0.0f};
    MAv3 vecPosTo{0.0f, 0.0f, 0.0f};
    MAv3 vecLookAtFrom{0.0f, 0.0f, 0.0f};
    MAv3 vecLookAtTo{0.0f, 0.0f, 0.0f};
};

class CArenaCameraActor : public CBaseCamera {
    DECLARE_CREATECLASS(CArenaCameraActor)

public:
    ~CArenaCameraActor() override = default;
    void OnUpdate() override;
    void OnDestroy() override {}
    void OnCreate(_tagCREATESTRUCT* pCreate) override;

    // A new mode, reached through a swoop; nothing for the current mode, and the swoop is not
    // restarted while one runs.
    void setCameraType(ESACTcameraType type);
    ESACTcameraType getCameraType() const { return m_cameraType; }
    void setFlagFreezeCam(unsigned int bFreeze) { m_bFreezeCam = bFreeze ? 1 : 0; }
    void speedUpSwoop() { m_swoop.bSpeedupSwoop = 1; }

    void getPosCamera(MAv3* pPos, MAv3* pLook, ESACTcameraType type) const;
    static void getPosVanity(MAv3* pPos, MAv3* pLook, int curve, float pointTween, bool bReverse);
    void getPosEdit(MAv3* pPos, MAv3* pLook) const;
    void getPosVehicle(MAv3* pPos, MAv3* pLook, float angle) const;

    static float Bezier4(float t, float p0, float p1, float p2, float p3);
    static float getPadLongest(float a, float b);

    // One frame of the edit view from a pad scan (the pad's input is ignored while frozen).
    void OnUpdateEdit(const _tagJOYPADSCAN& pad);
    HOBJECT GetHandle() const { return m_hThisObject; }

    ESACTcameraType m_cameraType = ESACTcameraType_vanity;
    BOOL m_bFreezeCam = 0;
    struct {
        ESACTcameraType camRequested = ESACTcameraType_vanity;
        SArenaCamInterpolate interpolate;
        BOOL bSpeedupSwoop = 0;
    } m_swoop;
    struct {
        int curve = 0;
        float pointTween = 0.0f;
        bool bReverse = false;
    } m_vanity;
    struct {
        float elevation = 0.0f;
        signed char toyOrientationDebounce = 0;
        float orientation = 0.5f;
        float zoom = 0.5f;
    } m_edit;
    struct {
        MAv3 vecPodium{0.0f, 0.0f, 0.0f};
        SArenaCamInterpolate interpolate; // tween: the orbit angle in turns; speed: turns a frame
    } m_vehicle;

private:
    void setCameraTypeSwoop(ESACTcameraType type);
    // One step of the swoop; true when it has arrived.
    bool StepSwoop();
    void StepVanity();
    void StepVehicle();
    void Place(const MAv3& pos, const MAv3& look);

    MAv3 m_vecLook{0.0f, 0.0f, 0.0f};
};

class CArenaCamera {
    KV_HEAP_NEW

public:
    CArenaCamera() = default;
    ~CArenaCamera() { destroy(); }
    CArenaCamera(const CArenaCamera&) = delete;
    CArenaCamera& operator=(const CArenaCamera&) = delete;

    void create(ESACTcameraType type);
    void destroy();
    void update();
    CArenaCameraActor* GetActor() const;

    HOBJECT m_hObjCamera = nullptr;
};

extern CArenaCamera* g_pArenaCamera;
void _saCreateArenaCamera();
void _saDestroyArenaCamera();
// The arena's camera actor, or null outside the editor.
CArenaCameraActor* saGetArenaCameraActor();
// A wanted camera position kept inside the arena (as it stands outside an arena instance).
MAv3 saArenaSafeCameraPos(const MAv3& wanted);
