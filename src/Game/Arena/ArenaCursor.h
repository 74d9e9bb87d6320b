// The arena editor's cursor: the actor the player drives over the arena floor. Off during the
// opening show, a spinning marker that picks placed toys, or carrying a toy group that follows it,
// turns in 15-degree steps and is tinted by whether it fits. Moves are clash-aware: one that would
// put the cursor into a boundary box, or the carried group into another toy or a boundary, is
// tried again smaller or along one axis, and refused when none fits. CArenaCursor owns the actor
// for the arena (g_pArenaCursor).
#pragma once

#include "Game/Arena/ArenaPropActor.h"
#include "Game/Arena/ArenaToyTables.h"
#include "Mission/BaseObject.h"
#include "System/Heap/HeapNew.h"
#include "system/Maths.h"
#include "system/Types.h"

class CArenaActorGroup;
class CProp;
struct PHbaseObj;

enum ESACTcursorType {
    ESACTcursorType_off = 0,
    ESACTcursorType_cursor = 1,
    ESACTcursorType_toyGroup = 2,
};

// The front-end sounds the cursor plays.
enum { SA_CURSOR_SOUND_CLASH = 1, SA_CURSOR_SOUND_NEWTOY = 2 };

class CArenaPropCursorActor : public CBaseObject {
    DECLARE_CREATECLASS(CArenaPropCursorActor)

public:
    ~CArenaPropCursorActor() override;
    DWORD MessageHandler(_tagMESSAGE* pMessage) override;

    virtual DWORD OnCreate(_tagCREATESTRUCT* pCreate);
    virtual void OnDestroy();
    virtual void OnInitialUpdate();
    virtual void OnUpdate();
    virtual void OnRender();

    void setCursorTypeOff();
    void setCursorTypeCursor();
    void setCursorTypeToyGroup(CArenaActorGroup* pGroup);
    CArenaActorGroup* getCursorToyGroup() const { return m_pToyGroup; }
    ESACTcursorType getCursorType() const { return m_cursorType; }

    // A new group of the type at the cursor, carrying on the heading of the last one; null when
    // the arena refuses it or it would stand in a boundary (the editor then says there is no space).
    CArenaActorGroup* createToyAtCursor(SAETGtoyGroupTypeId type);
    // One frame's move in world units and a turn of -1, 0 or +1 steps.
    void moveBy(float dx, float dz, signed char rotate);
    // The placed group under the cursor, nearest first (tinted as selectable), or null.
    CArenaActorGroup* checkCollision();
    // The tint of the last move on the carried group.
    void setColourState();
    void SetLastToyOrientY(float orientY) { m_lastToyOrientY = orientY; }

    // A heading stepped by a 24th of a turn, kept in 0..23/24.
    static float getNewYOrient(signed char rotate, float orient);
    // Candidate n of a move from p (orientation o0) by (dx, dz) to orientation o1: the whole move,
    // an eighth of it, a twentieth along x alone, a twentieth along z alone; false from n = 4 on.
    static bool attemptMove(int n, const MAv3& p, float o0, float dx, float dz, float o1, MAv3* pPos, float* pOrient);
    // The attempt that fitted (0..3), or -1 with everything left where it was.
    signed char moveBy_Cursor(float dx, float dz);
    signed char moveBy_ToyGroup(float dx, float dz, signed char rotate);

    MAv3 GetCursorPosition() const;
    // The marker's physics object (null without a marker or its body).
    PHbaseObj* GetCursorPhysics() const;

    float m_yOrient = 0.0f;
    ESACTcursorType m_cursorType = ESACTcursorType_off;
    CArenaActorGroup* m_pToyGroup = nullptr; // not owned
    bool m_bSupressClashSample = false;
    SA_ETCS_toyColourState m_colourState = SA_ETCS_toyColourState_normal;
    CProp* m_pProp = nullptr;
    float m_lastToyOrientY = 0.0f;

private:
    // Whether the cursor stands in a boundary box or outside the wall lines.
    bool OverlapsBoundary(MAv3* pPush) const;
    void PlaceCursor(const MAv3& pos);
};

class CArenaCursor {
    KV_HEAP_NEW

public:
    CArenaCursor() = default;
    ~CArenaCursor() { destroy(); }
    CArenaCursor(const CArenaCursor&) = delete;
    CArenaCursor& operator=(const CArenaCursor&) = delete;

    void create();
    void destroy();
    void update();
    // The live cursor actor, or null.
    CArenaPropCursorActor* GetActor() const;

    HOBJECT m_HObjCursor = nullptr;
};

extern CArenaCursor* g_pArenaCursor;
void _saCreateArenaCursor();
void _saDestroyArenaCursor();
// The arena's cursor actor, or null outside the editor.
CArenaPropCursorActor* saGetArenaCursorActor();
