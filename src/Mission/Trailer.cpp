/*
 * Holds recorded clips in fixed slots and runs both their recording and their playback through one
 * active slot index. BeginSnapshot claims a free slot, and EndSnapshot keeps the clip or
 * CancelSnapshot drops it; for playback, SelectSnapshot picks a stored clip and the forwarding
 * methods act on it. m_bRecording tells the two uses apart. m_nSnapshots is one past the highest
 * slot in use, not a count of clips, because slots may have gaps.
 */
#include "Mission/Trailer.h"

// The store is built on the first call and then shared by later callers.
CTrailer& GetTrailerStore() {
    static CTrailer s_Trailer;
    return s_Trailer;
}

void CTrailer::Flush() {
    // This comes first because it clears m_bRecording while the active slot is still known;
    // nothing below resets that flag.
    CancelSnapshot();
    for (CTrailerSnapshot& s : m_Snapshots) s.Close();
    m_nSnapshots = 0;
    m_iActiveSnapshot = -1;
    m_uMinEndFrame = m_uMaxEndFrame = 0;
}

BOOL CTrailer::Load(IStream* pStream) {
    Flush();
    _tagSNAPSHOT_HEADER header;
    if (!pStream || pStream->Read(&header, sizeof header) != sizeof header) return 0;
    if (header.uIdent != TRAILER_IDENT || header.uVersion != TRAILER_VERSION) return 0;
    const s32 nSnapshots = header.iClipID; // the clip count stands where a snapshot's id does
    // The limit is exclusive: 19 is the largest count accepted, which just fills the slot array.
    if (nSnapshots < 0 || nSnapshots >= LOAD_LIMIT) return 0;
    // The snapshots are read from the stream's own length and no further, so a corrupt record
    // cannot reach into whatever follows the trailer.
    const unsigned uLeft = pStream->GetLength() - pStream->GetPosition();
    if (header.uLength > uLeft) return 0;
    CMemoryStream body;
    if (header.uLength && (!body.Open(MEMSTREAM_DATA, header.uLength) || !body.CopyFrom(pStream, header.uLength)))
        return 0;
    body.MoveTo(0);
    for (s32 i = 0; i < nSnapshots; ++i) {
        // One unreadable record empties the slots already filled, so a partial trailer is never
        // kept.
        if (!m_Snapshots[i].Read(&body)) {
            Flush();
            return 0;
        }
    }
    // Loading fills slots from 0 without gaps, so here the count is also the upper bound that
    // Active tests.
    m_nSnapshots = nSnapshots;
    return 1;
}

// A clip held by both stores is taken from this one. ppOut needs room for MAX_SNAPSHOTS entries.
int CTrailer::CollectForSave(CTrailer& other, CTrailerSnapshot** ppOut) {
    CTrailerSnapshot* pOlder[MAX_SNAPSHOTS];
    int nOlder = 0, nNewer = 0;
    for (CTrailerSnapshot& s : other.m_Snapshots)
        if (&other != this && s.IsValid() && FindSnapshotFromID(s.GetTrailerClipID()) < 0) pOlder[nOlder++] = &s;
    for (CTrailerSnapshot& s : m_Snapshots)
        if (s.IsValid()) ++nNewer;
    // Two full stores would merge past what a load accepts: the oldest clips give way.
    const int nDrop = nOlder + nNewer > MAX_SNAPSHOTS ? nOlder + nNewer - MAX_SNAPSHOTS : 0;
    int n = 0;
    // Dropping starts at the other store's lowest slots: with 12 of its clips and 10 here, 22 - 19
    // = 3 are skipped and 9 + 10 are written. This store's clips are never dropped, as it holds at
    // most 19.
    for (int i = nDrop; i < nOlder; ++i) ppOut[n++] = pOlder[i];
    for (CTrailerSnapshot& s : m_Snapshots)
        if (s.IsValid()) ppOut[n++] = &s;
    return n;
}

BOOL CTrailer::Save(IStream* pStream, CTrailer& other) {
    // A slot selected for playback blocks saving just as a recording does. An empty store also
    // refuses, whatever the other store holds.
    if (!pStream || m_iActiveSnapshot != -1 || GetSnapshotCount() == 0) return 0;
    CTrailerSnapshot* pWrite[MAX_SNAPSHOTS];
    const int n = CollectForSave(other, pWrite);
    const unsigned uAt = pStream->GetPosition();
    _tagSNAPSHOT_HEADER header{TRAILER_IDENT, TRAILER_VERSION, 0, 0};
    // The header goes out with zero length and count to reserve its place; both are known after
    // the records are written.
    pStream->Write(&header, sizeof header);
    for (int i = 0; i < n; ++i)
        if (pWrite[i]->Write(pStream)) ++header.iClipID;
    // Measured from where this trailer began, as the stream may already hold data: start 100 and
    // end 1116 give 1116 - 100 - 16 = 1000.
    header.uLength = pStream->GetPosition() - uAt - SNAPSHOT_HEADER_SIZE;
    PatchSnapshotHeader(pStream, uAt, &header);
    return 1;
}

BOOL CTrailer::Copy(CTrailer& other) {
    // Copying onto itself must stop here, or the flush would empty the source.
    if (&other == this) return 1;
    Flush();
    for (int i = 0; i < MAX_SNAPSHOTS; ++i) {
        if (!m_Snapshots[i].Copy(other.m_Snapshots[i])) {
            Flush();
            return 0;
        }
    }
    // Clips keep their slot numbers, gaps included, so the other store's bound fits this one. The
    // active slot is not copied.
    m_nSnapshots = other.m_nSnapshots;
    return 1;
}

unsigned CTrailer::GetTrailerLength(CTrailer& other) {
    CMemoryStream count;
    count.Open(MEMSTREAM_COUNT, 0);
    // Save runs against a stream that just counts, so the length follows the same merging and is 0
    // whenever Save refuses.
    return Save(&count, other) ? count.GetLength() : 0;
}

int CTrailer::GetSnapshotCount() const {
    int n = 0;
    for (const CTrailerSnapshot& s : m_Snapshots)
        if (s.IsValid()) ++n;
    return n;
}

BOOL CTrailer::BeginSnapshot(const _tagTRAILER_CLIP* pClip, u32 uMinEndFrame, u32 uMaxEndFrame) {
    if (m_iActiveSnapshot != -1 || !pClip) return 0;
    for (int i = 0; i < MAX_SNAPSHOTS; ++i) {
        // A slot whose Begin fails is passed over and the next free one is tried.
        if (m_Snapshots[i].IsValid() || !m_Snapshots[i].Begin(pClip)) continue;
        m_iActiveSnapshot = i;
        m_uMinEndFrame = uMinEndFrame;
        m_uMaxEndFrame = uMaxEndFrame;
        m_bRecording = 1;
        return 1;
    }
    return 0;
}

void CTrailer::EndSnapshot() {
    if (m_iActiveSnapshot == -1 || !m_bRecording) return;
    m_Snapshots[m_iActiveSnapshot].End();
    // The bound only grows here: ending a clip in slot 1 while it is 3 leaves it at 3, and a clip
    // that did not end valid does not raise it.
    if (m_Snapshots[m_iActiveSnapshot].IsValid() && m_nSnapshots <= m_iActiveSnapshot) m_nSnapshots = m_iActiveSnapshot + 1;
    m_iActiveSnapshot = -1;
    m_bRecording = 0;
}

void CTrailer::CancelSnapshot() {
    if (m_iActiveSnapshot == -1) return;
    // A clip cut short is not kept: its slot is free again.
    if (m_bRecording) m_Snapshots[m_iActiveSnapshot].Close();
    m_iActiveSnapshot = -1;
    m_bRecording = 0;
}

int CTrailer::FindSnapshotFromID(int iClipID) const {
    for (int i = 0; i < MAX_SNAPSHOTS; ++i)
        if (m_Snapshots[i].IsValid() && m_Snapshots[i].GetTrailerClipID() == iClipID) return i;
    return -1;
}

void CTrailer::SelectSnapshot(int iSlot) {
    if (iSlot == -1) {
        m_iActiveSnapshot = -1;
        // Deselecting leaves the clip stored, unlike CancelSnapshot during a recording.
        m_bRecording = 0;
    } else if (iSlot >= 0 && iSlot < MAX_SNAPSHOTS && m_Snapshots[iSlot].IsValid()) {
        m_iActiveSnapshot = iSlot;
        m_bRecording = 0;
    }
}

CTrailerSnapshot* CTrailer::Active() {
    // A new slot at the bound gives null until EndSnapshot raises m_nSnapshots.
    return m_iActiveSnapshot >= 0 && m_iActiveSnapshot < m_nSnapshots ? &m_Snapshots[m_iActiveSnapshot] : nullptr;
}

int CTrailer::GetTrailerClipID() const {
    return m_iActiveSnapshot >= 0 ? m_Snapshots[m_iActiveSnapshot].GetTrailerClipID() : -1;
}

BOOL CTrailer::SnapshotContainsObject(u32 uKey0, u32 uKey1) {
    return m_iActiveSnapshot >= 0 && m_Snapshots[m_iActiveSnapshot].ContainsObject(uKey0, uKey1);
}

IInputStream* CTrailer::CreateTrailerInput(const _tagINPUT_STREAM& input, u32 uKey0, u32 uKey1) {
    return m_iActiveSnapshot >= 0 ? m_Snapshots[m_iActiveSnapshot].CreateTrailerInput(input, uKey0, uKey1) : nullptr;
}

void CTrailer::CreateTrailerObjects() {
    // Creation precedes SendSnapshotData: the mission builds the scene in InitializeTrailer and
    // sends the state in BeginTrailer.
    if (CTrailerSnapshot* p = Active()) p->CreateTrailerObjects();
}

void CTrailer::SendSnapshotData() {
    if (CTrailerSnapshot* p = Active()) p->SendSnapshotInformation();
}
