// The mission's input streams (one per car, made when the car first asks for it) and putting the
// player's car back at a reposition point.
#include <cmath>
#include <cstdint>
#include <cstring>

#include "Mission/Mission.h"
#include "Mission/ObjectApi.h"
#include "Mission/ObjectPhysics.h"
#include "Mission/Trailer.h"
#include "System/File.h"
#include "System/MemoryStream.h"
#include "System/NPCInputStream.h"
#include "System/ParkedInputStream.h"
#include "hw/census.h"
#include "hw/memory.h"

namespace {

// The slot holds the stream's interface address: streams are of several classes (recorded and
// parked streams, the car AI), so it is never cast to one of them.
IInputStream* StreamAt(u32 uGuest) { return uGuest ? hw::ToHost<IInputStream>(uGuest) : nullptr; }

// Streams are game-heap objects, so their guest address fits the record's 32-bit slot.
u32 StreamSlot(IInputStream* p) {
    return p && hw::InMainMemory(p, sizeof *p) ? hw::ToGuest(p) : 0;
}

s32 Load32(const u8* p) {
    s32 v;
    std::memcpy(&v, p, 4);
    return v;
}

} // namespace

IInputStream* CMission::ResolveInputStream(int iIndex) const {
    if (!m_pInputStreams || iIndex < 0 || iIndex >= m_nInputStreams) return nullptr;
    return StreamAt(m_pInputStreams[iIndex].pStream);
}

IInputStream* CMission::ResolveInputStream(int iIndex, HOBJECT hOwner) {
    if (!m_pInputStreams || iIndex < 0 || iIndex >= m_nInputStreams) return nullptr;
    _tagINPUT_STREAM* pRecord = &m_pInputStreams[iIndex];
    IInputStream* pStream = StreamAt(pRecord->pStream);
    if (!pStream) {
        pStream = CreateStream(pRecord, hOwner);
        pRecord->pStream = StreamSlot(pStream);
    }
    if (pStream) {
        pStream->SetOwner(hOwner);
        if (IsTrailer()) pStream->OnCommand(7);
    }
    return pStream;
}

IInputStream* CMission::CreateStream(_tagINPUT_STREAM* pRecord, HOBJECT hOwner) {
    // A trailer mission's cars are driven as they were while their clip was recorded: the stream
    // made is of the kind the clip kept, whatever the mission's record says.
    if (IsTrailer()) {
        u32 key[2];
        if (!GetObjectKey(hOwner, key)) return nullptr;
        IInputStream* pMade = GetTrailerStore().CreateTrailerInput(*pRecord, key[0], key[1]);
        if (pMade) hw::census::Note("stream", static_cast<int>(pMade->GetTrailerInputType()));
        return pMade;
    }
    hw::census::Note("stream", static_cast<int>(pRecord->eStreamType));
    switch (pRecord->eStreamType) {
    case IST_Normal: return GetPlayerInput();
    case IST_AI_Path: {
        IInputStream* pMade = nullptr;
        _tagINPUTCREATE create{hOwner, &pMade, pRecord->eStreamType};
        SendMessage(ResolveInstance(pRecord->iActorID), MSG_INPUTCREATE, &create, 0);
        return pMade;
    }
    case IST_Parked: return new CParkedInputStream(PST_EMPTY, 0, nullptr);
    case IST_PadRecordedFromCD: {
        const u8* pData = Relocate(static_cast<u32>(pRecord->iTypeSpecific));
        char szName[96];
        const s32 nCount = pData ? Load32(pData) : 0;
        // A negative index (a replay's, read from the card) still picks one of the variants.
        const int iVariant = nCount > 0 ? ((m_iReplayIndex % nCount) + nCount) % nCount : 0;
        CFile file;
        if (pData && MissionRecordingName(reinterpret_cast<const char*>(pData + 4), nCount, iVariant, szName, sizeof szName) &&
            file.Open(szName, CFILE_READ | CFILE_CACHED)) {
            IInputStream* p = new CNPCInputStream(PST_EMPTY, 0, &file);
            file.Close();
            return p;
        }
        file.Close();
        // A recording that does not open: the car stands still.
        return new CParkedInputStream(PST_EMPTY, 0, nullptr);
    }
    case IST_PadRecordedData: {
        u8* pData = Relocate(static_cast<u32>(pRecord->iTypeSpecific));
        if (!pData) return nullptr;
        CMemoryStream mem;
        mem.Open(pData + 4, static_cast<unsigned>(Load32(pData)));
        IInputStream* p = new CNPCInputStream(PST_EMPTY, 0, &mem);
        mem.Close();
        return p;
    }
    default: return nullptr;
    }
}

IInputStream* CMission::GetPlayerInput() {
    for (int i = 0; i < m_nInputStreams; ++i) {
        _tagINPUT_STREAM& r = m_pInputStreams[i];
        if (r.eStreamType != IST_Normal) continue;
        if (IInputStream* p = StreamAt(r.pStream)) return p;
        IInputStream* p = nullptr;
        if (m_bRecording) {
            p = new CInputStream(PST_PAD1, 1, nullptr);
        } else {
            // A replay plays the pads recorded after its information; one that does not read drives nothing.
            m_RecordedReplay.MoveTo(0);
            if (!ReadReplayInfo(&m_RecordedReplay)) return nullptr;
            p = new CInputStream(PST_PAD1, 0, &m_RecordedReplay);
        }
        r.pStream = StreamSlot(p);
        return p;
    }
    return nullptr;
}

void CMission::UpdateInputStreams() {
    if (IsTrailer() && !m_bTrailerActive) return;
    for (int i = 0; m_pInputStreams && i < m_nInputStreams; ++i)
        if (IInputStream* p = StreamAt(m_pInputStreams[i].pStream)) p->Update();
}

void CMission::EnableCarInput(BOOL bEnable) {
    for (int i = 0; i < m_nInputStreams; ++i) {
        if (m_pInputStreams[i].eStreamType == IST_AI_Path) continue;
        if (IInputStream* p = StreamAt(m_pInputStreams[i].pStream)) p->OnCommand(bEnable ? 1 : 2);
    }
}

BOOL CMission::InputsActive() const {
    for (int i = 0; i < m_nInputStreams; ++i)
        if (IInputStream* p = StreamAt(m_pInputStreams[i].pStream); p && p->HasFinished()) return 0;
    return 1;
}

void CMission::DestroyInputStreams() {
    for (int i = 0; m_pInputStreams && i < m_nInputStreams; ++i) {
        if (IInputStream* p = StreamAt(m_pInputStreams[i].pStream)) p->Release();
        m_pInputStreams[i].pStream = 0;
    }
}

BOOL CMission::EnumInputStreams(int i, _tagINPUT_STREAM** ppStream) {
    if (!m_pInputStreams || i < 0 || i >= m_nInputStreams) {
        *ppStream = nullptr;
        return 0;
    }
    *ppStream = &m_pInputStreams[i];
    return 1;
}

_tagINPUT_STREAM* CMission::InputFromObjectKey(u32 uKey0, u32 uKey1) {
    for (int i = 0; i < m_nInputStreams; ++i)
        if (m_pInputStreams[i].uObjectKey[0] == uKey0 && m_pInputStreams[i].uObjectKey[1] == uKey1)
            return &m_pInputStreams[i];
    return nullptr;
}

namespace {

// The trace method, for a matrix of rows (p' = p x M).
MAq QuaternionFromRows(const MAm4& m) {
    auto e = [&](int r, int c) { return m.m_Matrix.col[r][c]; };
    float q[4];
    const float trace = e(0, 0) + e(1, 1) + e(2, 2);
    if (trace > 0.0f) {
        const float s = std::sqrt(trace + 1.0f) * 2.0f;
        q[3] = 0.25f * s;
        q[0] = (e(1, 2) - e(2, 1)) / s;
        q[1] = (e(2, 0) - e(0, 2)) / s;
        q[2] = (e(0, 1) - e(1, 0)) / s;
    } else if (e(0, 0) > e(1, 1) && e(0, 0) > e(2, 2)) {
        const float s = std::sqrt(1.0f + e(0, 0) - e(1, 1) - e(2, 2)) * 2.0f;
        q[3] = (e(1, 2) - e(2, 1)) / s;
        q[0] = 0.25f * s;
        q[1] = (e(1, 0) + e(0, 1)) / s;
        q[2] = (e(2, 0) + e(0, 2)) / s;
    } else if (e(1, 1) > e(2, 2)) {
        const float s = std::sqrt(1.0f + e(1, 1) - e(0, 0) - e(2, 2)) * 2.0f;
        q[3] = (e(2, 0) - e(0, 2)) / s;
        q[0] = (e(1, 0) + e(0, 1)) / s;
        q[1] = 0.25f * s;
        q[2] = (e(2, 1) + e(1, 2)) / s;
    } else {
        const float s = std::sqrt(1.0f + e(2, 2) - e(0, 0) - e(1, 1)) * 2.0f;
        q[3] = (e(0, 1) - e(1, 0)) / s;
        q[0] = (e(2, 0) + e(0, 2)) / s;
        q[1] = (e(2, 1) + e(1, 2)) / s;
        q[2] = 0.25f * s;
    }
    MAq r;
    std::memcpy(r.m_Quaternion, q, sizeof q);
    return r;
}

// Rows 0 to 2 orthonormal: row0 x row1 within crossTol (squared) of row2, each row's squared
// length within lenTol of 1.
bool RowsOrthonormal(const MAm4& m, float crossTol, float lenTol) {
    auto e = [&](int r, int c) { return m.m_Matrix.col[r][c]; };
    const float cx = e(0, 1) * e(1, 2) - e(0, 2) * e(1, 1);
    const float cy = e(0, 2) * e(1, 0) - e(0, 0) * e(1, 2);
    const float cz = e(0, 0) * e(1, 1) - e(0, 1) * e(1, 0);
    const float dx = cx - e(2, 0), dy = cy - e(2, 1), dz = cz - e(2, 2);
    if (!(dx * dx + dy * dy + dz * dz < crossTol)) return false;
    for (int r = 0; r < 3; ++r) {
        const float l = e(r, 0) * e(r, 0) + e(r, 1) * e(r, 1) + e(r, 2) * e(r, 2);
        if (!(std::fabs(l - 1.0f) < lenTol)) return false;
    }
    return true;
}

} // namespace

BOOL CMission::RepositionCar(HOBJECT hPoint) {
    if (!hPoint) hPoint = m_hCarRepositionPoint;
    if (!hPoint) return 0;
    // The car answers the message with its body.
    OBobject* pBody = reinterpret_cast<OBobject*>(static_cast<uintptr_t>(SendMessage(m_hPlayer, MSG_QUERYPHYSICS)));
    MAm4 m = GetObjectOrientation(hPoint);
    MAv3 p = GetObjectPosition(hPoint);
    const MAq q = RowsOrthonormal(m, 1e-10f, 1e-5f) ? QuaternionFromRows(m) : MAq();
    if (pBody) {
        ObjectPhysics& ph = GetObjectPhysics();
        MAv3 zero(0.0f, 0.0f, 0.0f);
        MAq qCopy = q;
        if (ph.PositionSet) ph.PositionSet(pBody, &p);
        if (ph.OrientationSet) ph.OrientationSet(pBody, &qCopy);
        if (ph.VelocitySet) ph.VelocitySet(pBody, &zero);
        if (ph.AngularMomentumSet) ph.AngularMomentumSet(pBody, &zero);
        // A force or torque left on the body would push it off the point on the next step.
        MAv3 noForce = zero, noTorque = zero;
        if (ph.ApplyForceAtCOG) ph.ApplyForceAtCOG(pBody, &noForce);
        if (ph.ApplyTorqueAtCOG) ph.ApplyTorqueAtCOG(pBody, &noTorque);
    }
    SetObjectOrientation(m_hPlayer, q);
    SetObjectPosition(m_hPlayer, p);
    return 1;
}
