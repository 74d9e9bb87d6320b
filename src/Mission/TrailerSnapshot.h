// CTrailerSnapshot: one trailer clip. At the clip's start it captures the mission's state and every
// actor and logic node of the clip ("MISC" and "OBHD"), at its end the recorded input of the clip's
// cars ("INHD"); it writes and reads itself as a "SNAP" record, and at playback recreates the
// clip's objects, restores them and makes the streams that drive its cars.
//
// Every header is 16 bytes and every length counts the bytes after its own header. Snapshots come
// back from the memory card, so every walk over a read snapshot is bounded by its enclosing
// segment: a header that does not read whole, or a length that runs past its parent, ends the walk.
#pragma once

#include "Mission/MissionFile.h"
#include "System/InputStream.h"
#include "System/MemoryStream.h"
#include "system/Types.h"

enum : u32 {
    SNAPSHOT_IDENT = 0x50414E53,        // "SNAP"
    SNAPSHOT_VERSION = 5,
    SNAPSHOT_MISC_IDENT = 0x4353494D,   // "MISC"
    SNAPSHOT_OBJECTS_IDENT = 0x4448424F, // "OBHD"
    SNAPSHOT_INPUT_IDENT = 0x44484E49,  // "INHD"
    SNAPSHOT_ACTOR_IDENT = 0x4A424F53,  // "SOBJ"
    SNAPSHOT_NODE_IDENT = 0x45444E53,   // "SNDE"
    SNAPSHOT_HEADER_SIZE = 16,
};

struct _tagSNAPSHOT_HEADER {
    u32 uIdent;
    u32 uVersion;
    u32 uLength; // bytes of the body
    s32 iClipID;
};

// "MISC", "OBHD" and "INHD" share this shape (MISC's count and pad are 0).
struct _tagSNAPSHOT_SEGMENT {
    u32 uIdent;
    u32 uLength;
    s32 nCount;
    s32 iPad;
};

struct _tagSNAPSHOT_OBJECT {
    u32 uIdent; // "SOBJ" or "SNDE"
    u32 uDataLength; // flags word + state
    u32 uObjectKey[2];
};

struct _tagSNAPSHOT_INPUT {
    u32 uType; // EInputStreamType
    u32 uLength;
    u32 uObjectKey[2];
};

static_assert(sizeof(_tagSNAPSHOT_HEADER) == 16 && sizeof(_tagSNAPSHOT_SEGMENT) == 16 &&
              sizeof(_tagSNAPSHOT_OBJECT) == 16 && sizeof(_tagSNAPSHOT_INPUT) == 16);

// What a walk over a read snapshot finds, in order, for the checker: each segment and each record
// it holds (uAt: the offset of its header in the body).
struct _tagSNAPSHOT_WALK {
    void* pContext;
    void (*pfnSegment)(void* pContext, const _tagSNAPSHOT_SEGMENT& segment, unsigned uAt);
    void (*pfnObject)(void* pContext, const _tagSNAPSHOT_OBJECT& record, unsigned uAt);
    void (*pfnInput)(void* pContext, const _tagSNAPSHOT_INPUT& record, unsigned uAt);
};

enum SEGMENT { SEGMENT_START = 0, SEGMENT_MISC = 1, SEGMENT_OBJECTS = 2, SEGMENT_INPUT = 3 };

class CTrailerSnapshot {
public:
    KV_HEAP_NEW

    CTrailerSnapshot() = default;
    CTrailerSnapshot(const CTrailerSnapshot&) = delete;
    CTrailerSnapshot& operator=(const CTrailerSnapshot&) = delete;
    virtual ~CTrailerSnapshot() { Close(); }

    // The clip's start: false (nothing held) when the object buffer cannot be had.
    BOOL Begin(const _tagTRAILER_CLIP* pClip);
    // The clip's end: the snapshot becomes valid unless the input buffer cannot be had.
    void End();
    // False, with nothing written, for a snapshot that holds no clip.
    BOOL Write(IStream* pStream);
    // False for another ident or version, a failed allocation or a short stream.
    BOOL Read(IStream* pStream);
    // All or nothing: on failure this snapshot is left empty.
    BOOL Copy(CTrailerSnapshot& other);
    void Close();

    BOOL IsValid() const { return m_bValid; }
    int GetTrailerClipID() const { return m_iClipID; }
    // The bytes Write writes (header included); 0 for a snapshot that holds no clip.
    unsigned GetWriteLength() const;

    // Playback, on a snapshot that was read: the mission's state, then the clip's objects by key.
    void CreateTrailerObjects();
    // Each record's flags and state into its object; records whose object is absent are skipped.
    void SendSnapshotInformation();
    // The stream the key's input record makes; none without a record or for a type that keeps the
    // mission's own input.
    IInputStream* CreateTrailerInput(const _tagINPUT_STREAM& input, u32 uKey0, u32 uKey1);
    BOOL ContainsObject(u32 uKey0, u32 uKey1);

    static const char* TrailerInputTypeToString(u32 uType);
    // Walks the read body as playback does: false when a segment is missing or runs past the body,
    // or fewer records than a segment counts lie whole inside it.
    BOOL Walk(const _tagSNAPSHOT_WALK& walk);

    // The read body (for the checker).
    CMemoryStream& GetSnapshotData() { return m_Snapshot; }

private:
    void WriteMiscellaneousData(IStream* pStream);
    void ReadMiscellaneousData();
    BOOL WriteObjects(IStream* pStream);
    void WriteInputStreams(IStream* pStream);
    void BeginInputStreams();
    void EndInputStreams();
    // Positions m_Snapshot at the segment's header; *puEnd is where the segment's parent ends.
    BOOL FindSegment(SEGMENT segment);
    // Reads a segment header of the given ident at the position, whole and inside the body; its
    // contents end at *puEnd.
    BOOL ReadSegment(u32 uIdent, _tagSNAPSHOT_SEGMENT* pSegment, unsigned* puEnd);
    BOOL FindInputStream(_tagSNAPSHOT_INPUT* pRecord, u32 uKey0, u32 uKey1);
    BOOL InClip(const _tagINPUT_STREAM* pInput) const;

    u32 m_uDataLength = 0;
    s32 m_iClipID = -1;
    BOOL m_bValid = 0;
    const _tagTRAILER_CLIP* m_pTrailerClip = nullptr;
    CMemoryStream m_Snapshot;
    CMemoryStream m_InputSnapshot;
    CMemoryStream m_ObjectSnapshot;
};

// Writes a 16-byte segment header at the position noted before its contents and moves back to the
// contents' end; the writers of every header share it.
void PatchSnapshotHeader(IStream* pStream, unsigned uAt, const void* pHeader);
