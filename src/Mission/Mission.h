// TEMPORARY stand-in for the mission singleton: its 800-entry actor table and the calls that the
// system and the play state make each tick, each call noted for tests. Replaced by the mission's
// own CMission (actors, logic nodes, input streams, memory pool).
#pragma once

#include "Mission/ObjectRecord.h"
#include "System/IASyncCallback.h"
#include "System/StringTable.h"
#include "System/SystemUtilities.h"
#include "system/ClassInfo.h"
#include "system/Types.h"

class CBasicRenderer;
class IInputStream;

class CMission : public IASyncCallback {
public:
    enum { MAX_ACTORS = 800 };

    static CMission* GetInstance();
    // Movie slots of a film (-1 for anything that is not one of the six films).
    static int GetMovieSlotCount(eFilms eFilm);

    void OnASyncEvent(ASYNC_EVENT status, void* pContext) override;

    // The next unused entry with identity orientation, or 0 when all are taken; entries are not
    // handed out again before Reset.
    _tagOBJECT* AllocateActor();
    void ReleaseActor(_tagOBJECT* pObject);
    void Reset();
    void Initialize(unsigned bRecording);
    void InternalUpdate();
    void OnUpdate();
    void OnRender3D(CBasicRenderer* pRenderer);
    void OnRender2D(CBasicRenderer* pRenderer);
    void Unload();
    // Update of every stream of the stream table.
    void UpdateInputStreams();
    void SetChaseCar(HOBJECT hCar) { m_hChaseCar = hCar; }
    // The end of a stunt by failure: only the first of a run counts (reasons: 3 time out, 4
    // wrecked, 6 thrown off, 7 overturned).
    void StuntFailed(int iReason);
    BOOL IsFlyBy() const { return m_iMissionType == 5; }
    BOOL IsTrailer() const { return m_iMissionType == 6; }
    void SetReplayOutOfMemory() { m_bReplayOutOfMemory = 1; }

    // The input stream of that index of the stream table, or 0 outside the table.
    IInputStream* ResolveInputStream(int iIndex, HOBJECT hObject);
    // A logic node's result; no node wiring is loaded yet, so nothing is passed on.
    void NotifyNodeSuccess(HOBJECT hObject, unsigned uParam);
    void NotifyNodeFailure(HOBJECT hObject, unsigned uParam);
    void NotifyNodeSpecific(HOBJECT hObject, unsigned n);

    // The mission's test volumes (none until missions load theirs).
    int GetTestVolumeCount() const { return m_nTestVolumes; }
    int m_nTestVolumes = 0;

    HOBJECT m_hPlayer;
    BOOL m_bRecording;
    HOBJECT m_hChaseCar;
    BOOL m_bReplayOutOfMemory;
    HOBJECT* m_pInstanceHandles;
    int m_nInstanceHandles; // entries of m_pInstanceHandles
    int m_nInputStreams;
    IInputStream** m_pInputStreams;

    int m_iMissionType = 0;
    int m_iFailReason = 0;  // 0: the stunt has not failed
    int m_nStuntFailed = 0; // calls of StuntFailed, for tests
    int m_nActors; // entries handed out since the last Reset
    _tagOBJECT m_Actors[MAX_ACTORS];
    CStringTable m_StringTable;

private:
    CMission();
    void ClearActors();
};
