// CTrailer: the trailer clip store, 19 snapshot slots saved together as one "TRAL" stream
// {"TRAL", 2, length after the 16-byte header, clip count} followed by the "SNAP" records.
// One store lives for the whole program (GetTrailerStore); the savers load stored trailers into
// stores of their own and merge them with it when they save.
#pragma once

#include "Mission/TrailerSnapshot.h"

enum : u32 {
    TRAILER_IDENT = 0x4C415254, // "TRAL"
    TRAILER_VERSION = 2,
};

class CTrailer {
public:
    KV_HEAP_NEW

    enum { MAX_SNAPSHOTS = 19, LOAD_LIMIT = 20 };

    CTrailer() = default;
    CTrailer(const CTrailer&) = delete;
    CTrailer& operator=(const CTrailer&) = delete;

    // Cancels the active snapshot and empties every slot.
    void Flush();
    // False for another ident or version, a count of 20 or more, a length past the stream or a
    // snapshot that does not read; the store is then left empty.
    BOOL Load(IStream* pStream);
    // Writes this store merged with other (other's clips this store does not hold first, then this
    // store's), at most 19 clips; false, writing nothing, while a clip is recorded or when there is
    // nothing to write.
    BOOL Save(IStream* pStream, CTrailer& other);
    // All or nothing: on failure this store is left empty.
    BOOL Copy(CTrailer& other);
    // The bytes Save would write.
    unsigned GetTrailerLength(CTrailer& other);
    int GetSnapshotCount() const;

    BOOL BeginSnapshot(const _tagTRAILER_CLIP* pClip, u32 uMinEndFrame, u32 uMaxEndFrame);
    void EndSnapshot();
    void CancelSnapshot();
    BOOL IsRecording() const { return m_bRecording; }
    // The latest end frame given when the clip being recorded began.
    u32 GetMaxEndFrame() const { return m_uMaxEndFrame; }

    int FindSnapshotFromID(int iClipID) const;
    void SelectSnapshot(int iSlot);
    int GetActiveSnapshot() const { return m_iActiveSnapshot; }
    int GetTrailerClipID() const;
    BOOL SnapshotContainsObject(u32 uKey0, u32 uKey1);
    IInputStream* CreateTrailerInput(const _tagINPUT_STREAM& input, u32 uKey0, u32 uKey1);
    void CreateTrailerObjects();
    void SendSnapshotData();

    CTrailerSnapshot& GetSnapshot(int i) { return m_Snapshots[i]; }

private:
    // The slots Save writes, in order: other's first, then this store's; at most 19.
    int CollectForSave(CTrailer& other, CTrailerSnapshot** ppOut);
    CTrailerSnapshot* Active();

    u32 m_uMinEndFrame = 0;
    u32 m_uMaxEndFrame = 0;
    s32 m_nSnapshots = 0;
    s32 m_iActiveSnapshot = -1;
    BOOL m_bRecording = 0;
    CTrailerSnapshot m_Snapshots[MAX_SNAPSHOTS];
};

// The program's one store.
CTrailer& GetTrailerStore();
