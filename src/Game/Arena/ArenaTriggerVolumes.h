// The pyrotechnic toys' fuses and the loops' halves: invisible static boxes whose contacts set
// off an explosion (when the player's car is fast enough) or tell the crowd which half of a loop
// the car has run through. At most 30, from the creation of their toy group in play until every
// group is deleted.
#pragma once

#include "Game/Arena/ArenaToyTables.h"
#include "Mission/BaseObject.h"
#include "System/Heap/HeapNew.h"
#include "system/Maths.h"

struct MMmodelList;
struct PHbaseObj;
struct PHgeoObject;

enum ETriggerVolEffect { ETriggerVolEffect_pyro = 0, ETriggerVolEffect_loopTheLoop = 1 };

class CArenaTriggerVol : public CBaseObject {
    DECLARE_CREATECLASS(CArenaTriggerVol)

public:
    DWORD MessageHandler(_tagMESSAGE* pMessage) override;
    HOBJECT getHObject() const { return m_hThisObject; }
    void setMatchId(unsigned int id) { m_matchId = id; }
    void OnPreCollision();

    MMmodelList* m_pVolume = nullptr; // its own heap block, freed with the volume
    PHgeoObject* m_pPhysicsObject = nullptr;
    ETriggerVolEffect m_triggerVolEffect = ETriggerVolEffect_pyro;
    u32 m_supressTime = 0;
    u32 m_matchId = 0;
    int m_iToyType = -1; // the toy group type the volume belongs to, for the census

private:
    void OnInitialUpdate();
    void OnDestroy();
    void OnRender3D();
    MAm4 m_m4Render;
    MAv4 m_v4RenderScale;
};

enum { SA_MAX_TRIGGER_VOLUMES = 30, SA_PYRO_SUPPRESS = 200, SA_LOOP_SUPPRESS = 100 };
// The group the volumes' boxes are in: the sensor group, reported on contact with every car and
// prop and pushing nothing.
enum { SA_TRIGGER_VOLUME_COLLISION_GROUP = 4 };

class CArenaTriggerVolumes {
    KV_HEAP_NEW
public:
    CArenaTriggerVolumes() = default;
    ~CArenaTriggerVolumes() { cleanAll(); }
    void cleanAll();
    // One box of size dims, turned to the heading and moved distance ahead along it; nothing when
    // 30 exist or the actor cannot be made.
    void addVolumeBox(MAv3 pos, MAv3 dims, float orientY, float distance, ETriggerVolEffect effect, unsigned int matchId,
                      int iToyType = -1);
    // The toy group type of the volume whose box this is; -1 when it is none of them.
    int toyTypeOfBody(const PHbaseObj* pBody) const;

    u32 m_nArenaTriggerVols = 0;
    CArenaTriggerVol* m_apArenaTriggerVols[SA_MAX_TRIGGER_VOLUMES] = {};
};

extern CArenaTriggerVolumes* g_pArenaTriggerVolumes;
void _saCreateArenaTriggerVolumes();
void _saDestroyArenaTriggerVolumes();

CArenaTriggerVol* createVolume(MAv3 pos, MAq orientation, MMmodelList* pModels, ETriggerVolEffect effect,
                               unsigned int matchId);

// The triggers of a toy group placed in play: its ramp or hoop gate, its pyro fuse, or a loop's
// two halves and the replay camera over it. Toy types without triggers add nothing.
void addToyGroupTrigger(SAETGtoyGroupTypeId type, MAv3 pos, float orientY);
