// The gates of the ramps and the hoop: vertical planes the player's car must cross, tested each
// frame against the segment from its last position to its current one. Fast enough over a ramp's
// lip, the crowd cheers and the car starts watching its jump; through the hoop, the crowd cheers.
#pragma once

#include "System/Heap/HeapNew.h"
#include "system/Maths.h"
#include "system/Types.h"

enum SATDtriggerDirection { SATDoneWay = 0, SATDbothWays = 1 };
enum SATAtriggerAction { SATAramp = 0, SATArampSmall = 1, SATAthroughHoop = 2 };

class CTriggerPlane {
public:
    // The gate stands at (x, z), as wide as radius either side, facing the heading; its band of
    // heights is absolute.
    void set(float xCentre, float zCentre, float radius, float orientY, float yLow, float yHigh,
             SATDtriggerDirection direction, SATAtriggerAction action);
    // Whether the segment from previous to current passes through the gate in its direction.
    bool testPlane(const MAv3* pPrevious, const MAv3* pCurrent) const;
    // Runs the gate's action when the segment passes it.
    void test(const MAv3* pPrevious, const MAv3* pCurrent) const;

    SATDtriggerDirection m_triggerDirection = SATDoneWay;
    SATAtriggerAction m_triggerAction = SATAramp;
    float m_xCentre = 0.0f, m_zCentre = 0.0f;
    MAv3 m_normal; // horizontal; its length is the gate's radius
    float m_normalMagSquared = 0.0f;
    float m_yLow = 0.0f, m_yHigh = 0.0f;
};

enum { SA_MAX_TRIGGER_PLANES = 15 };

class CTriggerPlaneManager {
    KV_HEAP_NEW
public:
    CTriggerPlaneManager() { cleanAll(); }
    void cleanAll() { m_numPlanes = 0; }
    // The next free plane, counted as used from now on; null when all are used.
    CTriggerPlane* getNext();
    void testAll(const MAv3* pPrevious, const MAv3* pCurrent) const;

    u32 m_maxPlanes = SA_MAX_TRIGGER_PLANES;
    u32 m_numPlanes = 0;
    CTriggerPlane m_aTriggerPlanes[SA_MAX_TRIGGER_PLANES];
};

extern CTriggerPlaneManager* g_pArenaTriggerPlanes;
void _saCreateArenaTriggerPlanes();
void _saDestroyArenaTriggerPlanes();

// A toy's gate: distance ahead of the group along its heading (turned half round when reverse).
// False when no plane is left.
bool addTriggerToWorld(MAv3 pos, float orientY, bool bReverse, float distance, float radius, float yLow, float yHigh,
                       SATDtriggerDirection direction, SATAtriggerAction action);
