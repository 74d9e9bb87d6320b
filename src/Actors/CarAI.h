// CCarAI: the driver of a non-player car along a timed route (a CAIPath's CarAIData). It is the
// car's input stream: every game frame it works out the pad scan a driver would give and the car
// reads it like any pad. A target moves along the route at the planned speed; the AI steers onto
// it with a five-term law, sets the throttle by a quadratic law with a turning limiter, and runs
// the handbrake turn, drift, counter-steer and brake-to-a-stop manoeuvres the waypoints order.
//
// Design choices: the AI holds its car and its route by handle (the path's), so a car or path
// that goes away leaves a driver that holds and parks rather than one that reads freed memory;
// the scan's bytes saturate at 0 and 255 instead of keeping their low 8 bits, so a larger demand
// is never read as a smaller one (the stream is never recorded, so no stored file depends on it).
#pragma once

#include "Actors/CarAIData.h"
#include "System/Heap/HeapNew.h"
#include "System/Input.h"
#include "System/InputStream.h"

class Car;
class IStream;

enum AIState { AI_wait = 0, AI_drive = 1, AI_hbrake = 2, AI_drift = 3, AI_counter = 4, AI_giveup = 5, AI_brake = 6 };

enum : DWORD { MSG_CARAI_WAYPOINT = 257, MSG_CARAI_GIVEUP = 258 };

// The AI's view of one instant of the route.
struct Target {
    float x, z;        // route point in the ground plane
    float vx, vz;      // route direction scaled to the planned speed (units per second)
    int valid;         // 0 outside the timed route
    float hbrakeflag;  // -1 none, else the route time at which a handbrake turn is due
    int reverseflag;   // the segment is driven backwards
    int brakeflag;     // the car brakes to a stop
    int waypointreached; // index i of the timed segment (segment i ends at waypoint i)
    HOBJECT waypoint;  // the waypoint at which segment i starts (0 for segment 0)
};

// The snapshot: 16 bytes, little-endian, in this order.
struct AISnapshot {
    s32 startframe;
    s32 State;
    float lasthbrake;
    s32 lastwaypointreached;
};
enum { AISNAPSHOT_SIZE = 16 };

class CCarAI : public IInputStream {
public:
    KV_HEAP_NEW

    // Drives the car hCar along the route; parks the car and marks it AI-controlled.
    CCarAI(HOBJECT hCar, CarAIData* pRoute);
    virtual ~CCarAI();

    unsigned AddRef() override { return ++m_uRefCount; }
    unsigned Release() override;
    void Update() override;
    unsigned GetMenuInput() override { return 0; }
    BOOL HasFinished() const override { return 0; }
    // 1 start, 2 stop (park and wait); any other command changes nothing and answers 2.
    DWORD OnCommand(int iCommand) override;
    BOOL Write(IStream*) override { return 1; }
    void SetOwner(__tagHOBJECT* hOwner) override;
    void GetPadData(_tagJOYPADSCAN* pScan, unsigned int bPrevious) override;
    BOOL IsActive() override { return State != AI_wait && State != AI_giveup; }
    void OnSnapshotEnd() override {}
    void OnSnapshotBegin() override;
    EInputStreamType GetTrailerInputType() override { return IST_AI_Path; }
    BOOL WriteSnapshot(IStream* pStream) override;
    // The 16 bytes WriteSnapshot wrote; a state outside AI_wait .. AI_brake restores as AI_wait.
    // A turn's target is rebuilt from the last handbrake time on the next update.
    BOOL ReadSnapshot(IStream* pStream);

    void Start();
    // Another route (owned by its path); the car parks and waits for a new start.
    void ChangePath(CarAIData* pRoute);
    void InitialUpdate() {}

    Target getTarget(float t) const;
    // Route segment k's control points in the ground plane: the point and the chord walks.
    static void GetSplinePoint(const AIVert* pPoints, float t, float& x, float& z);
    static float GetSplineLength(const AIVert* pPoints);
    static float GettForDist(const AIVert* pPoints, float d);

    AIState Drive();
    AIState Hbrake();
    AIState Drift();
    AIState Counter();
    AIState Brake();
    // The scan that holds the car: handbrake, and brake while it still rolls forward.
    _tagJOYPADSCAN HoldScan() const;

    // The route while its path still owns it; 0 once the path has gone or changed its route.
    CarAIData* Route() const;
    Car* GetCar() const;

    // Tells the running game what the AI does (state changes, waypoints, giving up); 0: silent.
    static void (*s_pfnReport)(const char* pszLine);

    static constexpr float tBase = 60.0f, tSpeed = 100.0f, tFatness = 30.0f;
    static const float pathParams[5];

    u32 m_uRefCount = 1;
    HOBJECT m_hOwner = nullptr;
    AISnapshot m_Snapshot{};
    _tagJOYPADSCAN output{};
    HOBJECT m_hCar = nullptr;
    CarAIData* AIspline = nullptr;
    HOBJECT m_hPath = nullptr;
    int startframe = 0;
    AIState State = AI_wait;
    Target NextTarget{};
    float lasthbrake = -1.0f;
    int lastwaypointreached = 0;
    float* SplineLengths = nullptr;
    int m_nSplineLengths = 0;

private:
    void MeasureRoute();
    void Park(int bPark) const;
    void Report(const char* pszWhat) const;
};

// Scan bytes: the integer part (toward zero) saturated into 0 .. 255; NaN gives 0.
u8 AIScanByte(float v);
