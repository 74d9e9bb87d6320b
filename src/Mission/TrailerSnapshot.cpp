/*
 * Records a trailer clip into memory, stores it as one record, and brings it back for playback.
 * Recording fills two buffers: Begin writes mission state and objects, End writes input, and Write
 * joins them in that order. Read puts the whole body into a third buffer, m_Snapshot, which is the
 * only one the playback methods walk. They share its read position, so each seeks to its segment
 * before reading. Segments are found by skipping the ones before them, so their order MISC, OBHD,
 * INHD is part of the format. CreateTrailerObjects must run before SendSnapshotInformation, which
 * looks up existing objects by key.
 */
#include "Mission/TrailerSnapshot.h"

#include <cstring>

#include "Actors/CarAI.h"
#include "Mission/HandleApi.h"
#include "Mission/Mission.h"
#include "Mission/ObjectApi.h"
#include "Mission/TrailerInputStream.h"
#include "System/ParkedInputStream.h"
#include "System/Serialise.h"
#include "hw/census.h"

namespace {

CMission* Mission() { return CMission::GetInstance(); }

// The index array lies directly behind the clip header in memory: nActors actor indexes first,
// then nLogic node indexes. With nActors 3, the first node index is element 3.
const s32* ClipIndexes(const _tagTRAILER_CLIP* pClip) { return reinterpret_cast<const s32*>(pClip + 1); }

// Reads a 16-byte header whole, or nothing.
template <class T> bool ReadHeader(IStream* pStream, T* pOut) {
    return pStream->Read(pOut, sizeof *pOut) == sizeof *pOut;
}

// A segment's header with length and count 0, noting where it starts.
unsigned BeginSegment(IStream* pStream, u32 uIdent) {
    const unsigned uAt = pStream->GetPosition();
    const _tagSNAPSHOT_SEGMENT segment{uIdent, 0, 0, 0};
    pStream->Write(&segment, sizeof segment);
    return uAt;
}

void EndSegment(IStream* pStream, unsigned uAt, u32 uIdent, s32 nCount) {
    // The length leaves out the segment's own header: a segment begun at 100 whose contents end at
    // 180 gets 180 - 100 - 16 = 64.
    const _tagSNAPSHOT_SEGMENT segment{uIdent, pStream->GetPosition() - uAt - SNAPSHOT_HEADER_SIZE, nCount, 0};
    PatchSnapshotHeader(pStream, uAt, &segment);
}

} // namespace

void PatchSnapshotHeader(IStream* pStream, unsigned uAt, const void* pHeader) {
    const unsigned uEnd = pStream->GetPosition();
    // The final header overwrites the placeholder in place; moving back to the end afterwards lets
    // the next segment or record append instead of writing over the contents.
    pStream->MoveTo(uAt);
    pStream->Write(pHeader, SNAPSHOT_HEADER_SIZE);
    pStream->MoveTo(uEnd);
}

const char* CTrailerSnapshot::TrailerInputTypeToString(u32 uType) {
    switch (uType) {
    case IST_Normal: return "IST_Normal";
    case IST_AI_Path: return "IST_AI_Path";
    case IST_Parked: return "IST_Parked";
    case IST_PadRecordedFromCD: return "IST_PadRecordedFromCD";
    case IST_PadRecordedData: return "IST_PadRecordedData";
    default: return "Unknown";
    }
}

// ---- Recording ----------------------------------------------------------------------------------

BOOL CTrailerSnapshot::Begin(const _tagTRAILER_CLIP* pClip) {
    // A null clip is refused before Close, so whatever this snapshot already holds survives the
    // call.
    if (!pClip) return 0;
    Close();
    m_iClipID = pClip->iClipID;
    // Must be set before the counting pass, because WriteObjects takes its clip from this member.
    // Only the pointer is kept, so the clip data has to stay alive until End has used it.
    m_pTrailerClip = pClip;
    // The counting pass sizes the buffer exactly.
    CMemoryStream count;
    // The same writers run twice, once to count and once to store. They must produce the same
    // bytes both times and leave the mission unchanged, or the exact size no longer fits.
    count.Open(MEMSTREAM_COUNT, 0);
    WriteMiscellaneousData(&count);
    WriteObjects(&count);
    const unsigned uLength = count.GetLength();
    if (!m_ObjectSnapshot.Open(MEMSTREAM_DATA, uLength)) return 0;
    WriteMiscellaneousData(&m_ObjectSnapshot);
    WriteObjects(&m_ObjectSnapshot);
    // Holds the length of MISC and OBHD together, without the input, which is added when the body
    // length is worked out.
    m_uDataLength = uLength;
    // The input streams are told to begin only after the object state is stored, so that state is
    // the starting point for the input that follows.
    BeginInputStreams();
    return 1;
}

void CTrailerSnapshot::End() {
    // Without a clip from Begin there is nothing to finish, and the snapshot stays as it is.
    if (m_iClipID == -1 || !m_pTrailerClip) return;
    CMemoryStream count;
    count.Open(MEMSTREAM_COUNT, 0);
    WriteInputStreams(&count);
    const unsigned uLength = count.GetLength();
    if (uLength == 0) {
        m_bValid = 1;
        return;
    }
    if (!m_InputSnapshot.Open(MEMSTREAM_DATA, uLength)) return;
    m_bValid = 1;
    // The streams' data is stored before OnSnapshotEnd is called, so anything a stream changes in
    // response cannot affect the snapshot.
    WriteInputStreams(&m_InputSnapshot);
    EndInputStreams();
}

BOOL CTrailerSnapshot::InClip(const _tagINPUT_STREAM* pInput) const {
    // A stream belongs to the clip when both words of its object key name one of the clip's
    // actors. m_pTrailerClip has to be set by then.
    return pInput && Mission()->TrailerClipContainsActor(m_pTrailerClip, pInput->uObjectKey[0], pInput->uObjectKey[1]);
}

void CTrailerSnapshot::BeginInputStreams() {
    _tagINPUT_STREAM* pInput = nullptr;
    // One index serves both calls: EnumInputStreams gives the stream's record and ends the loop,
    // ResolveInputStream gives the live stream, which may be null. WriteInputStreams and
    // EndInputStreams apply the same filter, so the streams begun are the ones written and ended
    // while the mission's list stays the same.
    for (int i = 0; Mission()->EnumInputStreams(i, &pInput); ++i)
        if (IInputStream* p = Mission()->ResolveInputStream(i); p && InClip(pInput)) p->OnSnapshotBegin();
}

void CTrailerSnapshot::EndInputStreams() {
    _tagINPUT_STREAM* pInput = nullptr;
    for (int i = 0; Mission()->EnumInputStreams(i, &pInput); ++i)
        if (IInputStream* p = Mission()->ResolveInputStream(i); p && InClip(pInput)) p->OnSnapshotEnd();
}

void CTrailerSnapshot::WriteMiscellaneousData(IStream* pStream) {
    const unsigned uAt = BeginSegment(pStream, SNAPSHOT_MISC_IDENT);
    SerialiseOut out(pStream);
    // ReadMiscellaneousData calls the same Mission Serialise with a reading serialiser, so field
    // order and sizes agree on both sides.
    Mission()->Serialise(out);
    EndSegment(pStream, uAt, SNAPSHOT_MISC_IDENT, 0);
}

// An object that is gone (an empty handle) has no record; one that keeps no state of its own has
// a record of its flags and base state: neither ends the segment, so the later records and the
// input segment are kept.
BOOL CTrailerSnapshot::WriteObjects(IStream* pStream) {
    const unsigned uAt = BeginSegment(pStream, SNAPSHOT_OBJECTS_IDENT);
    s32 nRecords = 0;
    if (const _tagTRAILER_CLIP* pClip = m_pTrailerClip) {
        const s32* pIndexes = ClipIndexes(pClip);
        // Only records actually written are counted. A clip of five objects with one gone stores a
        // count of 4, and Walk depends on that number matching the whole records present.
        for (int i = 0; i < pClip->nActors; ++i)
            if (Mission()->WriteSnapshotObject(pStream, pIndexes[i])) ++nRecords;
        for (int i = 0; i < pClip->nLogic; ++i)
            if (Mission()->WriteSnapshotNode(pStream, pIndexes[pClip->nActors + i])) ++nRecords;
    }
    EndSegment(pStream, uAt, SNAPSHOT_OBJECTS_IDENT, nRecords);
    return 1;
}

void CTrailerSnapshot::WriteInputStreams(IStream* pStream) {
    const unsigned uAt = BeginSegment(pStream, SNAPSHOT_INPUT_IDENT);
    s32 nRecords = 0;
    _tagINPUT_STREAM* pInput = nullptr;
    for (int i = 0; Mission()->EnumInputStreams(i, &pInput); ++i) {
        IInputStream* p = Mission()->ResolveInputStream(i);
        if (!p || !InClip(pInput)) continue;
        const unsigned uRecord = pStream->GetPosition();
        // The length is unknown until the stream has written its data, so it goes out as 0 and is
        // patched below. The type stored here decides which kind of stream CreateTrailerInput
        // makes at playback.
        _tagSNAPSHOT_INPUT record{static_cast<u32>(p->GetTrailerInputType()), 0,
                                  {pInput->uObjectKey[0], pInput->uObjectKey[1]}};
        pStream->Write(&record, sizeof record);
        p->WriteSnapshot(pStream);
        record.uLength = pStream->GetPosition() - uRecord - SNAPSHOT_HEADER_SIZE;
        PatchSnapshotHeader(pStream, uRecord, &record);
        ++nRecords;
    }
    EndSegment(pStream, uAt, SNAPSHOT_INPUT_IDENT, nRecords);
}

// ---- Storing ------------------------------------------------------------------------------------

unsigned CTrailerSnapshot::GetWriteLength() const {
    if (m_iClipID == -1) return 0;
    CMemoryStream& stored = const_cast<CMemoryStream&>(m_Snapshot);
    CMemoryStream& input = const_cast<CMemoryStream&>(m_InputSnapshot);
    // A snapshot that was read has its body in one piece; a recorded one has two parts to add.
    // With 600 bytes of state and objects and 200 of input the result is 16 + 800 = 816.
    return SNAPSHOT_HEADER_SIZE + (stored.GetLength() ? stored.GetLength() : m_uDataLength + input.GetLength());
}

BOOL CTrailerSnapshot::Write(IStream* pStream) {
    if (m_iClipID == -1 || !pStream) return 0;
    _tagSNAPSHOT_HEADER header{SNAPSHOT_IDENT, SNAPSHOT_VERSION, 0, m_iClipID};
    // A snapshot that came from Read is written again from its single body, with a new header in
    // front.
    if (m_Snapshot.GetLength()) {
        header.uLength = m_Snapshot.GetLength();
        pStream->Write(&header, sizeof header);
        // Playback walks leave the position somewhere inside the body, so it is rewound before
        // copying.
        m_Snapshot.MoveTo(0);
        m_Snapshot.CopyTo(pStream);
        return 1;
    }
    header.uLength = m_uDataLength + m_InputSnapshot.GetLength();
    pStream->Write(&header, sizeof header);
    // Objects go before input because FindSegment expects INHD to be the third segment.
    for (CMemoryStream* pPart : {&m_ObjectSnapshot, &m_InputSnapshot}) {
        if (!pPart->GetLength()) continue;
        pPart->MoveTo(0);
        pPart->CopyTo(pStream);
    }
    return 1;
}

BOOL CTrailerSnapshot::Read(IStream* pStream) {
    // Closing first means a failed read cannot leave the previous clip's data behind.
    Close();
    _tagSNAPSHOT_HEADER header;
    if (!pStream || !ReadHeader(pStream, &header)) return 0;
    if (header.uIdent != SNAPSHOT_IDENT || header.uVersion != SNAPSHOT_VERSION) return 0;
    // A body longer than what is left of its stream is corrupt: refused before anything is taken.
    const unsigned uLeft = pStream->GetLength() - pStream->GetPosition();
    if (header.uLength > uLeft) return 0;
    m_iClipID = header.iClipID;
    // The record stores only the clip's ID; the pointer is looked up again in the current mission.
    m_pTrailerClip = Mission()->GetTrailerClip(header.iClipID);
    if (!m_Snapshot.Open(MEMSTREAM_DATA, header.uLength)) return 0;
    // An empty body is accepted without a copy; FindSegment and Walk then refuse it because its
    // length is 0.
    if (header.uLength && !m_Snapshot.CopyFrom(pStream, header.uLength)) return 0;
    m_bValid = 1;
    return 1;
}

BOOL CTrailerSnapshot::Copy(CTrailerSnapshot& other) {
    // Empties this snapshot before reading the other, so the two must be different objects.
    Close();
    CMemoryStream* mine[3] = {&m_Snapshot, &m_InputSnapshot, &m_ObjectSnapshot};
    CMemoryStream* theirs[3] = {&other.m_Snapshot, &other.m_InputSnapshot, &other.m_ObjectSnapshot};
    for (int i = 0; i < 3; ++i) {
        const unsigned uLength = theirs[i]->GetLength();
        // A buffer that is empty in the source stays closed here, so a recorded snapshot and a
        // read one each keep their own layout.
        if (!uLength) continue;
        theirs[i]->MoveTo(0);
        if (!mine[i]->Open(MEMSTREAM_DATA, uLength) || !mine[i]->CopyFrom(theirs[i], uLength)) {
            Close();
            return 0;
        }
    }
    // The plain fields are taken last, once every buffer has been copied.
    m_uDataLength = other.m_uDataLength;
    m_iClipID = other.m_iClipID;
    m_bValid = other.m_bValid;
    m_pTrailerClip = other.m_pTrailerClip;
    return 1;
}

void CTrailerSnapshot::Close() {
    m_Snapshot.Close();
    m_InputSnapshot.Close();
    m_ObjectSnapshot.Close();
    m_bValid = 0;
    // The ID -1 marks a snapshot without a clip; End, GetWriteLength and Write test for it.
    m_iClipID = -1;
    m_uDataLength = 0;
    m_pTrailerClip = nullptr;
}

// ---- Playback -----------------------------------------------------------------------------------

BOOL CTrailerSnapshot::ReadSegment(u32 uIdent, _tagSNAPSHOT_SEGMENT* pSegment, unsigned* puEnd) {
    if (!ReadHeader(&m_Snapshot, pSegment) || pSegment->uIdent != uIdent) return 0;
    const unsigned uAt = m_Snapshot.GetPosition();
    // Compares against the bytes left instead of adding, since a corrupt length could wrap: 16 +
    // 0xFFFFFFF0 is 0 in 32 bits and would pass. On success the position is at the first byte of
    // the contents, which the callers rely on.
    if (pSegment->uLength > m_Snapshot.GetLength() - uAt) return 0;
    *puEnd = uAt + pSegment->uLength;
    return 1;
}

BOOL CTrailerSnapshot::FindSegment(SEGMENT segment) {
    if (!m_Snapshot.GetLength()) return 0;
    m_Snapshot.MoveTo(0);
    if (segment == SEGMENT_START || segment == SEGMENT_MISC) return 1;
    if (segment != SEGMENT_OBJECTS && segment != SEGMENT_INPUT) return 0;
    static const u32 kBefore[2] = {SNAPSHOT_MISC_IDENT, SNAPSHOT_OBJECTS_IDENT};
    // For the input segment two are skipped: a MISC of length 40 ends at 56, an OBHD of length 100
    // behind it ends at 56 + 16 + 100 = 172, and INHD starts there. The wanted segment's own
    // header is not checked here, so callers follow with ReadSegment.
    const int nSkip = segment == SEGMENT_OBJECTS ? 1 : 2;
    for (int i = 0; i < nSkip; ++i) {
        _tagSNAPSHOT_SEGMENT header;
        unsigned uEnd;
        if (!ReadSegment(kBefore[i], &header, &uEnd)) return 0;
        m_Snapshot.MoveTo(uEnd);
    }
    return 1;
}

void CTrailerSnapshot::ReadMiscellaneousData() {
    _tagSNAPSHOT_SEGMENT header;
    unsigned uEnd;
    if (!FindSegment(SEGMENT_MISC) || !ReadSegment(SNAPSHOT_MISC_IDENT, &header, &uEnd)) return;
    CMemoryStream contents;
    // The stream covers only this segment's contents, so the mission's reading is bounded by MISC
    // and cannot run on into the objects.
    contents.Open(m_Snapshot.GetRawBuffer() + m_Snapshot.GetPosition(), header.uLength);
    SerialiseIn in(&contents);
    Mission()->Serialise(in);
}

namespace {

// Calls fn(record, data offset) for each whole record of the objects segment, in order; a record
// whose header or length runs past the segment ends the walk.
template <class Fn> void ForEachObject(CMemoryStream& body, unsigned uEnd, s32 nObjects, Fn fn) {
    for (s32 i = 0; i < nObjects; ++i) {
        _tagSNAPSHOT_OBJECT record;
        // The position never passes uEnd, so the unsigned subtraction cannot wrap. A zero or
        // negative count skips the loop.
        if (uEnd - body.GetPosition() < sizeof record || !ReadHeader(&body, &record)) return;
        const unsigned uData = body.GetPosition();
        if (record.uDataLength > uEnd - uData) return;
        fn(record, uData);
        // Seeks from the saved offset, so fn may move the body's position freely.
        body.MoveTo(uData + record.uDataLength);
    }
}

// The same for the input segment.
template <class Fn> s32 ForEachInput(CMemoryStream& body, unsigned uEnd, s32 nInputs, Fn fn) {
    for (s32 i = 0; i < nInputs; ++i) {
        _tagSNAPSHOT_INPUT record;
        // Returns how many records were whole: with three counted and the third cut short, the
        // result is 2.
        if (uEnd - body.GetPosition() < sizeof record || !ReadHeader(&body, &record)) return i;
        const unsigned uData = body.GetPosition();
        if (record.uLength > uEnd - uData) return i;
        // Stopping here skips the seek below, so the position stays where fn left it.
        // FindInputStream uses that to hand over the record's data.
        if (fn(record, uData)) return i + 1;
        body.MoveTo(uData + record.uLength);
    }
    return nInputs;
}

} // namespace

BOOL CTrailerSnapshot::Walk(const _tagSNAPSHOT_WALK& walk) {
    static const u32 kIdents[3] = {SNAPSHOT_MISC_IDENT, SNAPSHOT_OBJECTS_IDENT, SNAPSHOT_INPUT_IDENT};
    if (!m_Snapshot.GetLength()) return 0;
    m_Snapshot.MoveTo(0);
    for (u32 uIdent : kIdents) {
        const unsigned uAt = m_Snapshot.GetPosition();
        _tagSNAPSHOT_SEGMENT header;
        unsigned uEnd;
        if (!ReadSegment(uIdent, &header, &uEnd)) return 0;
        // Callbacks run as the walk goes, so some may already have been called when the result
        // turns out false.
        if (walk.pfnSegment) walk.pfnSegment(walk.pContext, header, uAt);
        s32 nWhole = 0;
        if (uIdent == SNAPSHOT_OBJECTS_IDENT) {
            ForEachObject(m_Snapshot, uEnd, header.nCount, [&](const _tagSNAPSHOT_OBJECT& r, unsigned uData) {
                // Steps back over the record's 16-byte header, as callbacks are given the header's
                // offset and not the data's.
                if (walk.pfnObject) walk.pfnObject(walk.pContext, r, uData - SNAPSHOT_HEADER_SIZE);
                ++nWhole;
            });
        } else if (uIdent == SNAPSHOT_INPUT_IDENT) {
            nWhole = ForEachInput(m_Snapshot, uEnd, header.nCount, [&](const _tagSNAPSHOT_INPUT& r, unsigned uData) {
                if (walk.pfnInput) walk.pfnInput(walk.pContext, r, uData - SNAPSHOT_HEADER_SIZE);
                return false;
            });
        }
        // A segment that counts 5 records but holds 4 whole ones fails here.
        if (uIdent != SNAPSHOT_MISC_IDENT && nWhole != (header.nCount > 0 ? header.nCount : 0)) return 0;
        // Goes to the segment's stated end, past any bytes left behind its last record, so the
        // next header is read from the right place.
        m_Snapshot.MoveTo(uEnd);
    }
    return 1;
}

void CTrailerSnapshot::CreateTrailerObjects() {
    // The mission's state goes in first, so the objects are created in the restored mission.
    ReadMiscellaneousData();
    _tagSNAPSHOT_SEGMENT header;
    unsigned uEnd;
    if (!FindSegment(SEGMENT_OBJECTS) || !ReadSegment(SNAPSHOT_OBJECTS_IDENT, &header, &uEnd)) return;
    ForEachObject(m_Snapshot, uEnd, header.nCount, [](const _tagSNAPSHOT_OBJECT& r, unsigned) {
        if (r.uIdent == SNAPSHOT_ACTOR_IDENT)
            Mission()->CreateObjectFromKey(r.uObjectKey[0], r.uObjectKey[1]);
        else if (r.uIdent == SNAPSHOT_NODE_IDENT)
            Mission()->CreateNodeFromKey(r.uObjectKey[0], r.uObjectKey[1]);
    });
}

void CTrailerSnapshot::SendSnapshotInformation() {
    _tagSNAPSHOT_SEGMENT header;
    unsigned uEnd;
    if (!FindSegment(SEGMENT_OBJECTS) || !ReadSegment(SNAPSHOT_OBJECTS_IDENT, &header, &uEnd)) return;
    BYTE* pBody = m_Snapshot.GetRawBuffer();
    ForEachObject(m_Snapshot, uEnd, header.nCount, [pBody](const _tagSNAPSHOT_OBJECT& r, unsigned uData) {
        const bool bActor = r.uIdent == SNAPSHOT_ACTOR_IDENT;
        // A record must at least hold its flags word; other idents are passed over.
        if ((!bActor && r.uIdent != SNAPSHOT_NODE_IDENT) || r.uDataLength < 4) return;
        const HOBJECT h = Mission()->FindObjectFromKey(r.uObjectKey[0], r.uObjectKey[1]);
        if (!h) return;
        // The object reads its state from its own record and no further.
        CMemoryStream record;
        record.Open(pBody + uData, r.uDataLength);
        u32 uFlags = 0;
        // Taking the flags moves the record stream to the state behind them: a record of 24 bytes
        // leaves 20 for the object to read.
        record.Read(&uFlags, 4);
        // Flags are set before MSG_SERIALISE, so the object's handler runs with the recorded flags
        // in place.
        if (bActor)
            SetObjectFlags(h, uFlags);
        else
            SetNodeFlags(h, uFlags);
        SerialiseIn in(&record);
        hw::census::Note("snapshot", GetClassName(h));
        // The pointer travels untyped, so it is cast to ISerialise first, the type a receiver must
        // turn it back into. Both serialiser and record are locals, so a receiver must not keep
        // them.
        SendMessage(h, MSG_SERIALISE, static_cast<ISerialise*>(&in), 0);
    });
}

BOOL CTrailerSnapshot::FindInputStream(_tagSNAPSHOT_INPUT* pRecord, u32 uKey0, u32 uKey1) {
    _tagSNAPSHOT_SEGMENT header;
    unsigned uEnd;
    if (!FindSegment(SEGMENT_INPUT) || !ReadSegment(SNAPSHOT_INPUT_IDENT, &header, &uEnd)) return 0;
    BOOL bFound = 0;
    ForEachInput(m_Snapshot, uEnd, header.nCount, [&](const _tagSNAPSHOT_INPUT& r, unsigned uData) {
        if (r.uObjectKey[0] != uKey0 || r.uObjectKey[1] != uKey1) return false;
        *pRecord = r;
        // Leaves m_Snapshot at the record's data for CreateTrailerInput. The first record with the
        // key wins.
        m_Snapshot.MoveTo(uData);
        bFound = 1;
        return true;
    });
    return bFound;
}

IInputStream* CTrailerSnapshot::CreateTrailerInput(const _tagINPUT_STREAM& input, u32 uKey0, u32 uKey1) {
    _tagSNAPSHOT_INPUT record;
    if (!FindInputStream(&record, uKey0, uKey1)) return nullptr;
    CMemoryStream data;
    // This stream ends with the call, so an input stream made below must not hold on to its
    // address.
    data.Open(m_Snapshot.GetRawBuffer() + m_Snapshot.GetPosition(), record.uLength);
    switch (record.uType) {
    case IST_Parked: return new CParkedInputStream(PST_PAD1, 1, nullptr);
    case IST_PadRecordedData: return new CTrailerInputStream(PST_PAD1, &data);
    case IST_AI_Path: {
        const HOBJECT hCar = Mission()->FindObjectFromKey(uKey0, uKey1);
        IInputStream* pMade = nullptr;
        _tagINPUTCREATE create{hCar, &pMade, IST_AI_Path};
        // The actor makes the stream itself and returns it through pMade, which stays null if
        // nobody answers.
        SendMessage(Mission()->ResolveInstance(input.iActorID), MSG_INPUTCREATE, &create, 0);
        // The type check is what justifies the cast to CCarAI; a stream of another type is
        // returned without the recorded data.
        if (pMade && pMade->GetTrailerInputType() == IST_AI_Path) static_cast<CCarAI*>(pMade)->ReadSnapshot(&data);
        return pMade;
    }
    default: return nullptr;
    }
}

BOOL CTrailerSnapshot::ContainsObject(u32 uKey0, u32 uKey1) {
    _tagSNAPSHOT_SEGMENT header;
    unsigned uEnd;
    if (!FindSegment(SEGMENT_OBJECTS) || !ReadSegment(SNAPSHOT_OBJECTS_IDENT, &header, &uEnd)) return 0;
    BOOL bFound = 0;
    ForEachObject(m_Snapshot, uEnd, header.nCount, [&](const _tagSNAPSHOT_OBJECT& r, unsigned) {
        // The ident is not compared, so actors and nodes both match.
        if (r.uObjectKey[0] == uKey0 && r.uObjectKey[1] == uKey1) bFound = 1;
    });
    return bFound;
}
